#pragma once
// "Zálohování dat": backs up the databases of the ticked firms of the
// database list, each into its own archive on a removable medium or in a
// folder (TListedDatabasesBackup).

#include "TFirmsArchiveForm.h"

class QCheckBox;
class QListWidget;

class TArchivaceForm : public TFirmsArchiveForm {
    Q_OBJECT
public:
    TArchivaceForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host, TMediaAccess media = {});

    QCheckBox *ChBPrepisovatAutomaticky;
    QLabel *LabelFirmyKZalohovani;
    QListWidget *ChLtBFirmy;
    QCheckBox *CheckBoxZalohovatPriUkonceni;
    QPushButton *A_Backup;
    QPushButton *A_Cancel;
    QPushButton *A_SelectAll;
    QPushButton *A_UnSelectAll;

    QStringList tickedFirms() const;
    void A_SelectAllExecute() { tickAll(true); }
    void A_UnSelectAllExecute() { tickAll(false); }
    // Stores the settings and backs up; closes with OK when it ran.
    void A_BackupExecute();
    void A_CancelExecute() { reject(); }

protected:
    void mediumChanged() override;

private:
    void tickAll(bool ticked);
    void storeSettings();
};
