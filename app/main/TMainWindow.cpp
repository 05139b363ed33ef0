/*
 * Builds the actions and menus of the main window and carries its commands to list windows,
 * dialogs, help and the terminal tasks. An action and its menu items are separate objects, so
 * enabling and visibility go through setAvailable and setOffered, which change both. Lists open by
 * class name, and UpdateMenuItems disables the action of a class that is not registered. The three
 * terminal tasks share runTerminalTask, which needs the global data module and afterwards
 * refreshes the reads panel and the open lists. The first show frees the start logo, fills the
 * quick menu and queues a panel refresh.
 */
#include "TMainWindow.h"

#include "TDBAppHost.h"
#include "GTranslate.h"
#include "HelpPages.h"
#include "MainWindowPictures.h"
#include "MaintenanceSwitch.h"
#include "PersonWindows.h"
#include "PictureImages.h"
#include "ProgramSwitches.h"
#include "TAbstractStatusSavingForm.h"
#include "TMainDataModule.h"
#include "TOAplikaciForm.h"
#include "TReportManagerDialogForm.h"
#include "TStartingLogoForm.h"
#include "TTerminalChoiceDialog.h"
#include "TTerminalTaskRunner.h"
#include "TUnattendedReadsDock.h"
#include "TerminalSettingsWindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

const char *const kCategory = "MainWindow";
constexpr int kMainWindowHelpContext = 11000;

// The list windows by their class names.
const QString kPersons = QStringLiteral("TCSB_Osoba");
const QString kOperations = QStringLiteral("TCSB_OperaceTerminalu");
const QString kAttendance = QStringLiteral("TCSB_PuvDochazka");

} // namespace

