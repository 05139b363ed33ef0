/*
 * Runs a list window: one data set shown in a grid, with a tool bar, a quick search line, a status
 * line and menus. initializeForm takes or creates the data set, applies rights and stored
 * settings, chains its own handlers onto the data set's events and only then opens it; the
 * destructor undoes this. Rows are read beside the window thread while the window waits in short
 * steps. The record count is found after the first paint, and m_countPending tells that the stored
 * count does not hold yet. Posts and deletes come back through the chained events, which fire
 * script events and tell the main window which table was written. The filter, column and row
 * settings exist only when the user may read the table.
 */
#include "TAbstractBrowser.h"

#include <algorithm>

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "ImportedRowChecks.h"
#include "PublicVariables.h"
#include "DataSetEventChain.h"
#include "ScriptEventSources.h"
#include "StandardIcons.h"
#include "TAbstractAppWindow.h"
#include "TAbstractBrowserForm.h"
#include "TBrowserFilter.h"
#include "TBrowserReportServices.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDBGridColumnsEditorForm.h"
#include "TDBGridColumnsSettings.h"
#include "TDBGridRowSettingsManager.h"
#include "TDelayedWaitingWindow.h"
#include "TField.h"
#include "TGConfigurationContainer.h"
#include "TImportTextForm.h"
#include "TListFilterForm.h"
#include "TProgressObject.h"
#include "TRowFeed.h"
#include "TXMLRowset.h"
#include "ThenAlways.h"

#include <QApplication>
#include <QHeaderView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The hint has two parts divided by the first bar: "Zrušit záznam|Zrušit aktuální záznam ..."
// gives the tool tip "Zrušit záznam" and the rest, trimmed, as the status tip. A hint without a
// bar serves as both.
QAction *makeBrowserAction(QWidget *owner, const char *name, const char *caption, const char *hint,
                    const QList<QKeySequence> &shortcuts = {})
{
    auto *a = new QAction(gtr(caption), owner);
    a->setObjectName(QLatin1String(name));
    const QString h = gtr(hint);
    a->setToolTip(h.section(u'|', 0, 0));
    a->setStatusTip(h.contains(u'|') ? h.section(u'|', 1).trimmed() : h);
    a->setShortcuts(shortcuts);
    // The keys count only while the focus is in the widget the action was added to or in one of
    // its children. That is why addAction follows: an action that belongs to no widget would have
    // no place where its keys work.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
    return a;
}

// Needed where the text of a menu item is used as the name of a setting or report: a text such as
// "Mo&je" must be looked up as "Moje".
QString stripAccelerators(QString caption)
{
    caption.remove(u'&');
    return caption;
}

// Finds or creates the container under the path and then sets the current context of settings back
// to the empty path, so that the next call on settings does not start inside the one just opened.
// Without settings the answer is null, which the callers pass on or replace.
TGConfigurationContainer *subContainer(TGConfigurationContainer *settings, const QString &path, bool unsorted = false)
{
    if (!settings)
        return nullptr;
    TGConfigurationContainer *c = unsorted ? settings->setUnSortedContext(path, true) : settings->setContext(path, true);
    settings->setContext(QString(), false);
    return c;
}

} // namespace

// The actions come first because createLayout puts them on the tool bar and into the menus. The
// data set is not touched here; it is attached in initializeForm.
TAbstractBrowser::TAbstractBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                                   const TFormData &data)
    : TAbstractNonModalForm(owner, settings, idParameter, data)
{
    setWindowTitle(gtr("Obecný předek okna se seznamem"));
    // The lists' page, unless the list names its own.
    setProperty("helpContext", 2010);
    createActions();
    createLayout();
    // The main window's status bar shows the list of its current child.
    if (auto *app = qobject_cast<TAbstractAppWindow *>(this->owner()); app && app->mdiArea())
        connect(app->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *) {
            // The signal reaches each list connected to the area, so a list that is not the
            // current child has to keep still.
            if (isCurrentChild())
                UpdateStatusBar();
        });
}

// False also for a list whose owner is no main window or has no child area, so such a list never
// writes into a main window's status bar.
bool TAbstractBrowser::isCurrentChild() const
{
    auto *app = qobject_cast<TAbstractAppWindow *>(owner());
    const QMdiSubWindow *current = app && app->mdiArea() ? app->mdiArea()->currentSubWindow() : nullptr;
    return current && current->widget() == this;
}

// The order matters: the record form goes first, then the data set is closed and gets its handlers
// and statement back, then the grid state is stored while the settings objects still live. The
// exceptions of closing, reopening and storing are swallowed, since one that left a destructor
// would end the program.
TAbstractBrowser::~TAbstractBrowser()
{
    // Hiding the window as QWidget's destructor does moves the focus: by then
    // this is no list window any more.
    disconnect(m_quickSearchFocus);
    // The form was created over this list's data set, so it has to be gone before that data set is
    // closed and its statement changed.
    delete m_recordForm;
    m_recordForm = nullptr;
    if (m_dataSet) {
        try {
            // m_openedCounted is set only once openDataSet has returned in initializeForm, so a
            // list whose opening threw makes no closing call without an opening one to match it.
            if (m_hasReadRight && m_openedCounted)
                TBrowserServices::instance().closeDataSetWithLookups(*m_dataSet);
        } catch (const std::exception &) {
        }
        RemoveDateEntry(*m_dataSet);
        // The chained handlers hold this window's pointer. A data set that lives on would call
        // into a destroyed object if they stayed.
        unchainDataSetEvents();
        m_scriptEvents.reset();
        // A data set handed over by a caller may outlive the window, so it gets back the statement
        // noted in initializeForm, and is opened again if it was open then. It is closed before
        // the change because the rows of the old statement would not belong to the new one.
        if (m_isQuery && !m_initialSQL.isEmpty()) {
            try {
                if (m_wasActive && m_dataSet->active())
                    m_dataSet->close();
                m_dataSet->setSQLLines(m_initialSQL);
                if (m_wasActive && !m_dataSet->active())
                    withWaitCursor([this] { m_dataSet->open(); });
            } catch (const std::exception &) {
            }
        }
    }
    if (m_columnsSettings) {
        try {
            // Keeps the state the user left the grid in under the name of the setting in use. This
            // has to come before m_columnsSettings is reset below.
            m_columnsSettings->storeGridState(m_columnsSettings->getCurrentSettingName());
        } catch (const std::exception &) {
        }
    }
    // The grid holds a plain pointer to the row settings and, being a child widget, is destroyed
    // after this body has run. Without this line it would keep a pointer to an object already
    // freed.
    m_grid->setRowSettings(nullptr);
    m_filter.reset();
    m_columnsSettings.reset();
    m_rowSettings.reset();
    // The status bar is shared by the lists, so this list's texts are cleared only if it is the
    // one shown there.
    if (auto *app = qobject_cast<TAbstractAppWindow *>(owner()); app && app->showsListStatus() && isCurrentChild())
        app->setListStatus(QString(), QString());
}

