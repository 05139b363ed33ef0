#pragma once
// "Zálohování databáze": backs up the open database into an archive on a
// removable medium or in a file (TDatabaseBackup), or with the SQL Server's
// own statement into a file on the server.

#include "TDatabaseArchiveForm.h"

class TBackupDatabaseForm : public TDatabaseArchiveForm {
    Q_OBJECT
public:
    TBackupDatabaseForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                        TMediaAccess media = {});

    // Stores the settings and backs up; closes with OK when it ran.
    void A_BackupExecute();
    void A_CancelExecute() { reject(); }
};
