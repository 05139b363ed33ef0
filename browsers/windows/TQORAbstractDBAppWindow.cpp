#include "TQORAbstractDBAppWindow.h"

#include "DBAppMenuRules.h"
#include "DisplayedUserName.h"
#include "GTranslate.h"
#include "ProductMenuRules.h"
#include "TDBAppHost.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QToolBar>

TQORAbstractDBAppWindow::TQORAbstractDBAppWindow(QWidget *parent) : TAbstractDBAppWindow(parent)
{
    if (!host().productFamily())
        throw TGException(QStringLiteral("V databázové aplikaci musí být před hlavním oknem aplikace (potomkem třídy "
                                         "TQORAbstractDBAppWindow), automaticky vytvořený datamodul jako potomek "
                                         "třídy TQORAbstractDataModule!"));
    m_title = windowTitle();

    // The quick menu in the family's colours.
    QPalette palette = quickMenuView()->palette();
    palette.setColor(QPalette::Base, QColor(32, 74, 146));
    palette.setColor(QPalette::Text, QColor(181, 210, 242));
    quickMenuView()->setPalette(palette);

    // The second status bar, above the first, with the processed firm.
    m_extendedBar = new QToolBar(this);
    m_extendedBar->setObjectName(QStringLiteral("ExtendedStatusBar"));
    m_extendedBar->setMovable(false);
    m_extendedBar->setFloatable(false);
    m_firmPanel = new QLabel(m_extendedBar);
    m_firmPanel->setObjectName(QStringLiteral("ZpracovavanaFirma"));
    m_firmPanel->setToolTip(gtr("Zpracovávaná firma"));
    m_firmPanel->setFixedWidth(800);
    m_extendedBar->addWidget(m_firmPanel);
    addToolBar(Qt::BottomToolBarArea, m_extendedBar);

    // The database switch before "Správa &databáze", the firm after the
    // backup and restore items.
    QAction *switchDatabase = addCommand("A_VyberDatabaze", "&Výběr databáze...",
                                         "Výběr aktuální databáze ze seznamu databází",
                                         [this] { A_VyberDatabazeExecute(); });
    QAction *firm = addCommand("A_UdajeZpracovavaneFirmy", "Údaje zpracovávané &firmy",
                               "Nastavení údajů zpracovávané firmy", [this] { A_UdajeZpracovavaneFirmyExecute(); }, {},
                               1090);
    addCommand("A_ZalohovaniPriUkonceni", "Zálohování při ukončení aplikace", "",
               [this] { A_ZalohovaniPriUkonceniExecute(); });
    addMenuItem(systemMenu(), "MI_VyberDatabaze", switchDatabase, databaseSwitchPlace());
    addMenuItem(databaseMenu(), "MI_UdajeZpracovavaneFirmy", firm, firmItemPlace());
    addSeparator(databaseMenu(), "DatabazeSeparatorFirma", firmItemPlace());

    mdiArea()->viewport()->installEventFilter(this);
}

void TQORAbstractDBAppWindow::showEvent(QShowEvent *event)
{
    TAbstractDBAppWindow::showEvent(event);
    UpdateCaption();
}

void TQORAbstractDBAppWindow::UpdateCaption()
{
    // A database that has no name in the list is named by its firm; without
    // either the title stands alone, never with empty brackets.
    QString part = host().databaseListInUse() ? host().selectedDatabase().trimmed() : QString();
    if (part.isEmpty())
        part = host().firmLine1().trimmed();
    setWindowTitle(part.isEmpty() ? m_title : m_title + QStringLiteral(" - [") + part + u']');
}

void TQORAbstractDBAppWindow::PaintBackgroundImages(QPainter &painter, const QRect &area)
{
    PaintBackgroundPictures(painter, area, m_background);
}

void TQORAbstractDBAppWindow::PaintTitle(QPainter &painter, const QRect &area)
{
    TProductBackground title;
    title.titlePicture = GetTitlePicture();
    title.titleText = GetTitleText();
    PaintBackgroundTitle(painter, area, title);
}

void TQORAbstractDBAppWindow::PaintFirmBlock(QPainter &painter, const QRect &area)
{
    PaintBackgroundFirmBlock(painter, area, m_background);
}

