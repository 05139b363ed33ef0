/*
 * Turns the shared archive dialog into its restore variant: the base builds the controls, and this
 * code wires the two buttons and runs the job. A restore goes from a first question through
 * storing the settings to the work object from backupWork, which asks the second question through
 * a callback.
 */
#include "DBRestor.h"

#include "BackupDialogSupport.h"
#include "GMessags.h"
#include "TMediumChoice.h"

#include <QPushButton>

TRestoreDatabaseForm::TRestoreDatabaseForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                           TMediaAccess media)
    : TDatabaseArchiveForm(owner, settings, host, std::move(media), TKind::Restore)
{
    setObjectName(QStringLiteral("RestoreDatabaseForm"));
    connect(A_Run, &QPushButton::clicked, this, [this] { A_RestoreExecute(); });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });
}

void TRestoreDatabaseForm::A_RestoreExecute()
{
    if (!QuestMsg(QStringLiteral("Opravdu si přejete obnovit databázi?"), false))
        return;
    storeSettings();
    // The warning comes once the archive has given a sound database: then
    // it names the attendance records the restore really takes back.
    const bool restored = runShowingErrors([this] {
        TDatabaseBackup work = backupWork();
        // An empty lost text drops its line, so the message goes straight from the warning to the
        // question.
        work.confirmReplacement = [](const QString &lost) {
            return QuestMsg(QStringLiteral("Současná data budou ztracena.") +
                                (lost.isEmpty() ? QString() : QLatin1Char('\r') + lost) +
                                QStringLiteral("\rOpravdu si přejete obnovit databázi?"),
                            false);
        };
        work.restore(Medium->medium());
    });
    // Without success the dialog stays open for another try.
    if (restored)
        accept();
}
