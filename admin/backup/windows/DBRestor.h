#pragma once
// "Obnova databáze ze zálohy": after two questions restores the open
// database from an archive on a removable medium or in a file
// (TDatabaseBackup), or with the SQL Server's own statement. "Storno" closes
// it with Cancel, so that its caller never takes it for a restore.

#include "TDatabaseArchiveForm.h"

class TRestoreDatabaseForm : public TDatabaseArchiveForm {
    Q_OBJECT
public:
    TRestoreDatabaseForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                         TMediaAccess media = {});

    // Asks twice, stores the settings and restores; closes with OK when it ran.
    void A_RestoreExecute();
    void A_CancelExecute() { reject(); }
};
