/*
 * Runs the main window: child windows in an MDI area, their menu, the tool bar, the status bar and
 * the saved state. A child is found by class name and ID parameter, so opening it again only
 * brings it forward. The first show reopens the children of the last run and then places the
 * window; closing saves the placement and the list of children before they are deleted. Names of
 * written tables are gathered, and one queued call has the lists reading them refreshed.
 */
#include "TAbstractAppWindow.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractBrowser.h"
#include "TAbstractStatusSavingForm.h"
#include "TBrowserServices.h"
#include "DBUtils.h"
#include "LogTableWriter.h"
#include "TDataSet.h"
#include "TGException.h"
#include "TDbTypes.h"
#include "TGConfigurationContainer.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Paths within the user settings: the main window's placement, the list of children open when it
// was last saved, and the parent of the settings kept for each child class.
const QString kMainWindowState = QStringLiteral("\\MainAppWindow\\WindowState");
const QString kOpened = QStringLiteral("\\MainAppWindow\\LastOpenedChildWindows");
const QString kChildren = QStringLiteral("\\MDIChildWindows");

// A hint may have two parts: of "short|long" the first becomes the tool tip and the second the
// status tip. Without the bar both get the whole text.
QAction *makeMainAction(QObject *owner, const char *name, const char *caption, const char *hint,
                    const QKeySequence &shortcut = {})
{
    auto *a = new QAction(gtr(caption), owner);
    a->setObjectName(QLatin1String(name));
    const QString h = gtr(hint);
    a->setToolTip(h.section(u'|', 0, 0));
    a->setStatusTip(h.contains(u'|') ? h.section(u'|', 1) : h);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

TAbstractStatusSavingForm *subWindowForm(QMdiSubWindow *sub)
{
    return sub ? qobject_cast<TAbstractStatusSavingForm *>(sub->widget()) : nullptr;
}

// The main windows whose open lists show rows written to the logs, by
// whichever thread of the program wrote them (a save, a terminal's read).
std::mutex mainWindowsLock;
// Guarded by mainWindowsLock, as a window may come or go while another thread's write runs through
// the list.
QList<TAbstractAppWindow *> mainWindows;

// Adds or removes a window as a listener. The observer is installed once for the whole program and
// stays; with no window in the list it does nothing.
void listenToLogRows(TAbstractAppWindow *window, bool listen)
{
    std::lock_guard lock(mainWindowsLock);
    if (!listen) {
        mainWindows.removeAll(window);
        return;
    }
    mainWindows << window;
    static std::once_flag installed;
    std::call_once(installed, [] {
        LogTable::setRowObserver([](const QString &table) {
            std::lock_guard lock(mainWindowsLock);
            // The call is queued, so tableWritten runs in the window's own thread and the writer
            // does not wait for it. The lock is held while posting: a window being destroyed takes
            // itself out under the same lock, so none in the list is already gone.
            for (TAbstractAppWindow *w : std::as_const(mainWindows))
                QMetaObject::invokeMethod(w, [w, table] { w->tableWritten(table, nullptr); }, Qt::QueuedConnection);
        });
    });
}

} // namespace

// Answers true only when the work ended without an exception. EAbort counts as a failure but shows
// nothing; other errors go to the main window, or straight to a message when there is none.
bool runGuarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        if (auto *main = qobject_cast<TAbstractAppWindow *>(applicationMainForm()))
            main->ApplicationException(e);
        else if (auto *t = dynamic_cast<const TGException *>(&e))
            ErrorMsg(t->message());
        else
            ErrorMsg(QString::fromUtf8(e.what()));
    }
    return false;
}