// Rights are not known yet, so the actions start enabled here; applyRights narrows them once the
// data set is open.
void TAbstractBrowser::createActions()
{
    A_NewRecord = makeBrowserAction(this, "A_NewRecord", "&Nový záznam...",
                             "Nový záznam|Přidat nový záznam do seznamu v aktuálním okně (Alt+Ins,F4)",
                             {QKeySequence(Qt::ALT | Qt::Key_Insert), QKeySequence(Qt::Key_F4)});
    A_NewRecordFromCopy = makeBrowserAction(this, "A_NewRecordFromCopy", "Nový záznam z &kopie aktuálního...",
                                     "Nový záznam z kopie aktuálního|Přidat nový záznam jehož obsah se vytvoří z kopie "
                                     "aktuálního záznamu (Ctrl+K)",
                                     {QKeySequence(Qt::CTRL | Qt::Key_K)});
    A_EditRecord = makeBrowserAction(this, "A_EditRecord", "&Editace záznamu...",
                              "Editace záznamu|Editace aktuálního záznamu v aktuálním okně (Ctrl+Enter,F5)",
                              {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::Key_F5)});
    A_DeleteRecord = makeBrowserAction(this, "A_DeleteRecord", "&Zrušit záznam",
                                "Zrušit záznam|Zrušit aktuální záznam v aktuálním okně (Alt+Del,F8)",
                                {QKeySequence(Qt::ALT | Qt::Key_Delete), QKeySequence(Qt::Key_F8),
                                 QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    A_Refresh = makeBrowserAction(this, "A_Refresh", "&Obnovit obsah seznamu",
                           "Obnovit obsah seznamu|Obnovit obsah seznamu v aktuálním okně (Ctrl+O)",
                           {QKeySequence(Qt::CTRL | Qt::Key_O)});
    A_QuickSearch = makeBrowserAction(this, "A_QuickSearch", "Rychlé &vyhledávání",
                               "Rychlé vyhledávání|Rychlé vyhledávání podle aktuálně řazené položky (Ctrl+F, Ctrl+S)",
                               {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_S)});
    A_OrderSetting = makeBrowserAction(this, "A_OrderSetting", "Nastavení řazení...",
                                "Nastavení řazení|Nastavení způsobu řazení seznamu v akt. okně (Ctrl+R)",
                                {QKeySequence(Qt::CTRL | Qt::Key_R)});
    A_FilterSetting = makeBrowserAction(this, "A_FilterSetting", "Nastavení &filtrů...",
                                 "Nastavení filtru|Nastavení filtrů a volba aktuálního filtru pro seznam v akt. okně");
    A_ColumnsSetting = makeBrowserAction(this, "A_ColumnsSetting", "Nastavení vzh&ledu...",
                                  "Nastavení vzhledu|Nastavení vzhledu jednotlivých sloupců a řádků seznamu v aktuálním "
                                  "okně (Ctrl+L)",
                                  {QKeySequence(Qt::CTRL | Qt::Key_L)});
    A_Reports = makeBrowserAction(this, "A_Reports", "Nastavení a &tisk sestav...",
                           "Tiskové sestavy|Nastavení tiskových sestav pro akt. seznam a jejich tisk (Ctrl+T)",
                           {QKeySequence(Qt::CTRL | Qt::Key_T)});
    A_Exports = makeBrowserAction(this, "A_Exports", "Nastavení a generování exportů...",
                           "Exporty|Nastavení exportů pro akt. seznam a jejich generování (Ctrl+E)",
                           {QKeySequence(Qt::CTRL | Qt::Key_E)});
    const std::pair<QAction *, QStyle::StandardPixmap> icons[] = {
        {A_NewRecord, QStyle::SP_FileIcon},           {A_NewRecordFromCopy, QStyle::SP_FileLinkIcon},
        {A_EditRecord, QStyle::SP_FileDialogDetailedView}, {A_DeleteRecord, QStyle::SP_TrashIcon},
        {A_Refresh, QStyle::SP_BrowserReload},        {A_QuickSearch, QStyle::SP_FileDialogContentsView},
        {A_OrderSetting, QStyle::SP_ToolBarVerticalExtensionButton}, {A_FilterSetting, QStyle::SP_FileDialogListView},
        {A_ColumnsSetting, QStyle::SP_FileDialogInfoView},
    };
    for (const auto &[action, icon] : icons)
        action->setIcon(standardIconOnDemand(style(), icon));
    A_ExportToXMLFile = makeBrowserAction(this, "A_ExportToXMLFile", "Export do XML souboru", "Export do XML souboru");
    A_ImportFromXMLFile = makeBrowserAction(this, "A_ImportFromXMLFile", "Import z XML souboru", "Import z XML souboru");
    A_ImportFromCSVFile = makeBrowserAction(this, "A_ImportFromCSVFile", "Import z CSV souboru", "Import z CSV souboru");
    A_Reports->setIcon(standardIconOnDemand(style(), QStyle::SP_FileDialogStart));
    A_Exports->setIcon(standardIconOnDemand(style(), QStyle::SP_DialogSaveButton));

    // An exception must not leave a slot, as Qt does not support exceptions passing through its
    // event loop. So the handlers run in runGuarded, which shows the error.
    connect(A_NewRecord, &QAction::triggered, this, [this] { runGuarded([this] { NewRecord(); }); });
    connect(A_NewRecordFromCopy, &QAction::triggered, this, [this] { runGuarded([this] { NewRecordFromCopy(); }); });
    connect(A_EditRecord, &QAction::triggered, this, [this] { runGuarded([this] { EditRecord(); }); });
    connect(A_DeleteRecord, &QAction::triggered, this, [this] { runGuarded([this] { DeleteRecord(); }); });
    connect(A_Refresh, &QAction::triggered, this, [this] { runGuarded([this] { Refresh(); }); });
    connect(A_QuickSearch, &QAction::triggered, this, [this] { runGuarded([this] { StartQuickSearch(); }); });
    connect(A_OrderSetting, &QAction::triggered, this, [this] { runGuarded([this] { ShowOrderEditor(); }); });
    connect(A_FilterSetting, &QAction::triggered, this, [this] { runGuarded([this] { ShowFilterList(); }); });
    connect(A_ColumnsSetting, &QAction::triggered, this, [this] { runGuarded([this] { ShowColumnsSettingsEditor(); }); });
    connect(A_Reports, &QAction::triggered, this, [this] { runGuarded([this] { ShowReports(); }); });
    connect(A_Exports, &QAction::triggered, this, [this] { runGuarded([this] { ShowExports(); }); });
    connect(A_ExportToXMLFile, &QAction::triggered, this, [this] { runGuarded([this] { ExportToXMLFile(); }); });
    connect(A_ImportFromXMLFile, &QAction::triggered, this, [this] { runGuarded([this] { ImportFromXMLFile(); }); });
    connect(A_ImportFromCSVFile, &QAction::triggered, this, [this] { runGuarded([this] { ImportFromCSVFile(); }); });
}

// With a menu the button is split: a click runs the action itself and the arrow opens the menu.
// For the order button the click opens the editor, while the arrow offers the entries of
// m_orderMenu.
void TAbstractBrowser::addToolButton(QAction *action, QMenu *menu)
{
    if (!menu) {
        toolBar()->addAction(action);
        return;
    }
    auto *button = new QToolButton(toolBar());
    button->setDefaultAction(action);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    toolBar()->addWidget(button);
}

