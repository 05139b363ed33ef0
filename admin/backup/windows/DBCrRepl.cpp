#include "DBCrRepl.h"

#include "BackupDialogSupport.h"
#include "TDatabaseReplicas.h"
#include "TGConfigurationContainer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kReplicaArchiveFilter = QStringLiteral("Zálohové soubory (*.car *.CAR);;Všechny soubory (*)");
}

TCreateReplicaDialogtForm::TCreateReplicaDialogtForm(QWidget *owner, TGConfigurationContainer *settings,
                                                     TBackupHost &host, TMediaAccess media)
    : TAbstractForm(owner), m_settings(settings), m_host(host), m_media(std::move(media))
{
    setObjectName(QStringLiteral("CreateReplicaDialogtForm"));
    setWindowTitle(QStringLiteral("Vytvoření repliky databáze"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    RadioButtonCreateMDBFile = new QRadioButton(QStringLiteral("Vytvořit repliku jako cílovou MDB databázi"), this);
    RadioButtonCreateMDBFile->setObjectName(QStringLiteral("RadioButtonCreateMDBFile"));
    LabelMDBFile = new QLabel(QStringLiteral("Cílová databáze"), this);
    EditMDBFile = new QLineEdit(this);
    EditMDBFile->setObjectName(QStringLiteral("EditMDBFile"));
    A_SelectMDBFile = new QPushButton(QStringLiteral("..."), this);
    A_SelectMDBFile->setObjectName(QStringLiteral("A_SelectMDBFile"));
    A_SelectMDBFile->setToolTip(QStringLiteral("Vybrat soubor MDB databáze"));
    A_SelectMDBFile->setFixedWidth(A_SelectMDBFile->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    RadioButtonCreateBakupFile = new QRadioButton(QStringLiteral("Vytvořit repliku jako zálohu databáze"), this);
    RadioButtonCreateBakupFile->setObjectName(QStringLiteral("RadioButtonCreateBakupFile"));
    Medium = new TMediumChoice(this, QStringLiteral(" Zálohovací médium "), QStringLiteral("Cílový soubor"),
                               QStringLiteral("EditDestinationFile"), QStringLiteral("A_SelectDestinationDirectory"),
                               m_media.list());
    Medium->A_Select->setToolTip(QStringLiteral("Vybrat cílový adresář"));
    Medium->chooseFile = [this](const QString &current) {
        return QFileDialog::getSaveFileName(this, QString(), current, kReplicaArchiveFilter);
    };
    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    A_CreateReplica = new QPushButton(QStringLiteral("&Vytvořit"), this);
    A_CreateReplica->setObjectName(QStringLiteral("A_CreateReplica"));
    A_CreateReplica->setToolTip(QStringLiteral("Vytvořit repliku databáze"));
    A_CreateReplica->setDefault(true);
    A_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(QStringLiteral("Uzavřít formulář bez vytvoření repliky databáze"));
    A_Cancel->setShortcut(Qt::Key_Escape);

    auto *choice = new QButtonGroup(this);
    choice->addButton(RadioButtonCreateMDBFile);
    choice->addButton(RadioButtonCreateBakupFile);
    auto *file = new QHBoxLayout;
    file->addWidget(EditMDBFile, 1);
    file->addWidget(A_SelectMDBFile);
    auto *fileBlock = new QVBoxLayout;
    fileBlock->setContentsMargins(24, 0, 0, 0);
    fileBlock->addWidget(LabelMDBFile);
    fileBlock->addLayout(file);
    auto *mediumBlock = new QVBoxLayout;
    mediumBlock->setContentsMargins(24, 0, 0, 0);
    mediumBlock->addWidget(Medium);
    auto *description = new QFormLayout;
    description->addRow(QStringLiteral("Komentář"), EditDescription);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(A_CreateReplica);
    buttons->addWidget(A_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButtonCreateMDBFile);
    layout->addLayout(fileBlock);
    layout->addWidget(RadioButtonCreateBakupFile);
    layout->addLayout(mediumBlock);
    layout->addLayout(description);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(460);

    chooseDatabaseFile = [this](const QString &current) {
        QFileDialog dialog(this, QString(), current, QStringLiteral("Soubory databáze") + QStringLiteral(" (*.db)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("db"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    connect(RadioButtonCreateMDBFile, &QRadioButton::clicked, this, [this] { applyChoice(); });
    connect(RadioButtonCreateBakupFile, &QRadioButton::clicked, this, [this] { applyChoice(); });
    connect(A_SelectMDBFile, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseDatabaseFile(EditMDBFile->text());
        if (!chosen.isEmpty())
            EditMDBFile->setText(chosen);
    });
    connect(A_CreateReplica, &QPushButton::clicked, this, [this] { A_CreateReplicaExecute(); });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });

    const bool asFile = !m_settings || m_settings->currentGetBooleanDefault(QStringLiteral("CreateAsMDB"), true);
    (asFile ? RadioButtonCreateMDBFile : RadioButtonCreateBakupFile)->setChecked(true);
    if (m_settings) {
        EditMDBFile->setText(m_settings->currentGetStringDefault(QStringLiteral("MDBFilePath"), QString()));
        Medium->loadSettings(*m_settings, QStringLiteral("DestinationFile"));
    }
    applyChoice();
}

void TCreateReplicaDialogtForm::applyChoice()
{
    const bool asFile = RadioButtonCreateMDBFile->isChecked();
    EditMDBFile->setEnabled(asFile);
    A_SelectMDBFile->setEnabled(asFile);
    LabelMDBFile->setEnabled(asFile);
    Medium->setEnabled(!asFile);
    Medium->RadioGroupMediumClick();
    if (asFile)
        EditMDBFile->setFocus();
    else if (Medium->ComboBoxDrive->isVisible())
        Medium->ComboBoxDrive->setFocus();
    else
        Medium->EditFile->setFocus();
}

void TCreateReplicaDialogtForm::FormShow()
{
    TAbstractForm::FormShow();
    applyChoice();
}

void TCreateReplicaDialogtForm::storeSettings()
{
    if (!m_settings)
        return;
    m_settings->currentSetBooleanDefault(QStringLiteral("CreateAsMDB"), RadioButtonCreateMDBFile->isChecked(), true);
    m_settings->currentSetStringDefault(QStringLiteral("MDBFilePath"), EditMDBFile->text(), QString());
    Medium->storeSettings(*m_settings, QStringLiteral("DestinationFile"));
}

void TCreateReplicaDialogtForm::A_CreateReplicaExecute()
{
    storeSettings();
    const bool done = runShowingErrors([this] {
        TDatabaseReplicas work(m_host, m_manager);
        work.progressFactory = progressWindowFactory();
        work.waitingWindow = waitingWindowFactory(this);
        work.media = m_media;
        TReplicaTarget target;
        target.asDatabase = RadioButtonCreateMDBFile->isChecked();
        target.databaseFile = EditMDBFile->text();
        target.archive = Medium->medium();
        target.description = EditDescription->text();
        work.createReplica(target);
    });
    if (done)
        accept();
}