TAbstractAppWindow::TAbstractAppWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainAppWindow"));
    setMinimumSize(100, 100);
    m_settings = TBrowserServices::instance().userSettings();

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    m_mdiArea->setBackground(palette().button());
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    m_controlBarHolder = new QToolBar(this);
    m_controlBarHolder->setObjectName(QStringLiteral("ControlBar"));
    m_controlBarHolder->setMovable(false);
    m_controlBarHolder->setFloatable(false);
    m_controlBarHolder->setFixedHeight(37);
    m_controlBar = new QWidget(m_controlBarHolder);
    auto *layout = new QHBoxLayout(m_controlBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch stays last. Tool bars are inserted before it, which keeps them at the left.
    layout->addStretch(1);
    m_controlBarHolder->addWidget(m_controlBar);
    addToolBar(Qt::TopToolBarArea, m_controlBarHolder);
    m_controlBarHolder->hide();

    auto *hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("StatusPanel0"));
    hint->setMinimumWidth(300);
    m_panels << hint;
    statusBar()->addWidget(hint, 1);
    // Status tips arrive as messages of the status bar. The label repeats them and is emptied when
    // the message is cleared.
    connect(statusBar(), &QStatusBar::messageChanged, hint, &QLabel::setText);

    createMenus();
    // The signal also comes with null when the area loses its active window, for example to
    // another program. The handler therefore asks for currentSubWindow, and the status is not
    // cleared for a mere loss of focus.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *) {
        // Another child: the status of the lists is its own (a list window
        // fills it in as it is activated, after this).
        if (m_mdiArea->currentSubWindow() != m_currentChild) {
            m_currentChild = m_mdiArea->currentSubWindow();
            setListStatus(QString(), QString());
        }
        WMChildActivation();
        ActiveFormChange();
        emit childActivated();
    });
    ActiveFormChange();
    // The first main window becomes the application's; a further one leaves it as it is.
    if (!applicationMainForm())
        setApplicationMainForm(this);
    listenToLogRows(this, true);
}

TAbstractAppWindow::~TAbstractAppWindow()
{
    // Comes first, so that no thread posts further rows to a window being taken down.
    listenToLogRows(this, false);
    // A window deleted without having been closed is saved here. After closeEvent the children are
    // gone already, and saving again would replace their list with an empty one.
    if (!m_closing) {
        try {
            SaveWindowState();
            SaveOpenedChildWindows();
        } catch (const std::exception &) {
        }
    }
    // The children go while the tool bar holder and the status bar still exist, since both are
    // used as they are released.
    FreeNonModalForms();
    if (applicationMainForm() == this)
        setApplicationMainForm(nullptr);
}