// Builds the widgets without any data. The order, filter, columns and reports menus stay empty
// until initializeForm fills them, as their entries come from the settings and the report
// subsystem.
void TAbstractBrowser::createLayout()
{
    m_orderMenu = new QMenu(this);
    m_orderMenu->setObjectName(QStringLiteral("PopupMenuOrderSetting"));
    m_filterMenu = new QMenu(this);
    m_filterMenu->setObjectName(QStringLiteral("PopupMenuFilterSetting"));
    m_columnsMenu = new QMenu(this);
    m_columnsMenu->setObjectName(QStringLiteral("PopupMenuColumnsSetting"));
    // Connected to the menu and not to its items: the signal brings the chosen item along, so the
    // Build methods can clear and refill a menu without connecting anything anew.
    connect(m_orderMenu, &QMenu::triggered, this, [this](QAction *a) { runGuarded([&] { OrderMenuItemClick(a); }); });
    connect(m_filterMenu, &QMenu::triggered, this, [this](QAction *a) { runGuarded([&] { FilterMenuItemClick(a); }); });
    connect(m_columnsMenu, &QMenu::triggered, this,
            [this](QAction *a) { runGuarded([&] { ColumnsSettingsMenuClick(a); }); });
    m_reportsMenu = new QMenu(this);
    m_reportsMenu->setObjectName(QStringLiteral("PopupMenuReports"));
    connect(m_reportsMenu, &QMenu::triggered, this, [this](QAction *a) { runGuarded([&] { RunReportMenuItem(a); }); });

    addToolButton(A_NewRecord);
    addToolButton(A_NewRecordFromCopy);
    addToolButton(A_EditRecord);
    addToolButton(A_DeleteRecord);
    toolBar()->addSeparator();
    addToolButton(A_Refresh);
    addToolButton(A_QuickSearch);
    toolBar()->addSeparator();
    addToolButton(A_OrderSetting, m_orderMenu);
    addToolButton(A_FilterSetting, m_filterMenu);
    addToolButton(A_ColumnsSetting, m_columnsMenu);
    toolBar()->addSeparator();
    addToolButton(A_Reports, m_reportsMenu);
    addToolButton(A_Exports);
    auto *labels = new QWidget(toolBar());
    labels->setObjectName(QStringLiteral("PanelLabels"));
    // The two lines share the tool bar's fixed height: a smaller font where
    // the usual one would cut the accents of the upper line.
    const QMargins barMargins = toolBar()->layout()->contentsMargins();
    const int room = toolBar()->maximumHeight() - barMargins.top() - barMargins.bottom();
    // A line is as high as a capital with its accent ("Ř") reaches: the
    // glyph's own box, without laying out a text for it.
    auto lineHeight = [](const QFont &font) {
        const QFontMetrics metrics(font);
        // top() lies above the base line and is therefore negative: with a descent of 4 and a top
        // of -14 the line needs 4 + 14 + 1 = 19 pixels, taken when the font's own height is less.
        return qMax(metrics.height(), metrics.descent() - metrics.boundingRect(QChar(u'Ř')).top() + 1);
    };
    QFont panelFont = labels->font();
    // Shrinks in steps of half a point. With 30 pixels of room and a line of 17, two lines need
    // 34, so the font shrinks until a line takes 15 or less. It stops at 6 points even if the
    // lines still do not fit. A font set in pixels reports -1 points and is left as it is.
    while (panelFont.pointSizeF() > 6 && 2 * lineHeight(panelFont) > room)
        panelFont.setPointSizeF(panelFont.pointSizeF() - 0.5);
    labels->setFont(panelFont);
    auto *labelsLayout = new QGridLayout(labels);
    labelsLayout->setContentsMargins(6, 0, 6, 0);
    labelsLayout->setVerticalSpacing(0);
    labelsLayout->addWidget(new QLabel(gtr("Řazení:"), labels), 0, 0);
    labelsLayout->addWidget(new QLabel(gtr("Filtr:"), labels), 1, 0);
    m_labelOrder = new QLabel(labels);
    m_labelOrder->setObjectName(QStringLiteral("LabelOrderSetting"));
    m_labelFilter = new QLabel(labels);
    m_labelFilter->setObjectName(QStringLiteral("LabelFilterSetting"));
    QFont bold = m_labelOrder->font();
    bold.setBold(true);
    m_labelOrder->setFont(bold);
    m_labelFilter->setFont(bold);
    labelsLayout->addWidget(m_labelOrder, 0, 1);
    labelsLayout->addWidget(m_labelFilter, 1, 1);
    // Runs after the bold font is set, so each label is measured with its own font. Aligned to the
    // bottom, a label has its spare height above the text, where the accents are.
    for (QLabel *label : labels->findChildren<QLabel *>()) {
        label->setMinimumHeight(lineHeight(label->font()));
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    }
    toolBar()->addWidget(labels);

    m_grid = new TDBGrid(this);
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("PopupMenuDBGrid"));
    m_gridMenu->addActions({A_NewRecord, A_NewRecordFromCopy, A_EditRecord});
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(A_DeleteRecord);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(A_Refresh);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_gridMenu->popup(m_grid->viewport()->mapToGlobal(p)); });
    // A single click only remembers the column; the sorting waits for the double click, which then
    // forgets it again.
    connect(m_grid, &TDBGrid::titleClicked, this, [this](TExtendedColumn *c) { m_titleClickColumn = c; });
    connect(m_grid, &TDBGrid::titleDoubleClicked, this, [this](TExtendedColumn *c) {
        if (c)
            runGuarded([&] { OrderByColumn(c); });
        m_titleClickColumn = nullptr;
    });
    // Goes through the action, so a double click runs the same guarded handler as the menu and the
    // keys.
    connect(m_grid, &TDBGrid::rowDoubleClicked, this, [this] { A_EditRecord->trigger(); });

    m_quickSearchPanel = new QWidget(this);
    m_quickSearchPanel->setObjectName(QStringLiteral("QuickSearchPanel"));
    auto *quickLayout = new QHBoxLayout(m_quickSearchPanel);
    quickLayout->setContentsMargins(4, 2, 4, 2);
    m_quickSearchEdit = new QLineEdit(m_quickSearchPanel);
    m_quickSearchEdit->setObjectName(QStringLiteral("QuickSearchEdit"));
    // Its text stays readable however narrow the window.
    m_quickSearchEdit->setMinimumWidth(m_quickSearchEdit->fontMetrics().averageCharWidth() * 12);
    quickLayout->addWidget(m_quickSearchEdit, 1);
    m_quickSearchPanel->hide();
    m_quickSearchTimer = new QTimer(this);
    m_quickSearchTimer->setObjectName(QStringLiteral("QuickSearchTimer"));
    // Each start begins the 800 ms anew, so the search runs once after the typing pauses: with "a"
    // at 0 ms and "b" at 300 ms it runs at 1100 ms. textEdited comes from the user's typing, not
    // from clear(), so opening the empty line starts no search.
    m_quickSearchTimer->setSingleShot(true);
    m_quickSearchTimer->setInterval(800);
    connect(m_quickSearchTimer, &QTimer::timeout, this,
            [this] { runGuarded([this] { withWaitCursor([this] { ExecuteQuickSearch(); }); }); });
    connect(m_quickSearchEdit, &QLineEdit::textEdited, m_quickSearchTimer, qOverload<>(&QTimer::start));
    m_quickSearchEdit->installEventFilter(this);
    // Hides the line when the focus moves from it to another widget of this list. When the focus
    // goes to another window, or nowhere because another program came to the front, the line stays
    // with its text. The connection is kept so that the destructor can cut it before the widgets
    // go.
    m_quickSearchFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (old && m_quickSearchPanel->isAncestorOf(old) && now && !m_quickSearchPanel->isAncestorOf(now)
            && isAncestorOf(now))
            runGuarded([this] { HideQuickSearch(); });
    });

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusState = new QLabel(m_statusBar);
    m_statusCount = new QLabel(m_statusBar);
    m_statusBar->addWidget(m_statusState, 1);
    m_statusBar->addWidget(m_statusCount, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bar may have been given another parent, the main window's control bar. Adding it to
    // this layout would take it away from there.
    if (toolBar()->parentWidget() == this)
        layout->addWidget(toolBar());
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_quickSearchPanel);
    layout->addWidget(m_statusBar);

    // The tool bar, the grid's menu and this menu hold the same action objects, so enabling or
    // hiding an action in applyRights takes effect in each of them at once.
    m_windowMenu = new QMenu(gtr("&Aktuální okno"), this);
    m_windowMenu->setToolTip(gtr("Práce se seznamem v aktuálním okně"));
    m_windowMenu->addActions({A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord});
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(A_Refresh);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(A_QuickSearch);
    m_windowMenu->addSeparator();
    m_windowMenu->addActions({A_OrderSetting, A_FilterSetting, A_ColumnsSetting});
    m_windowMenu->addSeparator();
    m_windowMenu->addActions({A_Reports, A_Exports});
    m_windowMenu->addSeparator();
    m_windowMenu->addActions({A_ExportToXMLFile, A_ImportFromXMLFile, A_ImportFromCSVFile});
    resize(640, 400);
}

// For a detail query the master is the data set it depends on; otherwise the list's own data set
// plays that part.
TDataSet *TAbstractBrowser::GetMasterDataSet() const
{
    return IsDetailQuery() ? m_dataSet->masterDataSet() : m_dataSet.data();
}

// Must run before initializeForm sets the origin and titles of the fields, since those steps walk
// the fields. It ends with the data set closed and its statement as before, whether the fields
// came from the preparation or from the reading without rows.
void TAbstractBrowser::ensureFields()
{
    // A query that was never opened has no fields yet: they come from the
    // statement prepared, not run (its rows are read once, when the list opens
    // with its order and filter), or where the driver cannot tell them so,
    // from the statement without rows.
    if (!m_isQuery || m_dataSet->fieldCount() > 0 || m_dataSet->active())
        return;
    if (m_dataSet->describeFields())
        return;
    // Kept because the statement is changed for a moment below and has to come back line for line.
    const QStringList lines = m_dataSet->sqlLines();
    // A statement holding user SQL keeps its guard, also without rows.
    const std::shared_ptr<const TUserSQLGuard> guard = m_dataSet->userSQLGuard();
    const auto restore = [&] {
        m_dataSet->setSQLLines(lines);
        m_dataSet->setUserSQLGuard(guard);
    };
    QStringList empty = lines;
    // The condition is true for no row, so the database answers with the columns alone: the fields
    // are learned without the cost of reading the list.
    addSQLWhereCondition(empty, QStringLiteral("0=1"), getDBPlatformOfDataSet(*m_dataSet));
    m_dataSet->setSQLLines(empty);
    m_dataSet->setUserSQLGuard(guard);
    try {
        m_dataSet->open();
        m_dataSet->close();
    } catch (...) {
        // Also on a failure the true statement has to return. If the changed one stayed, each
        // later opening would show an empty list.
        restore();
        throw;
    }
    restore();
}

