#pragma once
// "Obnova dat ze zálohy": lists the archives found on a removable medium or
// in a folder and restores the ticked ones over their firms' databases
// (TListedDatabasesBackup). "Storno" closes it with Cancel, so that its
// caller never takes it for a restore.

#include "TFirmsArchiveForm.h"

class QListWidget;

class TDearchivaceForm : public TFirmsArchiveForm {
    Q_OBJECT
public:
    TDearchivaceForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host, TMediaAccess media = {});

    QLabel *LSeznamFirem;
    QListWidget *CLSeznamArchivu;
    QPushButton *A_Start;
    QPushButton *A_Cancel;
    QPushButton *A_Refresh;

    // Applies the source and fills the archive list again.
    void ZmnenaNastaveniCest();
    void A_RefreshExecute();
    QStringList tickedArchives() const;
    // Stores the settings and restores; closes with OK when the last one was restored.
    void A_StartExecute();
    void A_CancelExecute() { reject(); }

protected:
    void mediumChanged() override { ZmnenaNastaveniCest(); }

private:
    QString sourceFolder() const;
    void storeSettings();
};