void TAbstractAppWindow::createMenus()
{
    m_systemMenu = menuBar()->addMenu(gtr("&Systém"));
    m_systemMenu->setObjectName(QStringLiteral("NastaveniSystemu"));
    m_systemMenu->setToolTip(gtr("Systémová nastavení"));
    m_statusBarAction = makeMainAction(this, "A_StavovyRadek", "&Stavový řádek", "Zobrazit/Skrýt spodní stavový řádek");
    m_statusBarAction->setCheckable(true);
    m_statusBarAction->setChecked(true);
    connect(m_statusBarAction, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
    m_hintAction = makeMainAction(this, "A_PlovouciNapoveda", "&Plovoucí nápověda", "Zobrazovat plovoucí nápovědu");
    m_hintAction->setCheckable(true);
    m_hintAction->setChecked(true);
    QAction *quit = makeMainAction(this, "A_Konec", "&Konec", "Ukončení aplikace.", QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    m_systemMenu->addAction(m_statusBarAction);
    m_systemMenu->addAction(m_hintAction);
    m_systemMenu->addSeparator();
    m_systemMenu->addAction(quit);

    m_windowMenu = menuBar()->addMenu(gtr("&Okno"));
    m_windowMenu->setObjectName(QStringLiteral("Okno"));
    m_windowMenu->setToolTip(gtr("Menu pro práci s okny"));
    QAction *cascade = makeMainAction(this, "A_Kaskada", "&Kaskáda", "Uspořádání všech oken kaskádně za sebou");
    connect(cascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    QAction *tileH = makeMainAction(this, "A_DalzdiceVodorovne", "Dlaždice &vodorovně",
                                "Uspořádání všech oken do vodorovných dlaždic");
    connect(tileH, &QAction::triggered, this, &TAbstractAppWindow::tileHorizontally);
    QAction *tileV = makeMainAction(this, "A_DlazdiceSvisle", "Dlaždice &svisle", "Uspořádání všech oken do svislých dlaždic");
    connect(tileV, &QAction::triggered, this, &TAbstractAppWindow::tileVertically);
    QAction *maxAll = makeMainAction(this, "A_MaximalizovatVse", "Ma&ximalizovat vše", "Zobrazení všech minimalizovaných oken");
    connect(maxAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
            sub->showNormal();
    });
    QAction *minAll = makeMainAction(this, "A_MinimalizovatVse", "&Minimalizovat vše", "Minimalizace všech oken");
    connect(minAll, &QAction::triggered, this, [this] {
        const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            (*it)->showMinimized();
    });
    QAction *closeAll = makeMainAction(this, "A_UzavritVse", "&Uzavřít vše", "Uzavření všech oken");
    connect(closeAll, &QAction::triggered, this, &TAbstractAppWindow::FreeNonModalForms);
    m_windowMenu->addAction(cascade);
    m_windowMenu->addAction(tileH);
    m_windowMenu->addAction(tileV);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(maxAll);
    m_windowMenu->addAction(minAll);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(closeAll);
    m_windowActions = {cascade, tileH, tileV, maxAll, minAll, closeAll};
    // The actions belong to the window as well as to the menus, so that shortcuts such as Alt+F4
    // are the window's own too.
    for (QAction *a : m_systemMenu->actions() + m_windowActions)
        addAction(a);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TAbstractAppWindow::fillWindowList);
}

// Rebuilds the lower part of the menu at each opening. Entries made here carry the property
// kvorixWindowItem, by which those of the last opening are found and removed. Without children not
// even the separator is added.
void TAbstractAppWindow::fillWindowList()
{
    // The list of open children follows the menu's own items.
    for (QAction *a : m_windowMenu->actions())
        if (a->property("kvorixWindowItem").toBool())
            m_windowMenu->removeAction(a), a->deleteLater();
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
    if (subs.isEmpty())
        return;
    QAction *sep = m_windowMenu->addSeparator();
    sep->setProperty("kvorixWindowItem", true);
    int n = 1;
    for (QMdiSubWindow *sub : subs) {
        // The number is the access key: "&1 Title" answers to 1. From the tenth child on, as in
        // "&10", only the first digit is marked, so keys repeat.
        QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setProperty("kvorixWindowItem", true);
        a->setCheckable(true);
        a->setChecked(sub == m_mdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] { m_mdiArea->setActiveSubWindow(sub); });
    }
}

QLabel *TAbstractAppWindow::statusPanel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index) : nullptr;
}

// Shows nothing here. A call with two empty texts means that no list's status applies any more.
void TAbstractAppWindow::setListStatus(const QString &, const QString &) {}

// The tool bar becomes a child of the control bar and stands leftmost, before those adopted
// earlier.
void TAbstractAppWindow::adoptChildToolBar(QToolBar *toolBar)
{
    auto *layout = static_cast<QHBoxLayout *>(m_controlBar->layout());
    toolBar->setParent(m_controlBar);
    layout->insertWidget(0, toolBar);
}

void TAbstractAppWindow::releaseChildToolBar(QToolBar *toolBar)
{
    // This takes the tool bar out of the layout only; its parent is still the control bar.
    m_controlBar->layout()->removeWidget(toolBar);
    // The closing child still counts: with fewer than two the bar goes.
    if (m_mdiArea->subWindowList().size() < 2)
        m_controlBarHolder->hide();
}