// The order of the steps carries the result: fields before columns, columns before rights and
// settings, order and filter before the opening, so that the rows are read once with the final
// statement. When a step throws, m_chained, m_hasReadRight and m_openedCounted tell the destructor
// how far it got.
void TAbstractBrowser::initializeForm()
{
    withWaitCursor([this] {
        InitBrowser();
        if (auto *app = qobject_cast<TAbstractAppWindow *>(owner()); app && app->showsListStatus())
            m_statusBar->hide();
        m_labelOrder->clear();
        m_labelFilter->clear();
        m_quickSearchTimer->stop();

        m_dataSet = formData().dataSet ? formData().dataSet : GetDefaultDataSet();
        if (!m_dataSet)
            throw TGException(QStringLiteral("Ve třídě browseru \"%1\" není přiřazen DataSource.DataSet!").arg(className()));
        // Decides much of what follows: only a query has a statement that can be changed, put
        // back, replaced by fallbackSQL or counted by a statement of its own.
        m_isQuery = m_dataSet->commandType() == TDataSet::TCommandType::Text;
        connect(m_dataSet, &TDataSet::unreadableValue, this, &TAbstractBrowser::noteUnreadableValue,
                Qt::UniqueConnection);
        // Binding to a master works through the statement, so a data set that is no query is
        // refused here before anything is bound.
        if (formData().masterDataSet) {
            if (!m_isQuery)
                throw TGException(QStringLiteral("Ve třídě MDI browseru \"%1\" je potřeba aby detailní dataSet byl "
                                                 "třídou TADOQuery!").arg(className()));
            m_dataSet->setMasterDataSet(formData().masterDataSet);
        }
        // Noted before anything below closes the data set or changes its statement, because the
        // destructor returns it to this state.
        m_wasActive = m_dataSet->active();
        if (m_isQuery) {
            m_initialSQL = m_dataSet->sqlLines();
            ensureFields();
            setQueryFieldsOrigin(*m_dataSet, true);
            if (const TDBStructure *s = TBrowserServices::instance().structure())
                for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
                    TField *f = m_dataSet->field(i);
                    // A label equal to the field name means that nobody gave the field a title.
                    // Only then is the title taken from the database structure: a field NAME shown
                    // as "NAME" gets one, a field already labelled "Název" keeps its own. An empty
                    // title changes nothing.
                    if (f->displayLabel() == f->fieldName() && !f->baseTableName().isEmpty()) {
                        const QString title = s->getFieldTitleOfField(f);
                        if (!title.isEmpty())
                            f->setDisplayLabel(title);
                    }
                }
        }
        checkFieldsOrigin(*m_dataSet);
        // A data set handed over open is closed here, as its order and filter are still to be set;
        // openDataSet below reads it again with both.
        if (m_dataSet->active())
            m_dataSet->close();
        m_grid->setDataSet(m_dataSet);
        m_grid->gridLayout().ownerClassName = className();
        InstallDateEntry(*m_dataSet);
        PrepareGridColumns();
        // Has to follow PrepareGridColumns, because it removes columns from those just built; a
        // later rebuild would bring the forbidden ones back.
        m_hasReadRight = CheckReadRight();
        if (m_hasReadRight) {
            // Without the read right none of the settings objects is made and the pointers stay
            // empty, which is why the menu handlers test them first.
            m_filter = std::make_unique<TBrowserFilter>(QStringLiteral("SYS_FLT"), 0, GetSettingsIdentifier(40),
                                                        m_dataSet, subContainer(settingsContainer(),
                                                                                QStringLiteral("FilterSettings")));
            // Stays empty for a list that does not use primary key columns; the column settings
            // then get no keys.
            QStringList keys;
            if (UsesPrimaryKeyColumns())
                keys = TBrowserServices::instance().primaryKeyFields(getDataSetTableName(*m_dataSet));
            m_grid->setGridReadOnly(false);
            m_columnsSettings = std::make_unique<TDBGridColumnsSettings>(
                subContainer(settingsContainer(), QStringLiteral("ColumnsSettings")), &m_grid->gridLayout(), &keys,
                IsGridReadOnly());
            m_columnsSettings->setColorToRGB([](TColor c) { return colorToRGBValue(c); });
            m_columnsSettings->setWarning([](const QString &text) { WarnInfoMsg(text); });
            m_rowSettings = std::make_unique<TDBGridRowSettingsManager>(
                subContainer(settingsContainer(), QStringLiteral("RowSettings"), true), m_dataSet);
            m_rowSettings->setValueTest(
                [](const TField &f, const QString &item) { return TBrowserServices::instance().isFieldValueInRestriction(f, item); });
            m_rowSettings->setForeignListQuestion([](const QString &text) { return WarnQuestMsg(text, false); });
            // The rules are loaded first, the evaluators are made from them, and only then does
            // the grid get the object, so it never paints with rules that are not ready.
            LoadRowSettings();
            m_rowSettings->prepareEvaluators();
            m_grid->setRowSettings(m_rowSettings.get());
            // The column layout is restored before the order and the filter are activated, and the
            // whole block comes before the opening, when a change of the statement costs no second
            // reading.
            BuildColumnsSettingsMenu();
            UpdateColumnsSettingsMenu();
            BuildOrderMenu();
            ActivateOrder();
            BuildFilterMenu();
            ActivateFilter();
            BuildReportsMenu();
        }
        m_scriptEvents = TBrowserServices::instance().createScriptEvents(
            className(), {QStringLiteral("BEFORE_POST"), QStringLiteral("AFTER_POST"), QStringLiteral("BEFORE_DELETE"),
                          QStringLiteral("AFTER_DELETE")});
        setEventSourceCaption(className(), windowTitle());
        // Done before the opening, so that whatever events the opening raises already reach the
        // list's handlers.
        chainDataSetEvents();
        // Thrown before openDataSet, so no row is read for a user without the right.
        // m_openedCounted is still false, and the destructor does not close what was not opened.
        if (!m_hasReadRight)
            throw TGException(QStringLiteral("Na prohlížení záznamů v tabulce: \"%1\" nemáte právo!")
                                  .arg(TBrowserServices::instance().tableTitle(getDataSetTableName(*m_dataSet))));
        openDataSet();
        m_openedCounted = true;
        m_grid->applyLayout();
        // Called after the opening, since a count needs an active data set; the status bar shows
        // no number until it comes.
        ScheduleRecordCount();
        UpdateStatusBar();
        applyRights();
        // Connected last, so the state changes of the opening itself do not run
        // DataSourceStateChange on a list still being set up.
        m_stateLink = connect(m_dataSet, &TDataSet::stateChanged, this, &TAbstractBrowser::DataSourceStateChange);
    });
}

// Gets what it needs as parameters and touches no window, so that RefreshBeside and reopenBeside
// can call it on the data set that reads for them. A query is counted by a statement, a table asks
// the data set itself.
static int recordCountOf(TDataSet &dataSet, bool isQuery)
{
    return isQuery ? getRecordCountFromQuery(dataSet) : dataSet.recordCount();
}

// If the statement with the order and filter cannot be opened, a query is tried once more with
// fallbackSQL, so that a setting that no longer fits does not keep the list shut. A table has no
// statement to replace and passes the error on, as does a second failure.
void TAbstractBrowser::openDataSet()
{
    const auto open = [this](TDataSet &dataSet) { openBeside(dataSet); };
    try {
        TBrowserServices::instance().openDataSetWithLookups(*m_dataSet, open);
    } catch (const TGException &) {
        if (!m_isQuery)
            throw;
        // The list's own statement (under the row restriction as every one).
        m_dataSet->setSQLLines(fallbackSQL());
        TBrowserServices::instance().openDataSetWithLookups(*m_dataSet, open);
    }
}

// Makes a call that returns when the reading is over out of a reading that runs beside. The
// callback writes into locals, which holds because the wait ends only when it has been called or
// the read is gone. A dropped read is no error: the method returns without an exception.
void TAbstractBrowser::openBeside(TDataSet &dataSet)
{
    bool settled = false;
    QString error;
    dataSet.openBeside({}, [&](const QString &readError, const QVariant &) {
        settled = true;
        error = readError;
    });
    if (waitForReadBeside(settled) && !error.isEmpty())
        throw EDatabaseError(error);
}

// Takes the flag by reference because the callback changes it while the loop runs; a copy would
// never become true. True means the callback came, with rows or with an error. False means the
// read was dropped, by the user through the waiting window or by something else, and there is no
// result to judge.
bool TAbstractBrowser::waitForReadBeside(const bool &settled)
{
    TDelayedWaitingWindow waiting(gtr("Načítají se záznamy seznamu ..."), 500, true);
    // Until the rows are there or the read is gone (dropped by a close or
    // another read meanwhile, whose end is told elsewhere).
    while (!settled && m_dataSet->refreshingBeside()) {
        if (waiting.pulse()) {
            m_dataSet->dropReadBeside();
            return false;
        }
        // Woken by the rows at once: a sleep here held back every list's
        // first screen by up to its length, and once more after the rows came.
        if (!settled)
            m_dataSet->awaitReadBeside(5);
    }
    return settled;
}

// Starts from the statement noted in initializeForm, so what the order and filter settings added
// later is left out. The quick filter's condition is not part of it and is added again.
QStringList TAbstractBrowser::fallbackSQL() const
{
    QStringList lines = m_initialSQL;
    addSQLWhereCondition(lines, GetQuickFilterCondition(),
                         getDBPlatformOfDataSet(*m_dataSet));
    return lines;
}

// The record actions are only ever narrowed: the new state is the present one and the right
// together. An action that a list had already disabled stays so even with the right, as false &&
// true is false. Calling this again therefore does not bring an action back.
void TAbstractBrowser::applyRights()
{
    const bool xml = TBrowserServices::instance().customRight(QStringLiteral("Export_import_data_in_list_from_to_xml_file"));
    A_ExportToXMLFile->setVisible(xml && OffersFileTransfers());
    A_ImportFromXMLFile->setVisible(xml && OffersFileTransfers());
    A_ImportFromCSVFile->setVisible(OffersFileTransfers());
    // Reports and exports need the report subsystem the program installs.
    A_Reports->setEnabled(TBrowserReportServices::instance() != nullptr);
    A_Exports->setEnabled(TBrowserReportServices::instance() != nullptr);
    const QString table = getDataSetTableName(*m_dataSet);
    const bool insert = TBrowserServices::instance().tableInsertRight(table);
    A_NewRecord->setEnabled(A_NewRecord->isEnabled() && insert);
    A_NewRecordFromCopy->setEnabled(A_NewRecordFromCopy->isEnabled() && insert);
    A_DeleteRecord->setEnabled(A_DeleteRecord->isEnabled() && TBrowserServices::instance().tableDeleteRight(table));
    // Mode 0 creates the record form together with the list. In other modes it is created at first
    // use, and in mode 2 it is deleted after each use.
    if (GetRecordFormMode() == 0 && !GetRecordFormClass().isEmpty())
        obtainRecordForm();
    // Without a record form new rows are typed into the grid, so they need a grid that can be
    // edited. Editing through a form has nothing to open and is switched off.
    if (GetRecordFormClass().isEmpty()) {
        const bool editable = !IsGridReadOnly();
        A_NewRecord->setEnabled(A_NewRecord->isEnabled() && editable);
        A_NewRecordFromCopy->setEnabled(A_NewRecordFromCopy->isEnabled() && editable);
        A_EditRecord->setEnabled(false);
    }
    // A data set that cannot be changed cannot lose a row either. New records stay possible when
    // the form gets this data set only as its master, for then it does not write through it.
    if (!m_dataSet->canModify()) {
        A_DeleteRecord->setEnabled(false);
        if (!RecordFormUsesDataSource()) {
            A_NewRecord->setEnabled(false);
            A_NewRecordFromCopy->setEnabled(false);
        }
    }
}