TMainWindow::TMainWindow(QWidget *parent) : TQORAbstractDBAppWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Kvorix"));
    setTitle(windowTitle());
    setHelpContext(this, kMainWindowHelpContext);

    using W = TMainWindow;
    // The action pointers have no initial value, so makeAction has to fill them before addMenuItem
    // takes them.
    A_Osoby = makeAction("A_Osoby", "Osoby", "Seznam osob", 10100, &W::A_OsobyExecute);
    A_NastaveniTerminalu = makeAction("A_NastaveniTerminalu", "Nastavení terminálu", "Nastavení terminálu", 10200,
                                      &W::A_NastaveniTerminaluExecute);
    A_OperaceTerminalu = makeAction("A_OperaceTerminalu", "Operace terminálu", "Seznam operací terminálu", 10190,
                                    &W::A_OperaceTerminaluExecute);
    A_PuvodniDochazka = makeAction("A_PuvodniDochazka", "Seznam docházky", "Seznam docházky", 10010,
                                   &W::A_PuvodniDochazkaExecute);
    A_GenerovaniNastaveniTerminalu =
        makeAction("A_GenerovaniNastaveniTerminalu", "Generování nastavení terminálu",
                   "Generování nastavení terminálu", 10150, &W::A_GenerovaniNastaveniTerminaluExecute);
    A_NecteniHistorieZTerminalu =
        makeAction("A_NecteniHistorieZTerminalu", "Načtení historie z terminálu", "Načtení historie z terminálu",
                   10160, &W::A_NecteniHistorieZTerminaluExecute);
    A_NastaveniDataACasuTerminalu =
        makeAction("A_NastaveniDataACasuTerminalu", "Nastavení data a času terminálu",
                   "Nastavení data a času terminálu", 10180, &W::A_NastaveniDataACasuTerminaluExecute);
    A_NacitaniOsobZTerminalu =
        makeAction("A_NacitaniOsobZTerminalu", "Načítání osob z terminálu", "Načítání osob z terminálu", 10170,
                   &W::A_NacitaniOsobZTerminaluExecute);
    A_ReportManager = makeAction("A_ReportManager", "Manažer sestav", "Manažer výstupních sestav", 10270,
                                 &W::A_ReportManagerExecute);
    A_OAplikaci = makeAction("A_OAplikaci", "O aplikaci...", "Zobrazí informační formulář aplikace", 10030,
                             &W::A_OAplikaciExecute);
    A_ObsahNapovedy = makeAction("A_ObsahNapovedy", "Obsah nápovědy", "Obsah nápovědy", 10020,
                                 &W::A_ObsahNapovedyExecute);
    A_KontextovaNapoveda = makeAction("A_KontextovaNapoveda", "Kontextová nápověda", "Kontextová nápověda", 10020,
                                      &W::A_KontextovaNapovedaExecute);
    A_KontextovaNapoveda->setShortcut(QKeySequence(Qt::Key_F1));

    // The menus after the system menu, the help at the end.
    auto makeMenu = [this](const char *name, const char *caption, const char *hint) {
        auto *menu = new QMenu(gtr(caption), this);
        menu->setObjectName(QLatin1String(name));
        if (hint)
            menu->setToolTip(gtr(hint));
        return menu;
    };
    Seznamy = makeMenu("Seznamy", "S&eznamy", nullptr);
    Terminal = makeMenu("Terminal", "&Terminál", nullptr);
    Dochazka = makeMenu("Dochazka", "&Docházka", nullptr);
    Vystupy = makeMenu("Vystupy", "&Výstupy", "Výstupy");
    Napoveda = makeMenu("Napoveda", "&Nápověda", "Nápověda");
    const QList<QAction *> top = menuBar()->actions();
    const qsizetype systemAt = top.indexOf(systemMenu()->menuAction());
    // The four menus go in front of whatever follows the system menu. With the bar entries System,
    // Window the system menu is at 0, so before is Window and the bar becomes System, Seznamy,
    // Terminal, Dochazka, Vystupy, Window, Napoveda. When the system menu is last, before is null
    // and insertMenu appends. Each insertion lands directly before the same entry, which keeps the
    // order of the loop.
    QAction *before = systemAt + 1 < top.size() ? top[systemAt + 1] : nullptr;
    for (QMenu *menu : {Seznamy, Terminal, Dochazka, Vystupy})
        menuBar()->insertMenu(before, menu);
    menuBar()->addMenu(Napoveda);

    addMenuItem(Seznamy, "MI_Osoby", A_Osoby);
    addMenuItem(Terminal, "MI_NecteniHistorieZTerminalu", A_NecteniHistorieZTerminalu);
    Terminal->addSeparator();
    addMenuItem(Terminal, "MI_GenerovaniNastaveniTerminalu", A_GenerovaniNastaveniTerminalu);
    addMenuItem(Terminal, "MI_NastaveniDataACasuTerminalu", A_NastaveniDataACasuTerminalu);
    Terminal->addSeparator();
    addMenuItem(Terminal, "MI_NacitaniOsobZTerminalu", A_NacitaniOsobZTerminalu);
    Terminal->addSeparator();
    addMenuItem(Terminal, "MI_NastaveniTerminalu", A_NastaveniTerminalu);
    addMenuItem(Terminal, "B_OperaceTerminalu", A_OperaceTerminalu);
    addMenuItem(Dochazka, "MI_PuvodniDochazka", A_PuvodniDochazka);
    addMenuItem(Vystupy, "MI_ReportManager", A_ReportManager);
    addMenuItem(Napoveda, "MI_ObsahNapovedy", A_ObsahNapovedy);
    addMenuItem(Napoveda, "MI_KontextovaNapoveda", A_KontextovaNapoveda);
    Napoveda->addSeparator();
    addMenuItem(Napoveda, "MI_OAplikaci", A_OAplikaci);

    // Items of the bases this program does not offer (kept hidden by the
    // rules as hidden in the design).
    for (const char *name : {"MI_VytvoreniReplikyDatabaze", "MI_SynchronizaceDatabazeSReplikou",
                             "NastaveniZabezpeceni", "MI_UzivatelskeSeznamy"}) {
        // A menu is hidden through its menuAction, which is its entry in the parent menu, so the
        // name is looked up as a QMenu first and as a plain action second. A name found as neither
        // is passed over.
        if (QMenu *menu = findChild<QMenu *>(QLatin1String(name)))
            menu->menuAction()->setVisible(false);
        else if (QAction *item = findChild<QAction *>(QLatin1String(name)))
            item->setVisible(false);
    }

    // Filled once the window is shown, so that the start does not wait for it.
    m_unattendedReads = new TUnattendedReadsDock(
        [] { return MainDataModule ? &MainDataModule->connection() : nullptr; }, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_unattendedReads);
    // Hidden here only until a refresh finds something to show; from then on the dock sets its own
    // visibility and that of its panel action.
    m_unattendedReads->hide();
    // Punches an unattended reader stored show in the open lists.
    m_unattendedReads->setOnReadsStored([this] { refreshOpenLists(); });
    windowMenu()->addSeparator();
    windowMenu()->addAction(m_unattendedReads->panelAction());
    addAction(m_unattendedReads->panelAction());
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::UpdateCaption()
{
    TQORAbstractDBAppWindow::UpdateCaption();
    // The dock is made near the end of the constructor, so a caption update that comes earlier
    // finds a null pointer. A caption change can mean another database, and the refresh then drops
    // the old firm's rows.
    if (m_unattendedReads)
        m_unattendedReads->refresh();
}