void TQORAbstractDBAppWindow::RepaintBackground()
{
    m_background.userName = displayedUserName(host().userName());
    m_background.firmLine1 = host().firmLine1();
    m_background.firmLine2 = host().firmLine2();
    m_background.firmLogo = host().firmLogo();
    m_firmPanel->setText(m_background.firmLine1);
    mdiArea()->viewport()->update();
}

// The background is painted straight into the child-window area as it is
// exposed: a picture of the whole area kept beside it was made anew at every
// resize (several while the window is laid out) and held its size in memory.
void TQORAbstractDBAppWindow::paintBackground(QPaintEvent *event)
{
    QWidget *viewport = mdiArea()->viewport();
    QPainter painter(viewport);
    painter.setClipRegion(event->region());
    const QRect area = viewport->rect();
    PaintBackgroundBands(painter, area, m_background);
    PaintBackgroundImages(painter, area);
    PaintTitle(painter, area);
    PaintFirmBlock(painter, area);
}

bool TQORAbstractDBAppWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mdiArea()->viewport()) {
        if (event->type() == QEvent::Paint) {
            // Instead of the area's own painting, which only fills its brush.
            paintBackground(static_cast<QPaintEvent *>(event));
            return true;
        }
        // The logo stands by the right edge: a new size paints it all again.
        if (event->type() == QEvent::Resize)
            RepaintBackground();
    }
    return TAbstractDBAppWindow::eventFilter(watched, event);
}

void TQORAbstractDBAppWindow::UpdateMenuItems()
{
    TAbstractDBAppWindow::UpdateMenuItems();
    TProductMenuInput input;
    input.base = host().menuInput();
    input.databaseList = host().databaseListInUse();
    input.databaseChosenOnCommandLine = host().databaseChosenOnCommandLine();
    applyNamedRules(ProductMenuRules(input));
}

void TQORAbstractDBAppWindow::A_VyberDatabazeExecute()
{
    struct Redraw {
        TQORAbstractDBAppWindow *w;
        ~Redraw()
        {
            w->RepaintBackground();
            w->update();
        }
    } redraw{this};
    for (;;) {
        if (!host().showDatabaseSelector())
            return;
        if (ReloginUser(true))
            break;
        // Connected, but nobody logged in: the program ends.
        if (host().connected()) {
            closeWithoutQuestion();
            return;
        }
        // The database chosen cannot be connected (the reason was shown): the
        // program stays, with the menus of a window without a database, and
        // the list of databases comes back.
        runGuarded([this] { UpdateMenuItems(); });
        RefreshQuickMenuView();
        UpdateCaption();
        statusPanel(3)->clear();
    }
    if (!host().connected())
        return;
    UpdateCaption();
    QApplication::processEvents();
    if (!host().shippedDefinitionsNewer())
        return;
    // The chosen database is older than the program: the upgrade is offered.
    SaveOpenedChildWindows();
    FreeNonModalForms();
    host().temporaryCloseAllDataSets();
    runGuarded([this] { host().checkDatabaseVersion(); });
    runGuarded([this] { host().openAllTemporaryClosedDataSets(); });
    ClearQuickMenuView();
    runGuarded([this] { UpdateMenuItems(); });
    RefreshQuickMenuView();
    ReopenChildWindows();
}

void TQORAbstractDBAppWindow::A_UdajeZpracovavaneFirmyExecute()
{
    host().showProcessedFirmDialog();
    UpdateCaption();
    RepaintBackground();
    update();
}

void TQORAbstractDBAppWindow::A_ZalohovaniDatabazeExecute()
{
    if (!isFileDatabasePlatform(host().platform()))
        return TAbstractDBAppWindow::A_ZalohovaniDatabazeExecute();
    host().showBackupDialog();
}

void TQORAbstractDBAppWindow::A_ObnovaDatabazeZeZalohyExecute()
{
    if (!isFileDatabasePlatform(host().platform()))
        return TAbstractDBAppWindow::A_ObnovaDatabazeZeZalohyExecute();
    if (host().showRestoreDialog())
        reloginOrClose(false);
}

void TQORAbstractDBAppWindow::A_ZalohovaniPriUkonceniExecute()
{
    if (isFileDatabasePlatform(host().platform()) && host().backupOnClose())
        host().showBackupDialog();
}

bool TQORAbstractDBAppWindow::CloseQuery()
{
    if (!TAbstractDBAppWindow::CloseQuery())
        return false;
    // A failing backup does not keep the program from ending.
    runGuarded([this] { A_ZalohovaniPriUkonceniExecute(); });
    return true;
}