// Each call hangs the list's handler onto an event and returns the handler that was there, which
// is kept for unchainDataSetEvents. An event added here needs its counterpart there, otherwise a
// handler with this window's pointer would stay behind.
void TAbstractBrowser::chainDataSetEvents()
{
    TDataSet &ds = *m_dataSet;
    m_savedBeforeScroll = chainBefore(ds.beforeScroll, [this](TDataSet &) { DataSetBeforeScroll(); });
    m_savedAfterScroll = chainAfter(ds.afterScroll, [this](TDataSet &) { DataSetAfterScroll(); });
    m_savedBeforePost = chainBefore(ds.beforePost, [this](TDataSet &) { DataSetBeforePost(); });
    m_savedAfterPost = chainAfter(ds.afterPost, [this](TDataSet &) { DataSetAfterPost(); });
    m_savedNewRecord = chainAfter(ds.onNewRecord, [this](TDataSet &) { DataSetNewRecord(); });
    m_savedBeforeDelete = chainBefore(ds.beforeDelete, [this](TDataSet &) { DataSetBeforeDelete(); });
    m_savedAfterDelete = chainAfter(ds.afterDelete, [this](TDataSet &) { DataSetAfterDelete(); });
    // Every insert needs the insert right, whoever starts it.
    m_savedBeforeInsert = chainBefore(ds.beforeInsert, [this](TDataSet &d) {
        const QString table = getDataSetTableName(d);
        if (!TBrowserServices::instance().tableInsertRight(table))
            throw TGException(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%1\" nemáte právo!")
                                  .arg(TBrowserServices::instance().tableTitle(table)));
    });
    m_chained = true;
}

// Puts back the handlers as they were found. m_chained guards against doing so without a chaining
// before it, which would overwrite the handlers with empty ones. A handler that someone else
// chained later would be lost here, so it has to be taken off before the list goes.
void TAbstractBrowser::unchainDataSetEvents()
{
    if (!m_chained || !m_dataSet)
        return;
    TDataSet &ds = *m_dataSet;
    ds.beforeScroll = m_savedBeforeScroll;
    ds.afterScroll = m_savedAfterScroll;
    ds.beforePost = m_savedBeforePost;
    ds.afterPost = m_savedAfterPost;
    ds.onNewRecord = m_savedNewRecord;
    ds.beforeDelete = m_savedBeforeDelete;
    ds.afterDelete = m_savedAfterDelete;
    ds.beforeInsert = m_savedBeforeInsert;
    m_chained = false;
}

void TAbstractBrowser::PrepareGridColumns()
{
    m_grid->rebuildColumns();
}

// Answers false when the table may not be read at all. Otherwise it removes the columns of fields
// the user may not read and makes those he may not edit read-only. Columns without a field have no
// right to ask for and stay.
bool TAbstractBrowser::CheckReadRight()
{
    const QString table = getDataSetTableName(*m_dataSet);
    if (!TBrowserServices::instance().tableReadRight(table))
        return false;
    TColumnCollection &columns = m_grid->gridLayout().columns;
    // Runs from the end because an erase shifts the columns behind it: removing index 1 of three
    // moves index 2 to 1, and that one has been checked already. The test compares before it
    // decrements, so the body sees 2, 1, 0 and an empty collection is not entered.
    for (size_t i = columns.size(); i-- > 0;) {
        TExtendedColumn &c = *columns[i];
        if (!c.field)
            continue;
        if (!TBrowserServices::instance().fieldReadRight(*c.field))
            columns.erase(columns.begin() + long(i));
        else if (!TBrowserServices::instance().fieldEditRight(*c.field))
            c.readOnly = true;
    }
    return true;
}

// Three sources in turn, each asked only while there are no rules: the user's own, those shared
// through the database, and the defaults. A failure in reading the shared ones is dropped, so the
// list still opens, with the default rules.
void TAbstractBrowser::LoadRowSettings()
{
    if (m_rowSettings->getRuleCount() == 0 && TBrowserServices::instance().connection()) {
        try {
            TGConfigurationContainer shared;
            // Most lists have no rules of their own for every user: not a failure.
            if (TryLoadPublicContextBlobContainer(TBrowserServices::instance().connection(),
                                                  TBrowserServices::instance().applicationID(), GetReportsClassName(),
                                                  QStringLiteral("BrowserRowColors"), shared))
                m_rowSettings->loadRules(shared);
        } catch (const std::exception &) {
        }
    }
    if (m_rowSettings->getRuleCount() == 0)
        m_rowSettings->setRules(TDBGridRowSettingsManager::defaultRules());
}

// The key under which reports, exports and the shared row rules of this list are found, the same
// identifier the filter gets. A list that changes it no longer finds what was stored under the old
// one.
QString TAbstractBrowser::GetReportsClassName() const
{
    return GetSettingsIdentifier(40);
}

void TAbstractBrowser::FillReportVariables(TGConfigurationContainer &variables)
{
    variables.currentSetDateTime(QStringLiteral("CURR_DATE"), Date(), true);
    variables.currentSetDateTime(QStringLiteral("CURR_DATETIME"), Now(), true);
    variables.currentSetString(QStringLiteral("CURR_USER"), TBrowserServices::instance().userName(), true);
    variables.currentSetString(QStringLiteral("CURR_USER_FIRST_NAME"), TBrowserServices::instance().userFirstName(), true);
    variables.currentSetString(QStringLiteral("CURR_USER_LAST_NAME"), TBrowserServices::instance().userLastName(), true);
}

// --- filter and column menus ---

void TAbstractBrowser::ShowFilterList()
{
    if (!m_filter)
        return;
    TGConfigurationContainer parameters;
    FillFilterParameters(parameters);
    TListFilterForm::showFilterList(this, *m_filter, parameters);
    // The dialog may have added, renamed or removed filters, so the menu is built anew and the
    // filter now chosen is activated.
    BuildFilterMenu();
    ActivateFilter();
}

// Without a filter object or without names the menu stays empty, also without the entry for no
// filter, as there would be nothing to switch off.
void TAbstractBrowser::BuildFilterMenu()
{
    withWaitCursor([this] {
        m_filterMenu->clear();
        if (!m_filter)
            return;
        QStringList names;
        m_filter->GetFilterNames(names);
        if (names.isEmpty())
            return;
        QAction *none = m_filterMenu->addAction(gtr("< Nefiltrovat >"));
        none->setCheckable(true);
        // Marks the entry by a property and not by its text, which is translated and could also be
        // the name of a filter.
        none->setProperty("kvorixNoFilter", true);
        for (const QString &name : names)
            m_filterMenu->addAction(name)->setCheckable(true);
    });
}

void TAbstractBrowser::FilterMenuItemClick(QAction *item)
{
    if (!m_filter)
        return;
    m_filter->SetActualFilterName(item->property("kvorixNoFilter").toBool() ? QString()
                                                                              : stripAccelerators(item->text()));
    ActivateFilter();
}

void TAbstractBrowser::ShowColumnsSettingsEditor()
{
    // Whatever the user chose, the menu and the rules follow the settings.
    try {
        TDBGridColumnsEditorForm::execute(this);
    } catch (...) {
        reloadAfterAppearanceEditor();
        throw;
    }
    reloadAfterAppearanceEditor();
}

// Called after a normal end of the editor as well as after an exception. The rules are read back
// from the user's container, LoadRowSettings steps in if none are left, and the evaluators are
// made again before the repaint, since they belong to the old rules.
void TAbstractBrowser::reloadAfterAppearanceEditor()
{
    BuildColumnsSettingsMenu();
    // Called for what it leaves in m_orderColumnName; its answer is not used here.
    GetOrderColumnName();
    if (m_rowSettings) {
        if (TGConfigurationContainer *own = m_rowSettings->container())
            m_rowSettings->loadRules(*own);
        LoadRowSettings();
        m_rowSettings->prepareEvaluators();
        m_grid->viewport()->update();
    }
}

// The menu is never without an entry once there are column settings: where no setting exists, a
// default one is created and the names are read again, so that the new one appears too.
void TAbstractBrowser::BuildColumnsSettingsMenu()
{
    withWaitCursor([this] {
        m_columnsMenu->clear();
        if (!m_columnsSettings)
            return;
        QStringList names;
        m_columnsSettings->getSettingNames(names);
        if (names.isEmpty()) {
            m_columnsSettings->createSetting(gtr("Implicitní nastavení"));
            m_columnsSettings->getSettingNames(names);
        }
        const QString current = m_columnsSettings->getCurrentSettingName();
        for (const QString &name : names) {
            QAction *a = m_columnsMenu->addAction(name);
            a->setCheckable(true);
            a->setChecked(name == current);
        }
    });
}

void TAbstractBrowser::ColumnsSettingsMenuClick(QAction *item)
{
    if (!m_columnsSettings)
        return;
    // Stores the grid under the setting being left, before the current name changes; afterwards
    // the same call would write the old layout under the new name. It has its own guard, so a
    // failed storing does not keep the user from switching.
    runGuarded([this] { m_columnsSettings->storeGridState(m_columnsSettings->getCurrentSettingName()); });
    m_columnsSettings->setCurrentSetting(stripAccelerators(item->text()));
    UpdateColumnsSettingsMenu();
}

