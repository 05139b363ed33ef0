/*
 * Connects the buttons of the shared archive form, set up for backup, to a run that stores the
 * settings and then backs up to the chosen medium.
 */
#include "DBBackup.h"

#include "BackupDialogSupport.h"
#include "GMessags.h"

#include <QPushButton>

TBackupDatabaseForm::TBackupDatabaseForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                         TMediaAccess media)
    : TDatabaseArchiveForm(owner, settings, host, std::move(media), TKind::Backup)
{
    setObjectName(QStringLiteral("BackupDatabaseForm"));
    connect(A_Run, &QPushButton::clicked, this, [this] { A_BackupExecute(); });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });
}

void TBackupDatabaseForm::A_BackupExecute()
{
    storeSettings();
    // A false result skips accept(), so the dialog stays open.
    if (runShowingErrors([this] { backupWork().backup(Medium->medium()); }))
        accept();
}
