/*
 * Offers the known firms as a tickable list and backs up the ticked ones to a medium or a folder.
 * The base form owns the place controls, their settings and the run wrapper; this class adds the
 * firm list, the overwrite option and the option to show the form at closing. The firm list is
 * filled once in the constructor, so ticks survive a change of medium. A run stores the settings
 * first, then passes the ticked names and the target to the work object.
 */
#include "QorArchivace.h"

#include "BackupDialogSupport.h"
#include "TGConfigurationContainer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TArchivaceForm::TArchivaceForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host, TMediaAccess media)
    : TFirmsArchiveForm(owner, settings, host, std::move(media), QStringLiteral(" Cíl zálohování "),
                        QStringLiteral("Na výměnné médium"), QStringLiteral("Na pevný disk"))
{
    setObjectName(QStringLiteral("ArchivaceForm"));
    // Titled as the menu item that opens it.
    setWindowTitle(QStringLiteral("Zálohování databáze"));
    setProperty("helpContext", 1210);
    // The base creates the group without an object name, since each dialog has its own.
    RadioGroup->setObjectName(QStringLiteral("RGCilZalohovani"));
    AttachedButton1->setToolTip(QStringLiteral("Výběr cesty pro uložení archivovaných dat."));
    // Created without a text, because the wording depends on the medium; mediumChanged supplies
    // it.
    ChBPrepisovatAutomaticky = new QCheckBox(this);
    ChBPrepisovatAutomaticky->setObjectName(QStringLiteral("ChBPrepisovatAutomaticky"));
    LabelFirmyKZalohovani = new QLabel(QStringLiteral("Firmy k zálohování:"), this);
    LabelFirmyKZalohovani->setObjectName(QStringLiteral("LabelFirmyKZalohovani"));
    ChLtBFirmy = new QListWidget(this);
    ChLtBFirmy->setObjectName(QStringLiteral("ChLtBFirmy"));
    ChLtBFirmy->setToolTip(QStringLiteral("Data označených firem se budou archivovat"));
    CheckBoxZalohovatPriUkonceni = new QCheckBox(QStringLiteral("Při ukončení aplikace zobrazit formulář zálohování"), this);
    CheckBoxZalohovatPriUkonceni->setObjectName(QStringLiteral("CheckBoxZalohovatPriUkonceni"));

    A_Backup = new QPushButton(QStringLiteral("&Zálohovat"), this);
    A_Backup->setObjectName(QStringLiteral("A_Backup"));
    A_Backup->setDefault(true);
    A_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(Qt::Key_Escape);
    A_SelectAll = new QPushButton(QStringLiteral("&Vybrat vše"), this);
    A_SelectAll->setObjectName(QStringLiteral("A_SelectAll"));
    A_UnSelectAll = new QPushButton(QStringLiteral("Z&rušit výběr"), this);
    A_UnSelectAll->setObjectName(QStringLiteral("A_UnSelectAll"));

    auto *selection = new QHBoxLayout;
    selection->addWidget(A_SelectAll);
    selection->addWidget(A_UnSelectAll);
    selection->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBoxZalohovatPriUkonceni);
    buttons->addStretch();
    buttons->addWidget(A_Backup);
    buttons->addWidget(A_Cancel);
    auto *layout = new QVBoxLayout(this);
    // The base builds this grid but leaves it outside any layout, so it has to be placed here for
    // the medium controls to be arranged.
    layout->addLayout(placeLayout());
    layout->addWidget(ChBPrepisovatAutomaticky);
    layout->addWidget(LabelFirmyKZalohovani);
    layout->addWidget(ChLtBFirmy, 1);
    layout->addLayout(selection);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(A_Backup, &QPushButton::clicked, this, [this] { A_BackupExecute(); });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });
    connect(A_SelectAll, &QPushButton::clicked, this, [this] { A_SelectAllExecute(); });
    connect(A_UnSelectAll, &QPushButton::clicked, this, [this] { A_UnSelectAllExecute(); });

    // The work object needs a compression manager to be constructed; here it is asked just for the
    // firm names, so a local one will do.
    TCompressionManager probe;
    for (const QString &firm : TListedDatabasesBackup(m_host, probe).firms())
        addTickable(ChLtBFirmy, firm);
    loadPlace(QStringLiteral("destination"));
    if (m_settings) {
        // The keys and the false defaults must stay the same as in storeSettings, or a stored
        // option would not be found again.
        ChBPrepisovatAutomaticky->setChecked(
            m_settings->currentGetBooleanDefault(QStringLiteral("automaticaly_owerwrite"), false));
        CheckBoxZalohovatPriUkonceni->setChecked(
            m_settings->currentGetBooleanDefault(QStringLiteral("backupFormOnCloseApplication"), false));
    }
    // Loading sets the radio buttons by code, which does not emit the click signal the base
    // listens to, so the enabling and the checkbox text are applied by hand. The checkbox must
    // exist by now.
    mediumChanged();
}

void TArchivaceForm::mediumChanged()
{
    // This override replaces the base version, so it has to do the enabling itself before choosing
    // the text.
    applyMedium();
    ChBPrepisovatAutomaticky->setText(mediumIndex() == 1
                                          ? QStringLiteral("Existující zálohy přepisovat automaticky bez dotazu")
                                          : QStringLiteral("Existující data na výměnném médiu přepisovat automaticky bez dotazu"));
}

void TArchivaceForm::tickAll(bool ticked)
{
    for (int i = 0; i < ChLtBFirmy->count(); ++i)
        ChLtBFirmy->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList TArchivaceForm::tickedFirms() const
{
    // Names come in list order; with nothing ticked the list is empty.
    return tickedTexts(ChLtBFirmy);
}

void TArchivaceForm::storeSettings()
{
    // Checks for missing settings on its own, so it can stand before the test below.
    storePlace(QStringLiteral("destination"));
    if (!m_settings)
        return;
    m_settings->currentSetBooleanDefault(QStringLiteral("automaticaly_owerwrite"), ChBPrepisovatAutomaticky->isChecked(),
                                         false);
    m_settings->currentSetBooleanDefault(QStringLiteral("backupFormOnCloseApplication"),
                                         CheckBoxZalohovatPriUkonceni->isChecked(), false);
}

void TArchivaceForm::A_BackupExecute()
{
    // Stored before the work starts, so the choices are kept even when the backup fails.
    storeSettings();
    runListedWork([this](TListedDatabasesBackup &work) {
        TFirmsMedium target = medium();
        // medium() describes just the place; the overwrite option belongs to this dialog and is
        // added on top.
        target.overwriteAutomatically = ChBPrepisovatAutomaticky->isChecked();
        // The answer decides whether runListedWork closes the dialog.
        return work.backup(tickedFirms(), target);
    });
}