void TAbstractBrowser::UpdateColumnsSettingsMenu()
{
    if (!m_columnsSettings)
        return;
    runGuarded([this] {
        m_columnsSettings->restoreGridState(m_columnsSettings->getCurrentSettingName(), true);
        m_grid->applyLayout();
        const QString current = m_columnsSettings->getCurrentSettingName();
        // The marks are set on each item anew, because a click on a checkable item turns its mark
        // over by itself: choosing the current setting once more would otherwise leave it without
        // a mark.
        for (QAction *a : m_columnsMenu->actions())
            a->setChecked(stripAccelerators(a->text()) == current);
        GetOrderColumnName();
    });
    // Forgotten so that no pointer to a column from before the restored layout is kept.
    m_titleClickColumn = nullptr;
}

// --- order title, count and status ---

void TAbstractBrowser::UpdateOrderColumnTitle(const QString &fieldName)
{
    // The order may name the field as the database knows it and not as the data set does, so a
    // miss by name is followed by a search by origin. When neither finds it, an empty name goes to
    // the grid and no column is underlined.
    TField *f = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    if (!f && m_dataSet)
        f = findFieldByOrigin(*m_dataSet, fieldName);
    m_grid->setUnderlinedField(f ? f->fieldName() : QString(), QStringLiteral("_LOOK_ORD"));
}

// Counts at once, in the window thread. Clearing m_countPending first makes a count still on its
// way worthless: its callback sees the flag and leaves. On a closed data set the last number
// stays.
void TAbstractBrowser::UpdateRecordCount()
{
    m_countPending = false;
    if (!m_dataSet || !m_dataSet->active())
        return;
    m_recordCount = recordCountOf(*m_dataSet, m_isQuery);
}

// Puts the counting off until the grid has painted, so that the first rows do not wait for it. The
// conditions are tested again in the callback, because the list may have been closed or counted by
// UpdateRecordCount in between. A count that is still running is dropped first.
void TAbstractBrowser::ScheduleRecordCount()
{
    m_countPending = true;
    m_countFeed.reset();
    m_grid->afterFirstPaint([this] {
        if (!m_countPending || !m_dataSet || !m_dataSet->active())
            return;
        if (!m_isQuery) {
            runGuarded([this] {
                UpdateRecordCount();
                UpdateStatusBar();
            });
            return;
        }
        // The list's statement counted as getRecordCountFromQuery counts it,
        // in a reading thread of its own.
        TRowFeed::Source source;
        // The feed gets the list's parameters, guard and restricted tables along with the
        // statement, so the number covers the same rows that the list shows.
        source.connection = m_dataSet->connection();
        try {
            source.sql = composeSQLRecordCountStatement(m_dataSet->sqlLines(), getDBPlatformOfDataSet(*m_dataSet))
                             .join(u'\n');
        } catch (const TGException &) {
            // A statement that cannot be turned into a count gives -1, for which countText shows
            // nothing. The list itself goes on working.
            m_countPending = false;
            m_recordCount = -1;
            UpdateStatusBar();
            return;
        }
        source.parameters = m_dataSet->parameters();
        source.guard = m_dataSet->userSQLGuard();
        source.restricted = m_dataSet->restrictedTables();
        m_countFeed = std::make_unique<TRowFeed>(std::move(source), 1, nullptr, this, [this] {
            // Taken out of the member, so the feed is deleted when the callback ends and
            // m_countFeed is free for the next count. The number is the first value of the first
            // row; an error or no row gives -1.
            const std::unique_ptr<TRowFeed> feed = std::move(m_countFeed);
            if (!feed || !m_countPending)
                return;
            const TRowFeed::Rows rows = feed->takeFirstRows();
            m_countPending = false;
            m_recordCount = feed->error().isEmpty() && !rows.empty() ? rows.front().value(0).toInt() : -1;
            UpdateStatusBar();
        });
    });
}

// A caller who needs the number before the scheduled count has come gets it counted on the spot.
// The const is cast away for this, as the count is only filled in late and the list does not
// change.
int TAbstractBrowser::recordCount() const
{
    if (m_countPending)
        const_cast<TAbstractBrowser *>(this)->UpdateRecordCount();
    return m_recordCount;
}

QString TAbstractBrowser::stateText() const
{
    if (!m_dataSet)
        return {};
    switch (m_dataSet->state()) {
    case TDataSetState::Edit: return gtr("Editace");
    case TDataSetState::Insert: return gtr("Vkládání");
    case TDataSetState::Filter: return gtr("Filtrování");
    // Browsing and the other states need no word in the status bar.
    default: return {};
    }
}

// Follows the Czech plural: "1 záznam", "2 záznamy" to "4 záznamy", "5 záznamů" and above. Nothing
// is shown for 0, for the -1 of a failed count or while a count is pending. The pattern is
// translated before the number goes in, so the translation does not depend on the number.
QString TAbstractBrowser::countText() const
{
    if (!m_dataSet || !m_dataSet->active() || m_countPending || m_recordCount <= 0)
        return {};
    if (m_recordCount == 1)
        return gtr("%1 záznam").arg(m_recordCount);
    if (m_recordCount <= 4)
        return gtr("%1 záznamy").arg(m_recordCount);
    return gtr("%1 záznamů").arg(m_recordCount);
}

// Writes either into the main window's status bar or into the list's own, which initializeForm
// hides in the first case.
void TAbstractBrowser::UpdateStatusBar()
{
    if (auto *app = qobject_cast<TAbstractAppWindow *>(owner()); app && app->showsListStatus()) {
        // Another list's count is no business of the status bar.
        if (isCurrentChild())
            app->setListStatus(stateText(), countText());
        return;
    }
    m_statusState->setText(stateText());
    m_statusCount->setText(countText());
}

// --- quick search of the base ---

void TAbstractBrowser::StartQuickSearch()
{
    // Brings m_orderColumnName up to date, as the search runs on the column the list is ordered
    // by. Without an order there is nothing to search in, unless the list has a search of its own.
    GetOrderColumnName();
    if (m_orderColumnName.isEmpty() && !SupportsQuickSearch()) {
        WarnInfoMsg(QStringLiteral("V seznamu: \"%1\" nelze vyhledávat.\r\nNejprve je nutno nastavit způsob řazení, tzn. "
                                   "podle které položky se bude vyhledávat!").arg(windowTitle()));
        return;
    }
    // Asks isHidden and not isVisible, which would be false also while the window around the panel
    // is not shown. In an open line the old text is selected, so that typing replaces it.
    if (!m_quickSearchPanel->isHidden()) {
        m_quickSearchEdit->selectAll();
    } else {
        m_quickSearchEdit->clear();
        m_quickSearchPanel->show();
    }
    m_quickSearchEdit->setFocus();
}

void TAbstractBrowser::HideQuickSearch()
{
    // A search still waiting in the timer must not move the cursor after the line has been closed.
    m_quickSearchTimer->stop();
    m_quickSearchPanel->hide();
}

// True means that the key is used up and does not reach the input line. Enter and Escape only move
// the focus to the grid; the focusChanged handler then hides the line and stops the timer. Up and
// Down also move one row. Delete and Insert start the wait for the search but still go to the
// line.
bool TAbstractBrowser::quickSearchKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        m_grid->setFocus();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        m_grid->setFocus();
        runGuarded([&] { event->key() == Qt::Key_Down ? m_dataSet->next() : m_dataSet->prior(); });
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Insert:
        m_quickSearchTimer->start();
        return false;
    default:
        return false;
    }
}

bool TAbstractBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_quickSearchEdit && event->type() == QEvent::KeyPress
        && quickSearchKey(static_cast<QKeyEvent *>(event)))
        return true;
    return TAbstractNonModalForm::eventFilter(watched, event);
}

void TAbstractBrowser::FormActivate()
{
    TAbstractNonModalForm::FormActivate();
    withWaitCursor([this] {
        // The read-only state of the key columns is brought up to date whenever the window becomes
        // active, not only when the data set changes its state.
        if (m_columnsSettings)
            m_columnsSettings->updateKeyColumnsReadOnly();
        UpdateStatusBar();
    });
}

// --- record operations ---

TAbstractBrowserForm *TAbstractBrowser::obtainRecordForm()
{
    // A form once created is used again until releaseRecordFormAfterUse or the destructor deletes
    // it.
    if (m_recordForm)
        return m_recordForm;
    const TRecordFormClass cls = GetRecordFormClass();
    if (cls.isEmpty())
        return nullptr;
    TGConfigurationContainer *settings = subContainer(settingsContainer(), cls.className);
    TFormData data;
    // Two ways of sharing: as a master, this data set only guides a form that has a data set of
    // its own; otherwise the form works directly on the list's data set and its posts run through
    // the handlers chained here.
    if (RecordFormUsesDataSource())
        data.masterDataSet = m_dataSet;
    else
        data.dataSet = m_dataSet;
    m_recordForm = cls.create(this, settings, data);
    return m_recordForm;
}

void TAbstractBrowser::releaseRecordFormAfterUse()
{
    if (GetRecordFormMode() == 2 && m_recordForm) {
        delete m_recordForm;
        m_recordForm = nullptr;
    }
}

// The number tells the form what to do: 1 a new record, 2 a copy of the current one, 3 an edit. It
// is not the number of GetRecordFormMode, where 2 means that the form is deleted after use.
void TAbstractBrowser::showRecordForm(int mode)
{
    TAbstractBrowserForm *form = obtainRecordForm();
    if (!form)
        return;
    // A local object whose destructor releases the form, so this happens also when ShowRecordForm
    // ends with an exception.
    struct Release {
        TAbstractBrowser *b;
        ~Release() { b->releaseRecordFormAfterUse(); }
    } release{this};
    form->ShowRecordForm(mode);
}

