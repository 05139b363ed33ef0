/*
 * Shows the archives found in the chosen place and restores the ticked ones. A change of medium,
 * drive or folder goes through ZmnenaNastaveniCest, which sets the enabling and then reads the
 * list again, so the list follows the controls. The start button depends on that list having rows.
 * A run stores the place and passes the ticked names to the work object through the base's
 * wrapper.
 */
#include "QorDeArchivace.h"

#include "BackupDialogSupport.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "TGConfigurationContainer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDearchivaceForm::TDearchivaceForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                   TMediaAccess media)
    : TFirmsArchiveForm(owner, settings, host, std::move(media), QStringLiteral("Zdroj obnovy "),
                        QStringLiteral("Z výměnného média"), QStringLiteral("Z pevného disku"))
{
    setObjectName(QStringLiteral("DearchivaceForm"));
    // Titled as the menu item that opens it.
    setWindowTitle(QStringLiteral("Obnova databáze ze zálohy"));
    setProperty("helpContext", 1220);
    RadioGroup->setObjectName(QStringLiteral("RGZdrojObnovy"));
    LSeznamFirem = new QLabel(QStringLiteral("Seznam nalezených zálohových souborů"), this);
    LSeznamFirem->setObjectName(QStringLiteral("LSeznamFirem"));
    CLSeznamArchivu = new QListWidget(this);
    CLSeznamArchivu->setObjectName(QStringLiteral("CLSeznamArchivu"));
    A_Start = new QPushButton(QStringLiteral("S&tart"), this);
    A_Start->setObjectName(QStringLiteral("A_Start"));
    A_Start->setToolTip(QStringLiteral("Start obnovy zvolených položek"));
    A_Start->setDefault(true);
    A_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(QStringLiteral("Uzavření formuláře"));
    A_Cancel->setShortcut(Qt::Key_Escape);
    A_Refresh = new QPushButton(QStringLiteral("&Aktualizuj"), this);
    A_Refresh->setObjectName(QStringLiteral("A_Refresh"));
    A_Refresh->setToolTip(QStringLiteral("Aktualizuje obsah seznamu s archivními soubory"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(A_Refresh);
    buttons->addStretch();
    buttons->addWidget(A_Start);
    buttons->addWidget(A_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(placeLayout());
    layout->addWidget(LSeznamFirem);
    layout->addWidget(CLSeznamArchivu, 1);
    layout->addLayout(buttons);
    resize(560, 400);

    connect(A_Start, &QPushButton::clicked, this, [this] { A_StartExecute(); });
    connect(A_Cancel, &QPushButton::clicked, this, [this] { A_CancelExecute(); });
    connect(A_Refresh, &QPushButton::clicked, this, [this] { A_RefreshExecute(); });
    // This signal comes on Enter or on leaving the field, so the folder is not searched after
    // every typed character.
    connect(EditCesta, &QLineEdit::editingFinished, this, [this] { ZmnenaNastaveniCest(); });
    // Emitted for a user's choice but not for setCurrentIndex, so loading the settings does not
    // trigger a search.
    connect(CBMechanika, &QComboBox::activated, this, [this] { ZmnenaNastaveniCest(); });

    loadPlace(QStringLiteral("source"));
    // Has to follow loadPlace: setting the controls by code starts no search, and this call makes
    // the first one for the loaded place.
    ZmnenaNastaveniCest();
}

QString TDearchivaceForm::sourceFolder() const
{
    const TFirmsMedium m = medium();
    QString folder = m.removable ? m.mediumPath : m.folder;
    // An empty path stays empty, because a lone slash would mean the root folder. Otherwise
    // "D:/Zalohy" becomes "D:/Zalohy/", and a path already ending in a slash is unchanged.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TDearchivaceForm::ZmnenaNastaveniCest()
{
    applyMedium();
    A_RefreshExecute();
}

void TDearchivaceForm::A_RefreshExecute()
{
    TWaitCursorScope waitCursor;
    // Cleared before anything can fail, so an unreadable place leaves an empty list rather than
    // the names of the previous one. Ticks are lost with the rows.
    CLSeznamArchivu->clear();
    const QString folder = sourceFolder();
    if (!folder.isEmpty()) {
        // This runs outside the base's error wrapper, also from the constructor, so a TGException
        // is reported here and the dialog remains usable with another place.
        try {
            for (const QString &name : TListedDatabasesBackup::archives(folder))
                addTickable(CLSeznamArchivu, name);
        } catch (const TGException &e) {
            WarnInfoMsg(e.message());
        }
    }
    // Looks at the number of rows, not of ticks: the button is enabled even while nothing is
    // ticked.
    A_Start->setEnabled(CLSeznamArchivu->count() > 0);
}

QStringList TDearchivaceForm::tickedArchives() const
{
    return tickedTexts(CLSeznamArchivu);
}

void TDearchivaceForm::storeSettings()
{
    storePlace(QStringLiteral("source"));
}

void TDearchivaceForm::A_StartExecute()
{
    storeSettings();
    // The names and the place are read when the work runs, and the answer of restore decides
    // whether the dialog closes.
    runListedWork([this](TListedDatabasesBackup &work) { return work.restore(tickedArchives(), medium()); });
}
