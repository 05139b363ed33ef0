/*
 * Builds the common dialog for backing up or restoring the open database; the kind given by the
 * derived class selects texts, object names, the file dialog and the settings key. The derived
 * class connects the buttons, calls storeSettings and takes a prepared work object from
 * backupWork. The host, the media access and the compression manager are kept as members, so that
 * several runs from one dialog can use them.
 */
#include "TDatabaseArchiveForm.h"

#include "BackupDialogSupport.h"
#include "DBPlatform.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kFilter = QStringLiteral("Zálohové soubory (*.car *.CAR);;Všechny soubory (*)");
}

// The media parameter is moved into m_media, so the body must use the member. The file key differs
// by kind, so a backup's target file and a restore's source file are remembered separately.
TDatabaseArchiveForm::TDatabaseArchiveForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                           TMediaAccess media, TKind kind)
    : TAbstractForm(owner), m_settings(settings), m_host(host), m_media(std::move(media)),
      m_fileKey(kind == TKind::Backup ? QStringLiteral("DestinationFile") : QStringLiteral("SourceFile"))
{
    const bool backup = kind == TKind::Backup;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(backup ? QStringLiteral("Zálohování databáze") : QStringLiteral("Obnova databáze ze zálohy"));
    setProperty("helpContext", backup ? 1210 : 1220);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(backup ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogOpenButton).pixmap(32));
    LabelHeading = new QLabel(windowTitle(), this);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    QFont heading = LabelHeading->font();
    heading.setBold(true);
    // A third larger than the normal font: 10 points become 13.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    LabelHeading->setFont(heading);

    Medium = new TMediumChoice(this, backup ? QStringLiteral(" Zálohovací médium ") : QStringLiteral(" Zdrojové médium "),
                               backup ? QStringLiteral("Cílový soubor") : QStringLiteral("Zdrojový soubor"),
                               backup ? QStringLiteral("EditDestinationFile") : QStringLiteral("EditSourceFile"),
                               QStringLiteral("A_SelectPath"), m_media.list());
    // The save dialog accepts a name that does not exist yet, the open dialog wants an existing
    // file. Both give an empty string when cancelled.
    Medium->chooseFile = [this, backup](const QString &current) {
        return backup ? QFileDialog::getSaveFileName(this, QString(), current, kFilter)
                      : QFileDialog::getOpenFileName(this, QString(), current, kFilter);
    };

    A_Run = new QPushButton(backup ? QStringLiteral("&Zálohovat") : QStringLiteral("&Obnovit"), this);
    // The button is one member for both kinds, but its object name still tells which action it
    // runs.
    A_Run->setObjectName(backup ? QStringLiteral("A_Backup") : QStringLiteral("A_Restore"));
    A_Run->setDefault(true);
    A_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(Qt::Key_Escape);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(A_Run);
    buttons->addWidget(A_Cancel);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(LabelHeading, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Medium);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // Loaded before the server rule below; in the other order a stored medium could replace the
    // forced hard disk.
    if (m_settings)
        Medium->loadSettings(*m_settings, m_fileKey);
    // A server database keeps its backup file on the server: the hard disk
    // only, without a choice of a local file.
    if (getDBPlatform(TDBConnectionInfo(m_host.connection())) == dbpSQLServer) {
        // The position is set before the group is disabled, since the user cannot change it
        // afterwards.
        Medium->setMediumIndex(1);
        Medium->RadioGroupMedium->setEnabled(false);
        Medium->setFileChoiceAllowed(false);
    }
}

void TDatabaseArchiveForm::storeSettings()
{
    if (m_settings)
        Medium->storeSettings(*m_settings, m_fileKey);
}

// Gives a fresh work object for each run. The caller can add its own callbacks, as the restore
// dialog does with confirmReplacement, before starting it.
TDatabaseBackup TDatabaseArchiveForm::backupWork()
{
    TDatabaseBackup work(m_host, m_manager);
    work.progressFactory = progressWindowFactory();
    work.waitingWindow = waitingWindowFactory(this);
    // Assigned as a copy, not moved, so the form still has its media access for the next run.
    work.media = m_media;
    return work;
}