void TAbstractBrowser::PostIfEditing()
{
    if (m_dataSet && m_dataSet->isEditing())
        m_dataSet->post();
}

void TAbstractBrowser::NewRecord()
{
    // Stores an edit still open in the list before another record is begun. If the post throws,
    // the new record is not started and the typed values stay.
    PostIfEditing();
    if (obtainRecordForm()) {
        showRecordForm(1);
        return;
    }
    // Asked here too and not only through the disabled action, since the method can be called
    // without it.
    if (!TBrowserServices::instance().tableInsertRight(getDataSetTableName(*m_dataSet)) || IsGridReadOnly())
        return;
    if (m_grid->isEnabled()) {
        m_grid->setFocus();
        // The insert starts from the first column of the current row. A negative row, when there
        // is no current one, is taken as 0, and a grid without columns has no cell to go to.
        if (m_grid->model() && m_grid->model()->columnCount() > 0)
            m_grid->setCurrentIndex(m_grid->model()->index(std::max(m_dataSet->currentRow(), 0), 0));
    }
    m_dataSet->insert();
}

void TAbstractBrowser::NewRecordFromCopy()
{
    if (obtainRecordForm()) {
        showRecordForm(2);
        return;
    }
    if (!TBrowserServices::instance().tableInsertRight(getDataSetTableName(*m_dataSet)) || IsGridReadOnly())
        return;
    m_grid->setFocus();
    TBrowserServices::instance().copyCurrentRecord(*m_dataSet, false);
}

void TAbstractBrowser::EditRecord()
{
    if (!obtainRecordForm())
        return;
    // Reads the current row again, so that the form starts from what the database holds now. Only
    // while browsing: in the middle of an edit a fresh reading would meet values not yet stored.
    if (m_dataSet->active() && m_dataSet->state() == TDataSetState::Browse && !m_dataSet->isEmpty())
        m_dataSet->refreshRecord();
    showRecordForm(3);
}

// Answers whether a row was deleted. The count is renewed here because DataSetAfterDelete only
// fires the script event and announces the write.
bool TAbstractBrowser::DeleteRecord()
{
    if (!m_dataSet->active() || m_dataSet->isEmpty())
        throw TGException(QStringLiteral("Seznam neobsahuje žádný záznam pro smazání!"));
    const bool deleted = TBrowserServices::instance().deleteCurrentRecord(*m_dataSet, true, GetSourceDescription(), false);
    if (deleted) {
        UpdateRecordCount();
        UpdateStatusBar();
    }
    return deleted;
}

// Wide enough to show the columns without scrolling, but at least 640: with columns of 700, a row
// header of 20, a scroll bar of 17 and a frame of 1 it is 700 + 20 + 17 + 2 + 4 = 743.
QSize TAbstractBrowser::preferredSize() const
{
    // The columns whole: their widths, the row header, a scroll bar and the grid's frame.
    const int rowHeader = m_grid->verticalHeader()->isHidden() ? 0 : m_grid->verticalHeader()->sizeHint().width();
    const int columns = m_grid->horizontalHeader()->length() + rowHeader
                        + m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * m_grid->frameWidth() + 4;
    return QSize(std::max(640, columns), 400);
}

// Collects the notices of one turn into one message: the first one sets a timer that fires when
// the event loop is back, and the others only join the list. Three notices of which two are the
// same make one message of two lines.
void TAbstractBrowser::noteUnreadableValue(const QString &notice)
{
    if (m_unreadableValues.contains(notice))
        return;
    m_unreadableValues << notice;
    if (m_unreadableValues.size() == 1)
        QTimer::singleShot(0, this, [this] {
            // Emptied before the message is shown, because notices may arrive while it is open.
            // They then form a new list, whose first entry sets a new timer.
            const QStringList notices = std::exchange(m_unreadableValues, {});
            WarnInfoMsg(notices.join(QStringLiteral("\r\n")));
        });
}

void TAbstractBrowser::Refresh()
{
    // A list whose reading failed reads its rows anew.
    if (m_dataSet && !m_dataSet->active() && m_hasReadRight) {
        withWaitCursor([this] { openDataSet(); });
        UpdateRecordCount();
        UpdateStatusBar();
        return;
    }
    if (!m_dataSet || !m_dataSet->active())
        return;
    withWaitCursor([this] {
        // The controls stay off while the rows are exchanged. They have to be switched on again on
        // both ways out, otherwise the grid would no longer follow the data set after a failed
        // reading.
        m_dataSet->disableControls();
        try {
            m_grid->clearRowSelection();
            TBrowserServices::instance().refreshDatabaseCache();
            refreshDataSet(*m_dataSet, true, true);
        } catch (...) {
            m_dataSet->enableControls();
            throw;
        }
        m_dataSet->enableControls();
        UpdateRecordCount();
        UpdateStatusBar();
    });
}

void TAbstractBrowser::RefreshBeside()
{
    if (!m_dataSet || !m_dataSet->active())
        return;
    // A nested list reads its master's few rows: at once.
    if (m_dataSet->isDetailQuery()) {
        Refresh();
        return;
    }
    // The cache goes first, so that the reading does not meet what was remembered from before the
    // write.
    TBrowserServices::instance().refreshDatabaseCache();
    // Copied into a local because the counting function works on the reading data set, beside the
    // window thread, and must not reach for members of this window.
    const bool isQuery = m_isQuery;
    // The window may be closed before the answer comes, so the callback tests the QPointer before
    // it uses anything of this list. The count comes from the reader together with the rows, and
    // clearing m_countPending drops an older count still on its way.
    m_dataSet->refreshBeside([isQuery](TDataSet &reader) { return QVariant(recordCountOf(reader, isQuery)); },
                             [this, list = QPointer<TAbstractBrowser>(this)](const QString &error, const QVariant &count) {
                                 // A list that cannot be read now stays as it was.
                                 if (!list || !error.isEmpty())
                                     return;
                                 m_grid->clearRowSelection();
                                 runGuarded([this] { refreshLookupDataSets(*m_dataSet); });
                                 m_countPending = false;
                                 m_recordCount = count.toInt();
                                 UpdateStatusBar();
                             });
}

// Reads the list with another statement and waits for it. True means that the new rows are shown.
// False with a text in error means that the reading failed, and false with an empty one that it
// was dropped. The callback may use the locals by reference because the method does not return
// before it is called or the read is gone.
bool TAbstractBrowser::reopenBeside(const QString &sql, std::shared_ptr<const TUserSQLGuard> guard,
                                    std::shared_ptr<const TRestrictedTables> restricted, QString &error)
{
    TBrowserServices::instance().refreshDatabaseCache();
    const bool isQuery = m_isQuery;
    bool settled = false;
    error.clear();
    m_dataSet->reopenBeside(
        sql, std::move(guard), std::move(restricted),
        [isQuery](TDataSet &reader) { return QVariant(recordCountOf(reader, isQuery)); },
        [&](const QString &readError, const QVariant &count) {
            settled = true;
            error = readError;
            if (!readError.isEmpty())
                return;
            m_grid->clearRowSelection();
            runGuarded([this] { refreshLookupDataSets(*m_dataSet); });
            m_countPending = false;
            m_recordCount = count.toInt();
            UpdateStatusBar();
        });
    return waitForReadBeside(settled) && error.isEmpty();
}

// The restrictions are checked before the script runs, and an exception from either keeps the
// record from being stored.
void TAbstractBrowser::DataSetBeforePost()
{
    TBrowserServices::instance().checkRecordRestrictions(*m_dataSet);
    if (m_scriptEvents)
        m_scriptEvents->fireEvent(QStringLiteral("BEFORE_POST"), m_dataSet);
}

// Runs after an edit as well as after an insert, as both end in a post; after an insert the old
// count would be one short.
void TAbstractBrowser::DataSetAfterPost()
{
    UpdateRecordCount();
    UpdateStatusBar();
    if (m_scriptEvents)
        m_scriptEvents->fireEvent(QStringLiteral("AFTER_POST"), m_dataSet);
    announceWrite();
}

// Prefers the table the data set writes to over the one found in its statement, since the main
// window compares the name with what other lists read. The data set goes along as the writer, so
// that this list is not read again for its own change. Without a main window there is nobody to
// tell.
void TAbstractBrowser::announceWrite()
{
    if (TAbstractAppWindow *app = TAbstractAppWindow::of(this)) {
        QString table = m_dataSet->updateTableName();
        if (table.isEmpty())
            table = getDataSetTableName(*m_dataSet);
        app->tableWritten(table, m_dataSet);
    }
}

void TAbstractBrowser::DataSetNewRecord()
{
    // Default values belong only to a row being inserted, so the state is asked first.
    if (m_dataSet->state() == TDataSetState::Insert)
        TBrowserServices::instance().setDefaultValuesToRecord(*m_dataSet, true);
}

void TAbstractBrowser::DataSetBeforeDelete()
{
    if (m_scriptEvents)
        m_scriptEvents->fireEvent(QStringLiteral("BEFORE_DELETE"), m_dataSet);
}

void TAbstractBrowser::DataSetAfterDelete()
{
    if (m_scriptEvents)
        m_scriptEvents->fireEvent(QStringLiteral("AFTER_DELETE"), m_dataSet);
    announceWrite();
}

