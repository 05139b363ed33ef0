#include "DBSyRepl.h"

#include "BackupDialogSupport.h"
#include "TDatabaseReplicas.h"
#include "TGConfigurationContainer.h"
#include "TStringListViewerForm.h"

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
const QString kSyncArchiveFilter = QStringLiteral("Zálohové soubory (*.car *.CAR);;Všechny soubory (*)");
}

TSynchronizeDatabaseWithReplicaDialogForm::TSynchronizeDatabaseWithReplicaDialogForm(QWidget *owner,
                                                                                     TGConfigurationContainer *settings,
                                                                                     TBackupHost &host, TMediaAccess media)
    : TAbstractForm(owner), m_settings(settings), m_host(host), m_media(std::move(media))
{
    setObjectName(QStringLiteral("SynchronizeDatabaseWithReplicaDialogForm"));
    setWindowTitle(QStringLiteral("Synchronizace databáze s replikou"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    RadioButtonSynchronizeWithMDBFile = new QRadioButton(QStringLiteral("Synchronizovat s replikou MDB databáze "), this);
    RadioButtonSynchronizeWithMDBFile->setObjectName(QStringLiteral("RadioButtonSynchronizeWithMDBFile"));
    LabelMDBFile = new QLabel(QStringLiteral("Replikovaná databáze"), this);
    EditMDBFile = new QLineEdit(this);
    EditMDBFile->setObjectName(QStringLiteral("EditMDBFile"));
    A_SelectMDBFile = new QPushButton(QStringLiteral("..."), this);
    A_SelectMDBFile->setObjectName(QStringLiteral("A_SelectMDBFile"));
    A_SelectMDBFile->setToolTip(QStringLiteral("Vybrat soubor MDB databáze"));
    A_SelectMDBFile->setFixedWidth(A_SelectMDBFile->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    RadioButtonsynchronizeWithBakupFile = new QRadioButton(QStringLiteral("Synchronizovat se zálohou repliky databáze"), this);
    RadioButtonsynchronizeWithBakupFile->setObjectName(QStringLiteral("RadioButtonsynchronizeWithBakupFile"));
    Medium = new TMediumChoice(this, QStringLiteral(" Zdrojové médium "), QStringLiteral("Zdrojový soubor"),
                               QStringLiteral("EditSourceFile"), QStringLiteral("A_SelectSourceDirectory"), m_media.list());
    Medium->A_Select->setToolTip(QStringLiteral("Vybrat zdrojový adresář"));
    Medium->chooseFile = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QString(), current, kSyncArchiveFilter);
    };
    ComboBoxSynchronizationType = new QComboBox(this);
    ComboBoxSynchronizationType->setObjectName(QStringLiteral("ComboBoxSynchronizationType"));
    ComboBoxSynchronizationType->addItems(
        {QStringLiteral("Export"), QStringLiteral("Import"), QStringLiteral("Import / Export")});
    A_Synchronize = new QPushButton(QStringLiteral("S&ynchronizovat"), this);
    A_Synchronize->setObjectName(QStringLiteral("A_Synchronize"));
    A_Synchronize->setToolTip(QStringLiteral("Synchronizovat databázi s replikou"));
    A_Synchronize->setDefault(true);
    A_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(QStringLiteral("Uzavřít formulář bez synchronizace databáze"));
    A_Cancel->setShortcut(Qt::Key_Escape);

    auto *choice = new QButtonGroup(this);
    choice->addButton(RadioButtonSynchronizeWithMDBFile);
    choice->addButton(RadioButtonsynchronizeWithBakupFile);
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
    auto *type = new QFormLayout;
    type->addRow(QStringLiteral("Typ synchronizace"), ComboBoxSynchronizationType);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(A_Synchronize);
    buttons->addWidget(A_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButtonSynchronizeWithMDBFile);
    layout->addLayout(fileBlock);
    layout->addWidget(RadioButtonsynchronizeWithBakupFile);
    layout->addLayout(mediumBlock);
    layout->addLayout(type);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(460);

    chooseDatabaseFile = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QString(), current,
                                            QStringLiteral("Soubory databáze") + QStringLiteral(" (*.db);;") +
                                                QStringLiteral("Všechny soubory") + QStringLiteral(" (*)"));
    };
    showConflicts = [](const QString &caption, const QStringList &lines) {
        ShowStringListViewer(caption, lines, true, false);
    };
    connect(RadioButtonSynchronizeWithMDBFile, &QRadioButton::clicked, this, [this] { applyChoice(); });
    connect(RadioButtonsynchronizeWithBakupFile, &QRadioButton::clicked, this, [this] { applyChoice(); });
    connect(A_SelectMDBFile, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseDatabaseFile(EditMDBFile->text());
        if (!chosen.isEmpty())
            EditMDBFile->setText(chosen);
    });
    connect(A_Synchronize, &QPushButton::clicked, this, [this] { A_SynchronizeExecute(); });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });

    const bool asFile = !m_settings || m_settings->currentGetBooleanDefault(QStringLiteral("CreateAsMDB"), true);
    (asFile ? RadioButtonSynchronizeWithMDBFile : RadioButtonsynchronizeWithBakupFile)->setChecked(true);
    if (m_settings) {
        EditMDBFile->setText(m_settings->currentGetStringDefault(QStringLiteral("MDBFilePath"), QString()));
        Medium->loadSettings(*m_settings, QStringLiteral("SourceFile"));
        const int type = m_settings->currentGetIntegerDefault(QStringLiteral("SyncType"), 0);
        ComboBoxSynchronizationType->setCurrentIndex(type >= 0 && type < 3 ? type : 0);
    } else {
        ComboBoxSynchronizationType->setCurrentIndex(0);
    }
    applyChoice();
}