void TAbstractAppWindow::WMChildActivation()
{
    // The child last active stays the current one while another program has
    // the focus: its tool bar stays shown, and the windows below stay put.
    QMdiSubWindow *active = m_mdiArea->currentSubWindow();
    // The others are deactivated before the current child is activated, so what they take back
    // cannot undo what it has just put up.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (auto *form = qobject_cast<TAbstractNonModalForm *>(sub->widget()); form && sub != active)
            form->FormDeactivate();
    // With no child, or one that is not a TAbstractNonModalForm, there is no tool bar to show and
    // the holder is hidden.
    if (auto *form = active ? qobject_cast<TAbstractNonModalForm *>(active->widget()) : nullptr) {
        form->FormActivate();
        m_controlBarHolder->show();
    } else {
        m_controlBarHolder->hide();
    }
}

void TAbstractAppWindow::ActiveFormChange()
{
    const bool children = !m_mdiArea->subWindowList().isEmpty();
    for (QAction *a : m_windowActions)
        a->setEnabled(children);
}

void TAbstractAppWindow::tileHorizontally()
{
    tile(true);
}

void TAbstractAppWindow::tileVertically()
{
    tile(false);
}

// Shares the area among the children that are not minimized, in rows or columns of equal size. The
// division is whole: three windows in a height of 500 get 166 each and 2 pixels stay free at the
// bottom.
void TAbstractAppWindow::tile(bool inRows)
{
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *s : subs)
        if (!s->isMinimized())
            shown << s;
    // Also keeps the divisions below from dividing by zero.
    if (shown.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int h = area.height() / int(shown.size());
    const int w = area.width() / int(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        // A maximized child has to be made normal first, or the geometry would not be its visible
        // one.
        shown[i]->showNormal();
        if (inRows)
            shown[i]->setGeometry(0, i * h, area.width(), h);
        else
            shown[i]->setGeometry(i * w, 0, w, area.height());
    }
}

