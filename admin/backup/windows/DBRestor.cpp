#include "DBRestor.h"

#include "BackupDialogSupport.h"
#include "GMessags.h"
#include "RestoreSteps.h"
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
    const TBackupMedium medium = Medium->medium();
    const QString archive = medium.removable ? backupWork().mediumArchiveName(medium.mediumPath) : medium.file.trimmed();
    QString lost = attendanceLostByRestore(m_host.connection(), archive);
    if (!lost.isEmpty())
        lost = QLatin1Char('\r') + lost;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete obnovit databázi?") + lost, false) ||
        !QuestMsg(QStringLiteral("Současná data budou ztracena.") + lost + QStringLiteral("\rOpravdu si přejete obnovit databázi?"),
                  false))
        return;
    storeSettings();
    if (runShowingErrors([this] { backupWork().restore(Medium->medium()); }))
        accept();
}
