/*
 * Gives a derived dialog the choice between a replica file and an archive on a medium, and runs
 * its replica work. The constructor makes the widgets for the choice; layOut() then places them
 * with the dialog's own row and connects their clicks, and loadChoice() fills them from the
 * settings. applyChoice() enables the half that is chosen, when the dialog is shown and after each
 * click on the two radio buttons. The run button is placed here but not connected: its click is
 * left to the derived dialog, for which runReplicaWork() stores the settings, does the work and
 * accepts the dialog on success.
 */
#include "TReplicaDialogForm.h"

#include "BackupDialogSupport.h"
#include "GMessags.h"
#include "TDatabaseReplicas.h"
#include "TGConfigurationContainer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TReplicaDialogForm::TReplicaDialogForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                       TMediaAccess media, TChoiceTexts texts)
    : TAbstractForm(owner), m_settings(settings), m_host(host), m_media(std::move(media)), m_texts(std::move(texts))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    RadioButtonMDBFile = new QRadioButton(m_texts.fileChoice, this);
    RadioButtonMDBFile->setObjectName(m_texts.fileChoiceName);
    LabelMDBFile = new QLabel(m_texts.fileLabel, this);
    EditMDBFile = new QLineEdit(this);
    EditMDBFile->setObjectName(QStringLiteral("EditMDBFile"));
    A_SelectMDBFile = new QPushButton(QStringLiteral("..."), this);
    A_SelectMDBFile->setObjectName(QStringLiteral("A_SelectMDBFile"));
    A_SelectMDBFile->setToolTip(QStringLiteral("Vybrat soubor MDB databáze"));
    A_SelectMDBFile->setFixedWidth(A_SelectMDBFile->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    RadioButtonBakupFile = new QRadioButton(m_texts.archiveChoice, this);
    RadioButtonBakupFile->setObjectName(m_texts.archiveChoiceName);
    // The list comes from m_media because the media parameter has already been moved from in the
    // initialiser list.
    Medium = new TMediumChoice(this, m_texts.mediumCaption, m_texts.mediumFileLabel, m_texts.mediumFileName,
                               m_texts.mediumSelectName, m_media.list());
    Medium->A_Select->setToolTip(m_texts.mediumSelectTip);
    Medium->chooseFile = [this](const QString &current) {
        const QString filter = QStringLiteral("Zálohové soubory (*.car *.CAR);;Všechny soubory (*)");
        return m_texts.archiveWritten ? QFileDialog::getSaveFileName(this, QString(), current, filter)
                                      : QFileDialog::getOpenFileName(this, QString(), current, filter);
    };
}

// A_Cancel exists only after this call. The widgets and the row passed in become part of the
// form's layout, which takes over the row and makes the form the parent of the run button.
void TReplicaDialogForm::layOut(QLayout *row, QPushButton *run)
{
    A_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(m_texts.cancelTip);
    A_Cancel->setShortcut(Qt::Key_Escape);

    // The explicit group keeps these two exclusive between themselves; without it they would also
    // exclude any other radio button placed directly on the form, such as one in the dialog's own
    // row.
    auto *choice = new QButtonGroup(this);
    choice->addButton(RadioButtonMDBFile);
    choice->addButton(RadioButtonBakupFile);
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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(A_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButtonMDBFile);
    layout->addLayout(fileBlock);
    layout->addWidget(RadioButtonBakupFile);
    layout->addLayout(mediumBlock);
    layout->addLayout(row);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // clicked is not emitted by setChecked(), so loadChoice() does not reach applyChoice() this
    // way; FormShow() makes up for it.
    connect(RadioButtonMDBFile, &QRadioButton::clicked, this, [this] { applyChoice(); });
    connect(RadioButtonBakupFile, &QRadioButton::clicked, this, [this] { applyChoice(); });
    connect(A_SelectMDBFile, &QPushButton::clicked, this, [this] {
        // chooseDatabaseFile has to be set before this button is used, since calling an empty
        // std::function throws. An empty answer keeps the path already in the edit.
        const QString chosen = chooseDatabaseFile(EditMDBFile->text());
        if (!chosen.isEmpty())
            EditMDBFile->setText(chosen);
    });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });
}

void TReplicaDialogForm::loadChoice()
{
    // Without settings the test stops at the first half and gives the replica file, the same as
    // the default of the stored key.
    const bool asFile = !m_settings || m_settings->currentGetBooleanDefault(QStringLiteral("CreateAsMDB"), true);
    (asFile ? RadioButtonMDBFile : RadioButtonBakupFile)->setChecked(true);
    if (m_settings) {
        EditMDBFile->setText(m_settings->currentGetStringDefault(QStringLiteral("MDBFilePath"), QString()));
        Medium->loadSettings(*m_settings, m_texts.mediumSettingsKey);
    }
}

void TReplicaDialogForm::applyChoice()
{
    const bool asFile = RadioButtonMDBFile->isChecked();
    EditMDBFile->setEnabled(asFile);
    A_SelectMDBFile->setEnabled(asFile);
    LabelMDBFile->setEnabled(asFile);
    Medium->setEnabled(!asFile);
    // The hook runs once both halves are enabled or disabled and before the focus is set, so a
    // dialog can adjust its own row to the choice here.
    choiceApplied(asFile);
    // Has to come before the focus is chosen, because the branch below asks which of the medium's
    // widgets is visible.
    Medium->RadioGroupMediumClick();
    if (asFile)
        EditMDBFile->setFocus();
    else if (Medium->ComboBoxDrive->isVisible())
        Medium->ComboBoxDrive->setFocus();
    else
        Medium->EditFile->setFocus();
}

void TReplicaDialogForm::FormShow()
{
    TAbstractForm::FormShow();
    // Puts the enabling and the focus in line with what loadChoice() checked without a click.
    applyChoice();
}

void TReplicaDialogForm::storeSettings()
{
    if (!m_settings)
        return;
    m_settings->currentSetBooleanDefault(QStringLiteral("CreateAsMDB"), RadioButtonMDBFile->isChecked(), true);
    m_settings->currentSetStringDefault(QStringLiteral("MDBFilePath"), EditMDBFile->text(), QString());
    Medium->storeSettings(*m_settings, m_texts.mediumSettingsKey);
}

// The settings are stored before the work starts, so the user's choice is kept even when the work
// fails. storeSettings() is virtual, so what a derived dialog adds to it is kept too.
void TReplicaDialogForm::runReplicaWork(const std::function<void(TDatabaseReplicas &work)> &work)
{
    storeSettings();
    const bool done = runShowingErrors([this, &work] {
        // This object lives just for the one run, so the work must not keep a reference to it; the
        // compression manager belongs to the form and is shared by repeated runs.
        TDatabaseReplicas replicas(m_host, m_manager);
        replicas.progressFactory = progressWindowFactory();
        replicas.waitingWindow = waitingWindowFactory(this);
        replicas.media = m_media;
        work(replicas);
    });
    // When the work did not succeed the dialog stays open, and the user can change the choice and
    // run it again.
    if (done)
        accept();
}