QAction *TMainWindow::makeAction(const char *name, const char *caption, const char *hint, int helpContext,
                                 void (TMainWindow::*handler)())
{
    QAction *a = addCommand(name, caption, hint, [this, handler] { (this->*handler)(); }, {}, helpContext);
    a->setProperty("category", QLatin1String(kCategory));
    return a;
}

void TMainWindow::setOffered(QAction *action, bool visible)
{
    action->setVisible(visible);
    // The menu items do not follow their action by themselves, so a setVisible on the action alone
    // would leave them as they were.
    for (QAction *item : menuItemsOf(action))
        item->setVisible(visible);
}

void TMainWindow::setAvailable(QAction *action, bool enabled)
{
    action->setEnabled(enabled);
    for (QAction *item : menuItemsOf(action))
        item->setEnabled(enabled);
}

void TMainWindow::CreateDefaultQuickMenuItems()
{
    const std::pair<const char *, int> defaults[] = {
        {"A_Osoby", 1}, {"A_PuvodniDochazka", 4}, {"A_ReportManager", 8}, {"A_Konec", 10}};
    // Drawn when the defaults are first needed, not at every start.
    if (ImageListQuickMenu.isEmpty())
        ImageListQuickMenu = quickMenuIcons();
    // Each number is an index into ImageListQuickMenu, so persons take icon 1 and the exit icon
    // 10; value() answers a null image when the list is shorter. The stored picture is its kind
    // followed directly by its data.
    for (const auto &[name, icon] : defaults) {
        const TGPicture picture = pictureFromImage(ImageListQuickMenu.value(icon), "BMP");
        quickMenu().addMenuItem(QLatin1String(name), picture.kind + picture.data);
    }
    TQORAbstractDBAppWindow::CreateDefaultQuickMenuItems();
}

void TMainWindow::UpdateMenuItems()
{
    TQORAbstractDBAppWindow::UpdateMenuItems();

    setAvailable(A_Osoby, TFormClassRegistry::isRegistered(kPersons));
    setAvailable(A_OperaceTerminalu, TFormClassRegistry::isRegistered(kOperations));
    setAvailable(A_PuvodniDochazka, TFormClassRegistry::isRegistered(kAttendance));

    // Maintenance counts for administrators only.
    const bool maintenance = maintenanceInForce(host().administrator(), ProgramSwitches::arguments());
    // This branch only takes away: while maintenance is in force the two actions keep whatever
    // visibility they have after the base call. The base has to run first, or it could show them
    // again.
    if (!maintenance) {
        setOffered(A_OperaceTerminalu, false);
        setOffered(A_NastaveniDataACasuTerminalu, false);
    }
}

int TMainWindow::contextHelpTarget() const
{
    // A context of 0 counts as none, so a child window without one falls through, as does an empty
    // work area, and F1 then shows the main window's page.
    if (const QMdiSubWindow *active = mdiArea()->activeSubWindow())
        if (const int context = helpContext(active->widget()))
            return context;
    return helpContext(this);
}