// Either sign and any case will do: "-neq" and "/NEQ" both switch the question off.
bool TAbstractAppWindow::closesWithoutQuestion(const QStringList &arguments)
{
    for (const QString &a : arguments)
        if (a.compare(QLatin1String("-NEQ"), Qt::CaseInsensitive) == 0
            || a.compare(QLatin1String("/NEQ"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TAbstractAppWindow::ApplicationException(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    if (auto *t = dynamic_cast<const TGException *>(&error))
        ErrorMsg(t->message());
    else
        ErrorMsg(QString::fromUtf8(error.what()));
}

// Answers the container at the path, or null when there are no settings, when it is absent and not
// to be created, or when the settings refuse it. Callers have to expect null even with create.
TGConfigurationContainer *TAbstractAppWindow::context(const QString &path, bool create) const
{
    if (!m_settings)
        return nullptr;
    // A context not yet saved is the usual answer at a window's first opening.
    if (!create && !m_settings->findContext(path))
        return nullptr;
    try {
        // setContext moves the position that all users of the settings share. It is set back on
        // both ways out, and the caller works with the returned container only.
        TGConfigurationContainer *c = m_settings->setContext(path, create);
        m_settings->setContext(QString(), false);
        return c;
    } catch (const TGException &) {
        m_settings->setContext(QString(), false);
        return nullptr;
    }
}

// The child forms from the topmost down, as the area lists them from the bottom up. Children of
// other kinds are left out.
QList<TAbstractStatusSavingForm *> TAbstractAppWindow::childForms() const
{
    QList<TAbstractStatusSavingForm *> forms;
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (TAbstractStatusSavingForm *f = subWindowForm(*it))
            forms << f;
    return forms;
}

// Climbs from the form to its main window. At a form with an owner the owner is followed instead
// of the Qt parent, so a window standing outside the area is traced back too. Null when the climb
// ends without a main window.
TAbstractAppWindow *TAbstractAppWindow::of(const QObject *form)
{
    for (const QObject *o = form; o;) {
        if (auto *app = qobject_cast<const TAbstractAppWindow *>(o))
            return const_cast<TAbstractAppWindow *>(app);
        auto *owned = qobject_cast<const TAbstractStatusSavingForm *>(o);
        o = owned && owned->owner() ? owned->owner() : o->parent();
    }
    return nullptr;
}

// Notes a written table and who wrote it; the writer is null when the row came through the log
// observer. Writes to A, B and again A before the event loop runs lead to one refresh for A and B.
void TAbstractAppWindow::tableWritten(const QString &table, const TDataSet *writer)
{
    if (table.isEmpty())
        return;
    // Asked before the table is added: a list that is not empty means that a refresh is already
    // queued.
    const bool scheduled = !m_writtenTables.isEmpty();
    if (!m_writtenTables.contains(table, Qt::CaseInsensitive))
        m_writtenTables << table;
    if (!m_writers.contains(writer))
        m_writers << writer;
    if (!scheduled)
        QMetaObject::invokeMethod(this, &TAbstractAppWindow::refreshListsReadingWrittenTables, Qt::QueuedConnection);
}

void TAbstractAppWindow::refreshListsReadingWrittenTables()
{
    // Both lists are emptied before any reading, so a write that arrives during the refresh queues
    // a new one instead of being lost.
    const QStringList tables = std::exchange(m_writtenTables, {});
    const QList<const TDataSet *> writers = std::exchange(m_writers, {});
    for (TAbstractStatusSavingForm *form : childForms()) {
        auto *list = dynamic_cast<TAbstractBrowser *>(form);
        TDataSet *ds = list ? list->GetDataSet() : nullptr;
        // A list being edited is left alone, and so is the one that made the change. Writers are
        // only compared by address, never used, as they may have been deleted since.
        if (!ds || !ds->active() || ds->isEditing() || writers.contains(ds))
            continue;
        if (std::none_of(tables.begin(), tables.end(), [ds](const QString &t) { return dataSetReadsTable(*ds, t); }))
            continue;
        // Beside the window thread: a long list read again freezes nothing.
        try {
            list->RefreshBeside();
        } catch (const TGException &) {
            // Read again at its next refresh.
        }
    }
}

// Reads the lists again at once, whichever tables they read; only those being edited are passed
// over. One that fails does not stop the rest.
void TAbstractAppWindow::refreshOpenLists()
{
    for (TAbstractStatusSavingForm *form : childForms()) {
        auto *list = dynamic_cast<TAbstractBrowser *>(form);
        if (!list || !list->GetDataSet() || list->GetDataSet()->isEditing())
            continue;
        try {
            list->Refresh();
        } catch (const TGException &) {
            // Read again at its next refresh.
        }
    }
}

// Looks through the children of the area first, then through forms standing as windows of their
// own. Class and ID parameter both have to match, so one class can be open several times with
// different parameters.
TAbstractStatusSavingForm *TAbstractAppWindow::FindChildWindow(const QString &className,
                                                             const QString &idParameter) const
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (TAbstractStatusSavingForm *f = subWindowForm(sub); f && f->className() == className && f->GetIDParameter() == idParameter)
            return f;
    for (TAbstractStatusSavingForm *f : findChildren<TAbstractStatusSavingForm *>())
        if (f->isWindow() && f->className() == className && f->GetIDParameter() == idParameter)
            return f;
    return nullptr;
}

TAbstractStatusSavingForm *TAbstractAppWindow::ShowChildWindow(const QString &className, const QString &idParameter,
                                                              const TFormData &data)
{
    beginWaitCursor();
    // Ends the wait cursor on every way out, also when creating the form throws.
    struct End {
        ~End() { endWaitCursor(); }
    } end;
    // An open window is only brought forward; the data passed in is not handed to it.
    if (TAbstractStatusSavingForm *open = FindChildWindow(className, idParameter)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget()))
            m_mdiArea->setActiveSubWindow(sub);
        else
            open->raise(), open->activateWindow();
        return open;
    }
    // The settings go by class alone. Two windows of one class with different ID parameters share
    // this container.
    TGConfigurationContainer *settings = context(kChildren + u'\\' + className, true);
    TAbstractStatusSavingForm *form = TFormClassRegistry::create(className, this, settings, idParameter, data);
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(form);
    // Closing the child deletes its frame and the form within it, so pointers to either must not
    // be kept beyond that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Restored before show, so the child first appears in its stored state.
    form->restoreWindowState();
    sub->show();
    // Whole within the area, also when stored while the main window was larger.
    keepWholeInItsArea(sub);
    m_mdiArea->setActiveSubWindow(sub);
    return form;
}

// Deletes the non-modal children, the newest first, without sending them a close event. Children
// of other kinds stay.
void TAbstractAppWindow::FreeNonModalForms()
{
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (qobject_cast<TAbstractNonModalForm *>((*it)->widget())) {
            // The form is taken out of its frame before the deletion, so that it is deleted here
            // once and not again with the frame.
            QWidget *form = (*it)->widget();
            (*it)->setWidget(nullptr);
            delete form;
            delete *it;
        }
    }
    // Then the forms that stand as windows of their own, which the area does not list.
    for (TAbstractNonModalForm *f : findChildren<TAbstractNonModalForm *>(Qt::FindDirectChildrenOnly))
        if (f->isWindow())
            delete f;
    // The lists went without being the current child any more: what they
    // showed goes with them (another firm's lists show their own).
    if (!m_mdiArea->currentSubWindow()) {
        m_currentChild = nullptr;
        setListStatus(QString(), QString());
    }
    ActiveFormChange();
}