void TAbstractBrowser::DataSourceStateChange()
{
    UpdateStatusBar();
    if (m_columnsSettings) {
        // Whether key columns may be typed into can change with the state of the data set, so both
        // the flags and the painted cells are renewed.
        m_columnsSettings->updateKeyColumnsReadOnly();
        m_grid->viewport()->update();
    }
}

// --- reports, exports and imports ---

std::function<QString(QWidget *, bool, const QString &, const QString &)> TAbstractBrowser::askFileName =
    [](QWidget *owner, bool save, const QString &filter, const QString &suffix) {
        // An empty answer means that the user gave up, and the callers then end without a message.
        // The suffix is added to a name typed without one: "seznam" becomes "seznam.xml".
        QFileDialog dialog(owner, QString(), QString(), filter);
        dialog.setDefaultSuffix(suffix);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };

// Answers -1 when cancelled, 0 for the rows shown and 1 for the selected ones. Callers have to
// test for -1 first, since as a truth value it would count as a choice.
std::function<int(QWidget *)> TAbstractBrowser::askRecordSet = [](QWidget *owner) {
    QDialog dialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setWindowTitle(gtr("Volba množiny záznamů"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *group = new QGroupBox(QStringLiteral("    ") + gtr("Sloučit záznamy") + QStringLiteral("    "), &dialog);
    auto *choices = new QVBoxLayout(group);
    auto *shown = new QRadioButton(QStringLiteral(" ") + gtr("Zobrazené") + QStringLiteral(" "), group);
    auto *selected = new QRadioButton(QStringLiteral(" ") + gtr("Vybrané") + QStringLiteral(" "), group);
    shown->setChecked(true);
    choices->addWidget(shown);
    choices->addWidget(selected);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(gtr("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(gtr("Storno"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(200, 120);
    PlaceDialogOverOwner(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return selected->isChecked() ? 1 : 0;
};

// Printing and exporting walk through the data set and leave the cursor elsewhere. The row is
// remembered by a bookmark, which is tested before the return, because the work may have closed
// the data set or read it anew.
void TAbstractBrowser::keepingCurrentRow(const std::function<void()> &work)
{
    TBookmark row;
    if (m_dataSet && m_dataSet->active())
        row = m_dataSet->getBookmark();
    thenAlways(work, [&] {
        if (m_dataSet && m_dataSet->active() && m_dataSet->bookmarkValid(row))
            m_dataSet->gotoBookmark(row);
    });
}

void TAbstractBrowser::BuildReportsMenu()
{
    withWaitCursor([this] {
        m_reportsMenu->clear();
        TBrowserReportServices *reports = TBrowserReportServices::instance();
        if (!reports)
            return;
        QStringList names;
        reports->getReportNames(GetReportsClassName(), names, false);
        // The automatic report comes first, also when no report is stored, and is known by its
        // property, so a stored report of the same name cannot be taken for it.
        m_reportsMenu->addAction(gtr("< Podle akt. nastavení seznamu >"))->setProperty("kvorixAutomaticReport", true);
        for (const QString &name : names)
            m_reportsMenu->addAction(name);
    });
}

void TAbstractBrowser::RunReportMenuItem(QAction *item)
{
    TBrowserReportServices *reports = TBrowserReportServices::instance();
    if (!reports || !m_dataSet)
        return;
    // A row is selected wherever the cursor stands: only a choice of more
    // rows than that asks which rows to print.
    bool onlySelected = false;
    if (m_grid->selectionModel() && m_grid->selectionModel()->selectedRows().size() > 1) {
        const int choice = askRecordSet(this);
        if (choice < 0)
            return;
        onlySelected = choice == 1;
    }
    auto variables = TGConfigurationContainer::Create();
    FillReportVariables(*variables);
    keepingCurrentRow([&] {
        if (!item->property("kvorixAutomaticReport").toBool()) {
            reports->previewReport(GetReportsClassName(), stripAccelerators(item->text()), *m_dataSet, m_grid,
                                   onlySelected, variables.get());
            return;
        }
        // The title names the column setting, and then the selection or else the filter: a window
        // "Klienti" with the filter "Praha" gives "Klienti - Implicitní nastavení  (filtr:
        // Praha)". With selected rows the filter is not named.
        QString title = windowTitle() + QStringLiteral(" - ")
                        + (m_columnsSettings ? m_columnsSettings->getCurrentSettingName() : QString());
        const QString filter = m_filter ? m_filter->GetActualFilterName() : QString();
        if (onlySelected)
            title += QStringLiteral("  (") + gtr("Vybrané záznamy") + u')';
        else if (!filter.isEmpty())
            title += QStringLiteral("  (") + gtr("filtr") + QStringLiteral(": ") + filter + u')';
        auto definition = reports->createReportCCFFromGrid(title, m_grid);
        // Without a definition made from the grid there is nothing to preview, and the method ends
        // quietly.
        if (definition)
            reports->previewColumnarReport(*m_dataSet, gtr("Automaticky gen. sestava podle nast. sloupců"),
                                           variables.get(), m_grid, onlySelected, *definition);
    });
}

void TAbstractBrowser::ShowReports()
{
    TBrowserReportServices *reports = TBrowserReportServices::instance();
    if (!reports || !m_dataSet)
        return;
    keepingCurrentRow([&] {
        auto variables = TGConfigurationContainer::Create();
        FillReportVariables(*variables);
        TGConfigurationContainer *settings = subContainer(settingsContainer(), QStringLiteral("Reports"));
        // Stands in when the list has no settings container, as the call needs a reference. What
        // is written into it is gone when the dialog closes.
        TGConfigurationContainer own;
        reports->showListReports(this, settings ? *settings : own, GetReportsClassName(), *m_dataSet, m_grid, false,
                                 variables.get());
        // The dialog may have changed the stored reports, so the menu is built again.
        BuildReportsMenu();
    });
}

void TAbstractBrowser::ShowExports()
{
    TBrowserReportServices *reports = TBrowserReportServices::instance();
    if (!reports || !m_dataSet)
        return;
    // Keeps the grid from following the cursor while the export walks through the rows. The cursor
    // is put back inside this span, so the grid sees only the row it had before, and the controls
    // are switched on again also after an exception.
    m_dataSet->disableControls();
    try {
        keepingCurrentRow([&] { reports->showListExports(this, m_grid, *m_dataSet, GetReportsClassName()); });
    } catch (...) {
        m_dataSet->enableControls();
        throw;
    }
    m_dataSet->enableControls();
}

// The imports get the table's name and do not insert through this data set, so the test chained to
// beforeInsert would not be asked for them. They call this before a file is chosen.
void TAbstractBrowser::checkInsertRight() const
{
    const QString table = getDataSetTableName(*m_dataSet);
    if (!TBrowserServices::instance().tableInsertRight(table))
        throw TGException(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%1\" nemáte právo!")
                              .arg(TBrowserServices::instance().tableTitle(table)));
}

void TAbstractBrowser::ExportToXMLFile()
{
    if (!m_dataSet || !m_isQuery)
        return;
    const QString file = askFileName(this, true, gtr("XML soubor (*.xml)"), QStringLiteral("xml"));
    if (file.isEmpty())
        return;
    // "Storno" leaves the file as it was and is no error.
    QStringList leftOut;
    {
        // The block ends the life of the progress window before the notice about left-out values
        // is shown, so that the two do not stand over each other.
        auto progress = TProgressObject::CreateProgressBar(gtr("Export"), true, true);
        progress->Show();
        if (!saveDataSetToXML(*m_dataSet, file, progress.get(), &leftOut))
            return;
    }
    if (!leftOut.isEmpty())
        WarnInfoMsg(xmlLeftOutNotice(leftOut));
}

void TAbstractBrowser::ImportFromXMLFile()
{
    if (!m_dataSet)
        return;
    checkInsertRight();
    const QString file = askFileName(this, false, gtr("XML soubory") + QStringLiteral(" (*.xml)"), QStringLiteral("xml"));
    if (file.isEmpty())
        return;
    // Stays empty when the loading or the import was stopped, which leads to the message at the
    // end. A number, even 0, means that the import ran through. A file without rows returns before
    // that, with no message.
    std::optional<int> imported;
    {
        auto progress = TProgressObject::CreateProgressBar(gtr("Import"), true, true);
        progress->SetDetailLabelCaption(gtr("Načítání souboru"));
        progress->Show();
        const std::optional<TXMLRowset> rowset = loadXMLRowset(file, progress.get());
        if (rowset && rowset->rows.isEmpty())
            return;
        if (rowset) {
            progress->SetDetailLabelCaption(gtr("Import"));
            imported = importXMLRowset(*rowset, *TBrowserServices::instance().connection(),
                                       getDataSetTableName(*m_dataSet), m_scriptEvents.get(), progress.get());
        }
    }
    if (!imported)
        WarnInfoMsg(importStoppedMessage());
}

void TAbstractBrowser::ImportFromCSVFile()
{
    if (!m_dataSet)
        return;
    checkInsertRight();
    // The list is read again only when the form reports success; a cancelled import leaves rows,
    // selection and cursor as they are.
    if (TImportTextForm::execute(this, getDataSetTableName(*m_dataSet),
                                 subContainer(settingsContainer(), QStringLiteral("ImportZTextu")), QString(),
                                 m_scriptEvents.get()))
        Refresh();
}