void TMainWindow::showList(const QString &className)
{
    ShowChildWindow(className, QString(), {});
}

void TMainWindow::A_OsobyExecute()
{
    showList(kPersons);
}

void TMainWindow::A_OperaceTerminaluExecute()
{
    showList(kOperations);
}

void TMainWindow::A_PuvodniDochazkaExecute()
{
    showList(kAttendance);
}

void TMainWindow::A_NastaveniTerminaluExecute()
{
    if (MainDataModule)
        showTerminalSettings(this, settingsContainer());
}

void TMainWindow::runTerminalTask(int mode)
{
    if (!MainDataModule)
        return;
    // The three tasks go grey together because the runner takes one task at a time;
    // RunTerminalTask answers -1 to a second one.
    const QList<QAction *> tasks = {A_GenerovaniNastaveniTerminalu, A_NecteniHistorieZTerminalu,
                                    A_NastaveniDataACasuTerminalu};
    for (QAction *a : tasks)
        setAvailable(a, false);
    struct Enable {
        TMainWindow *window;
        QList<QAction *> actions;
        // Runs on every way out of the function, an exception from the task included, and only
        // after the refreshes at its end, so the actions come back last.
        ~Enable()
        {
            for (QAction *a : actions)
                window->setAvailable(a, true);
        }
    } enable{this, tasks};
    // The chosen action only supplies the help context of the terminal choice; a mode that is
    // neither settings nor date and time falls to the history action.
    const QAction *action = mode == TTerminalTaskRunner::tmSettings ? A_GenerovaniNastaveniTerminalu
        : mode == TTerminalTaskRunner::tmDateTime                   ? A_NastaveniDataACasuTerminalu
                                                                    : A_NecteniHistorieZTerminalu;
    const int context = action->property("helpContext").toInt();
    // The chooser captures mode and context by value and hands this window to the dialog. The
    // task's result is not looked at, so the refreshes that follow run for a task that stored
    // nothing as well.
    MainDataModule->RunTerminalTask(mode, [this, mode, context](const QList<TTaskTerminal> &terminals) {
        return TTerminalChoiceDialog::choose(TTerminalTaskRunner::taskName(mode), terminals, context, this);
    });
    m_unattendedReads->refresh();
    // What the task stored shows in the open lists.
    refreshOpenLists();
}

void TMainWindow::A_GenerovaniNastaveniTerminaluExecute()
{
    runTerminalTask(TTerminalTaskRunner::tmSettings);
}

void TMainWindow::A_NecteniHistorieZTerminaluExecute()
{
    runTerminalTask(TTerminalTaskRunner::tmReadHistory);
}

void TMainWindow::A_NastaveniDataACasuTerminaluExecute()
{
    runTerminalTask(TTerminalTaskRunner::tmDateTime);
}

void TMainWindow::A_NacitaniOsobZTerminaluExecute()
{
    if (MainDataModule) {
        showPersonLoader(this);
        // The persons made and the punches stored show in the open lists.
        refreshOpenLists();
    }
}

void TMainWindow::A_ReportManagerExecute()
{
    TReportManagerDialogForm form(this);
    form.exec();
}

void TMainWindow::A_OAplikaciExecute()
{
    TOAplikaciForm form(this);
    form.exec();
}

void TMainWindow::A_ObsahNapovedyExecute()
{
    showHelpContents();
}

void TMainWindow::A_KontextovaNapovedaExecute()
{
    showHelpContext(contextHelpTarget());
}

void TMainWindow::showEvent(QShowEvent *event)
{
    TQORAbstractDBAppWindow::showEvent(event);
    if (!m_firstShow)
        return;
    // Cleared before the rest, so a show event that arrives later returns above and the start work
    // happens once.
    m_firstShow = false;
    if (StartingLogoForm) {
        StartingLogoForm->hide();
        delete StartingLogoForm.data();
    }
    RefreshQuickMenuView();
    // A zero timer fires when control is back in the event loop, after this show event has been
    // handled. The dock is the timer's context object, so the call is dropped if the dock is gone
    // by then.
    QTimer::singleShot(0, m_unattendedReads, &TUnattendedReadsDock::refresh);
}