void TAbstractAppWindow::SaveOpenedChildWindows()
{
    TGConfigurationContainer *list = context(kOpened, true);
    if (!list)
        return;
    // The list is written anew each time, so children closed since the last save do not come back.
    list->currentClear();
    int n = 0;
    auto add = [&](TAbstractStatusSavingForm *f) {
        auto entry = TGConfigurationContainer::Create();
        entry->currentSetString(QStringLiteral("ClassName"), f->className(), true);
        entry->currentSetStringDefault(QStringLiteral("IDParameter"), f->GetIDParameter(), QString());
        // Names of four digits, 0000, 0001 and so on, keep the order of writing even where
        // elements are sorted by name.
        list->currentAddItem(QStringLiteral("%1").arg(n++, 4, 10, QLatin1Char('0')), std::move(entry));
    };
    for (TAbstractStatusSavingForm *f : childForms())
        if (qobject_cast<TAbstractNonModalForm *>(f))
            add(f);
    for (TAbstractNonModalForm *f : findChildren<TAbstractNonModalForm *>(Qt::FindDirectChildrenOnly))
        if (f->isWindow())
            add(f);
}

void TAbstractAppWindow::ReopenChildWindows()
{
    TGConfigurationContainer *children = context(kChildren, false);
    TGConfigurationContainer *list = context(kOpened, false);
    if (!children || !list)
        return;
    beginWaitCursor();
    // Saved from the topmost down, so opened from the end. With C above B above A the entries are
    // C, B, A; they open as A, B, C and C is on top again.
    for (int i = list->currentGetCountOfElements() - 1; i >= 0; --i) {
        const TGConfigurationContainer *entry = list->currentGetElement(i);
        if (!entry->isContainer())
            continue;
        const QString className = entry->currentGetStringDefault(QStringLiteral("ClassName"), QString());
        if (className.isEmpty())
            continue;
        const QString id = entry->currentGetStringDefault(QStringLiteral("IDParameter"), QString());
        // A child that cannot be opened reports its error, and the remaining ones are still tried.
        runGuarded([&] { ShowChildWindow(className, id, {}); });
    }
    endWaitCursor();
}