void TSynchronizeDatabaseWithReplicaDialogForm::applyChoice()
{
    const bool asFile = RadioButtonSynchronizeWithMDBFile->isChecked();
    EditMDBFile->setEnabled(asFile);
    A_SelectMDBFile->setEnabled(asFile);
    LabelMDBFile->setEnabled(asFile);
    Medium->setEnabled(!asFile);
    ComboBoxSynchronizationType->setEnabled(asFile);
    // A backup of a replica is only ever imported.
    if (!asFile)
        ComboBoxSynchronizationType->setCurrentIndex(1);
    Medium->RadioGroupMediumClick();
    if (asFile)
        EditMDBFile->setFocus();
    else if (Medium->ComboBoxDrive->isVisible())
        Medium->ComboBoxDrive->setFocus();
    else
        Medium->EditFile->setFocus();
}

void TSynchronizeDatabaseWithReplicaDialogForm::FormShow()
{
    TAbstractForm::FormShow();
    applyChoice();
}

void TSynchronizeDatabaseWithReplicaDialogForm::storeSettings()
{
    if (!m_settings)
        return;
    m_settings->currentSetBooleanDefault(QStringLiteral("CreateAsMDB"), RadioButtonSynchronizeWithMDBFile->isChecked(),
                                         true);
    m_settings->currentSetStringDefault(QStringLiteral("MDBFilePath"), EditMDBFile->text(), QString());
    Medium->storeSettings(*m_settings, QStringLiteral("SourceFile"));
    m_settings->currentSetIntegerDefault(QStringLiteral("SyncType"), ComboBoxSynchronizationType->currentIndex(), 0);
}

void TSynchronizeDatabaseWithReplicaDialogForm::A_SynchronizeExecute()
{
    storeSettings();
    const bool done = runShowingErrors([this] {
        TDatabaseReplicas work(m_host, m_manager);
        work.progressFactory = progressWindowFactory();
        work.waitingWindow = waitingWindowFactory(this);
        work.showConflicts = showConflicts;
        work.media = m_media;
        TReplicaSource source;
        source.fromDatabase = RadioButtonSynchronizeWithMDBFile->isChecked();
        source.databaseFile = EditMDBFile->text();
        source.archive = Medium->medium();
        source.type = TSyncType(ComboBoxSynchronizationType->currentIndex() + 1);
        work.synchronize(source);
    });
    if (done)
        accept();
}