void TAbstractAppWindow::LoadWindowState()
{
    const TGConfigurationContainer *state = context(kMainWindowState, false);
    try {
        // Thrown to reach the handler below, so that a missing state centres the window just as a
        // failed reading does.
        if (!state)
            throw TGException(QString());
        QRect r(state->currentGetInteger(QStringLiteral("Left")), state->currentGetInteger(QStringLiteral("Top")),
                state->currentGetInteger(QStringLiteral("Width")), state->currentGetInteger(QStringLiteral("Height")));
        const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // On a screen 1920 wide a stored left edge of 2000 or of -8 becomes 0, while -3 is kept:
        // up to 5 pixels outside are allowed.
        if (r.left() > avail.width() || r.left() < -5)
            r.moveLeft(0);
        if (r.top() > avail.height() || r.top() < -5)
            r.moveTop(0);
        r.setWidth(std::max(r.width(), 100));
        r.setHeight(std::max(r.height(), 100));
        // Whole on the screen, also when stored on a larger one: no larger than
        // the screen, and brought in from its right and bottom edges.
        r.setSize(r.size().boundedTo(avail.size()));
        // The area is widened by the same 5 pixels at the left and top, so an edge accepted above
        // is not moved here.
        r = placedWithin(r, avail.adjusted(-5, -5, 0, 0));
        setGeometry(r);
        // Set after the geometry, so the window has its normal size to return to when it is no
        // longer maximized.
        if (state->currentGetBooleanDefault(QStringLiteral("Maximized"), false))
            setWindowState(windowState() | Qt::WindowMaximized);
        // Changing the check mark also shows or hides the status bar through the action's toggled
        // signal.
        m_statusBarAction->setChecked(state->currentGetBooleanDefault(QStringLiteral("StatusBarVisible"), true));
        m_hintAction->setChecked(state->currentGetBooleanDefault(QStringLiteral("ShowHint"), true));
    } catch (const TGException &) {
        centerWindow(this);
    }
}

void TAbstractAppWindow::SaveWindowState()
{
    TGConfigurationContainer *state = context(kMainWindowState, true);
    if (!state)
        return;
    // For a maximized or minimized window the normal geometry is stored, as its present one would
    // otherwise come back as the normal size. A minimized window is saved as not maximized.
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    state->currentSetBooleanDefault(QStringLiteral("Maximized"), isMaximized(), false);
    state->currentSetInteger(QStringLiteral("Left"), r.left(), true);
    state->currentSetInteger(QStringLiteral("Top"), r.top(), true);
    state->currentSetInteger(QStringLiteral("Width"), r.width(), true);
    state->currentSetInteger(QStringLiteral("Height"), r.height(), true);
    state->currentSetBooleanDefault(QStringLiteral("StatusBarVisible"), m_statusBarAction->isChecked(), true);
    state->currentSetBooleanDefault(QStringLiteral("ShowHint"), m_hintAction->isChecked(), true);
}

void TAbstractAppWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    // Set before the steps below, so that a further show event during them returns at once. A
    // window hidden and shown again keeps its children and place.
    m_shownOnce = true;
    UpdateMenuItems();
    ReopenChildWindows();
    LoadWindowState();
}

bool TAbstractAppWindow::CloseQuery()
{
    // The arguments are looked at first, so with the switch given no question appears at all.
    return closesWithoutQuestion(QCoreApplication::arguments()) || QuestMsg(gtr("Ukončit aplikaci?"), true);
}

// The new panel gets the next index for statusPanel: the hint is 0, the first one added here 1.
void TAbstractAppWindow::addStatusPanel(QLabel *panel, int stretch)
{
    m_panels << panel;
    statusBar()->addWidget(panel, stretch);
}

void TAbstractAppWindow::closeEvent(QCloseEvent *event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    // Tells the destructor that the state is already saved.
    m_closing = true;
    SaveWindowState();
    hide();
    // Has to come before FreeNonModalForms, after which there would be no children left to list.
    // The window is hidden by now, so they are not seen vanishing one by one.
    SaveOpenedChildWindows();
    FreeNonModalForms();
    event->accept();
}
