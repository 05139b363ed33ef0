/*
 * Keeps named SQL commands editable in tabs, runs the shown one and displays the rows it yields in
 * a grid. The memo holds one command's text at a time and m_shownTab remembers whose, so text
 * travels to the command store through storeMemo and back through loadMemo. Code that switches
 * tabs itself blocks the tab bar's signals, and must store the memo first if the text is to
 * survive. A run fills Query, which the grid, the field value files, the reports and the exports
 * then share. Operations throw on failure, and the action handlers wrap them in runShowingErrors.
 */
#include "TSQLTerminalNMForm.h"

#include "DBLogDataSetManager.h"
#include "FieldValueFiles.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "TAbstractAppWindow.h"
#include "TAbstractClientServerBrowser.h"
#include "TBrowserReportServices.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDataSetGridLink.h"
#include "TDataSetModel.h"
#include "TDelayedWaitingWindow.h"
#include "TGConfigurationContainer.h"
#include "TSQLCommands.h"
#include "TSQLTerminalRunner.h"
#include "UserFileReading.h"
#include "WholeSaveFile.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Two semicolons separate the filters, and the file dialog starts with the first one.
const QString kSqlFilter = QStringLiteral("SQL soubory (*.sql);;Všechny soubory (*)");
const QString kValueFilter = QStringLiteral("Všechny soubory (*);;CCF soubry (*.ccf);;Textové soubory (*.txt)");

} // namespace

namespace {

// Returns the caller's container when there is one; otherwise creates one, parks it in own and
// returns that. The result refers into own, so own has to live as long as the reference is used.
TGConfigurationContainer &settingsOrOwn(TGConfigurationContainer *settings,
                                       std::unique_ptr<TGConfigurationContainer> &own)
{
    if (settings)
        return *settings;
    own = TGConfigurationContainer::Create();
    return *own;
}

const QString kNotActive = QStringLiteral("SQL není aktivní. Zadejte SQL dotaz a spusťte jej.");

// Turns a missing service into an error, so callers can work with a plain reference. The two
// actions are disabled in that case, but the public methods behind them can still be called
// directly.
TBrowserReportServices &reportServices()
{
    TBrowserReportServices *services = TBrowserReportServices::instance();
    if (!services)
        throw ESQLTerminalError(QStringLiteral("Sestavy nejsou v této instalaci programu k dispozici."));
    return *services;
}

// The query's current row and its controls come back whatever the window did.
class TQueryPositionScope {
public:
    TQueryPositionScope(TDataSet &query, bool disableControls) : m_query(query), m_disabled(disableControls)
    {
        m_bookmark = query.getBookmark();
        if (m_disabled)
            query.disableControls();
    }
    ~TQueryPositionScope()
    {
        // The query may have been closed or reopened meanwhile, so the bookmark is tested before
        // it is used. A failed move is swallowed because an exception leaving a destructor would
        // end the program.
        try {
            if (m_query.active() && m_query.bookmarkValid(m_bookmark))
                m_query.gotoBookmark(m_bookmark);
        } catch (const TGException &) {
        }
        // Comes after the move, so the controls stay quiet until the old row is current again.
        if (m_disabled)
            m_query.enableControls();
    }

private:
    TDataSet &m_query;
    TBookmark m_bookmark;
    bool m_disabled;
};

} // namespace

// m_settings is a reference bound during initialisation, possibly to the object held by
// m_ownSettings. The class must therefore keep m_ownSettings declared ahead of m_settings, or the
// pointer would be assigned before it is constructed.
TSQLTerminalNMForm::TSQLTerminalNMForm(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                                       const TFormData &data)
    : TAbstractNonModalForm(owner, settings, idParameter, data), m_settings(settingsOrOwn(settings, m_ownSettings))
{
    // Both conditions are tested before any widget or dataset exists, so a refusal leaves nothing
    // half built. The connection test also covers the dereference of services.connection() further
    // down.
    const TBrowserServices &services = TBrowserServices::instance();
    if (!services.isAdministrator())
        throw ESQLTerminalError(QStringLiteral("SQL terminál může otevřít pouze správce."));
    if (!services.connection())
        throw ESQLTerminalError(QStringLiteral("SQL terminál potřebuje připojenou databázi."));
    setObjectName(QStringLiteral("SQLTerminalNMForm"));
    setWindowTitle(QStringLiteral("SQL terminál"));
    setProperty("helpContext", 1310);
    resize(760, 560);

    Query = new TDataSet(services.connection(), this);
    Query->setObjectName(QStringLiteral("Query"));
    m_commands = std::make_unique<TSQLCommands>(m_settings);
    // windowTitle() is passed here and again to the change log manager, so the title has to be set
    // before this point.
    m_runner = std::make_unique<TSQLTerminalRunner>(*services.connection(), services.applicationID(),
                                                    services.userName(), windowTitle());

    A_Execute = action("A_Execute", QStringLiteral("Spustit"), QStringLiteral("Spustit SQL příkaz"));
    A_Execute->setShortcut(QKeySequence(Qt::Key_F9));
    A_Save = action("A_Save", QStringLiteral("Uložit"), QStringLiteral("Uložit do souboru"));
    A_Open = action("A_Open", QStringLiteral("Načíst"), QStringLiteral("Načíst ze souboru"));
    A_NewCommand = action("A_NewCommand", QStringLiteral("Nový"), QStringLiteral("Nový SQL příkaz"));
    A_NewCommand->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    A_NewCommandAsCopy = action("A_NewCommandAsCopy", QStringLiteral("Nový z kopie"),
                                QStringLiteral("Nový SQL příkaz z kopie aktuálního SQL příkazu"));
    A_RenameCommand = action("A_RenameCommand", QStringLiteral("Přejmenovat"), QStringLiteral("Přejmenovat SQL příkaz"));
    A_DeleteCommand = action("A_DeleteCommand", QStringLiteral("Zrušit"), QStringLiteral("Zrušit SQL příkaz"));
    MI_SaveValue = action("MI_SaveValue", QStringLiteral("Uložit hodnotu do souboru"), QString());
    MI_LoadValue = action("MI_LoadValue", QStringLiteral("Načíst hodnotu ze souboru"), QString());
    A_Reports = action("A_Reports", QStringLiteral("Sestavy"), QStringLiteral("Sestavy"));
    A_Exports = action("A_Exports", QStringLiteral("Exporty"), QStringLiteral("Exporty"));
    A_LoadBrowersQueries = action("A_LoadBrowersQueries", QString(), QString());
    A_LoadBrowersQueries->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B));
    for (QAction *a : {A_Reports, A_Exports})
        a->setEnabled(TBrowserReportServices::instance() != nullptr);
    // Adding the actions to the form makes their shortcuts work wherever the tool bar ends up.
    // A_LoadBrowersQueries sits in no menu or bar, so its key combination is the user's only way
    // to it.
    for (QAction *a : {A_Execute, A_Save, A_Open, A_NewCommand, A_NewCommandAsCopy, A_RenameCommand, A_DeleteCommand,
                       A_LoadBrowersQueries})
        addAction(a);

    auto *layout = new QVBoxLayout(this);
    QToolBar *bar = toolBar();
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({A_Execute, A_Save, A_Open});
    bar->addSeparator();
    bar->addActions({A_NewCommand, A_NewCommandAsCopy, A_RenameCommand, A_DeleteCommand});
    // Inside the main window the tool bar lives in its control bar.
    if (!qobject_cast<TAbstractAppWindow *>(owner))
        layout->addWidget(bar);

    TabControl = new QTabBar(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setExpanding(false);
    TabControl->setContextMenuPolicy(Qt::CustomContextMenu);
    PM_Tabs = new QMenu(this);
    PM_Tabs->setObjectName(QStringLiteral("PM_Tabs"));
    PM_Tabs->addActions({A_NewCommand, A_NewCommandAsCopy});
    PM_Tabs->addSeparator();
    PM_Tabs->addAction(A_RenameCommand);
    PM_Tabs->addSeparator();
    PM_Tabs->addAction(A_DeleteCommand);
    connect(TabControl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_Tabs->popup(TabControl->mapToGlobal(at)); });
    layout->addWidget(TabControl);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // Creating a widget with the splitter as parent appends it there, so the memo becomes pane 0
    // and P_DBGrid pane 1. resultPanelHeight, showResultPanel and setCollapsible below rely on
    // that order.
    M_SQLText = new QPlainTextEdit(Splitter);
    M_SQLText->setObjectName(QStringLiteral("M_SQLText"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    M_SQLText->setFont(fixed);
    P_DBGrid = new QWidget(Splitter);
    P_DBGrid->setObjectName(QStringLiteral("P_DBGrid"));
    auto *gridLayout = new QVBoxLayout(P_DBGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid = new QTableView(P_DBGrid);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PM_Grid = new QMenu(this);
    PM_Grid->setObjectName(QStringLiteral("PM_Grid"));
    PM_Grid->addActions({MI_SaveValue, MI_LoadValue});
    // A scroll area reports the menu position in viewport coordinates, so the viewport does the
    // mapping; using the table itself would shift the menu by the headers.
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_Grid->popup(DBGrid->viewport()->mapToGlobal(at)); });
    auto *gridBar = new QToolBar(P_DBGrid);
    gridBar->setObjectName(QStringLiteral("GridToolBar"));
    gridBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    gridBar->addActions({A_Reports, A_Exports});
    gridLayout->addWidget(gridBar);
    gridLayout->addWidget(DBGrid);
    m_gridLink = new TDataSetGridLink(DBGrid, Query);
    Splitter->setCollapsible(0, false);
    layout->addWidget(Splitter, 1);

    // Rows edited in the grid and values loaded from files reach the change log.
    m_changeLog = std::make_unique<TDBLogDataSetManager>(this, services.connection(), services.applicationID(),
                                                         services.userName(), windowTitle());

    connect(A_Execute, &QAction::triggered, this, [this] { runShowingErrors([this] { A_ExecuteExecute(); }); });
    connect(A_NewCommand, &QAction::triggered, this, [this] { runShowingErrors([this] { A_NewCommandExecute(); }); });
    connect(A_NewCommandAsCopy, &QAction::triggered, this, [this] { runShowingErrors([this] { A_NewCommandAsCopyExecute(); }); });
    connect(A_RenameCommand, &QAction::triggered, this, [this] { runShowingErrors([this] { A_RenameCommandExecute(); }); });
    connect(A_DeleteCommand, &QAction::triggered, this, [this] { runShowingErrors([this] { A_DeleteCommandExecute(); }); });
    connect(A_Reports, &QAction::triggered, this, [this] { runShowingErrors([this] { A_ReportsExecute(); }); });
    connect(A_Exports, &QAction::triggered, this, [this] { runShowingErrors([this] { A_ExportsExecute(); }); });
    connect(A_LoadBrowersQueries, &QAction::triggered, this,
            [this] { runShowingErrors([this] { A_LoadBrowersQueriesExecute(); }); });
    // The shown command's name becomes the suggested file name, so a tab called Prices offers
    // Prices.sql. A cancelled dialog returns an empty name and nothing happens.
    connect(A_Save, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QString(), currentCommand() + QStringLiteral(".sql"),
                                                          kSqlFilter);
        if (!file.isEmpty())
            runShowingErrors([this, file] { saveToFile(file); });
    });
    connect(A_Open, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), kSqlFilter);
        if (!file.isEmpty())
            runShowingErrors([this, file] { openFile(file); });
    });
    connect(MI_SaveValue, &QAction::triggered, this, [this] {
        // The row and field are checked before the dialog opens, so nobody picks a file for a
        // value that cannot be saved. saveValue checks again, since it can also be called without
        // this handler.
        runShowingErrors([this] {
            FieldValueFiles::checkRow(Query);
            FieldValueFiles::checkSaveValue(Query, selectedField());
            const QString file = QFileDialog::getSaveFileName(this, QString(), QString(), kValueFilter);
            if (!file.isEmpty())
                saveValue(file);
        });
    });
    connect(MI_LoadValue, &QAction::triggered, this, [this] {
        runShowingErrors([this] {
            FieldValueFiles::checkRow(Query);
            FieldValueFiles::checkLoadValue(Query, selectedField());
            const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), kValueFilter);
            // The question is asked only once a file has been chosen, because the load replaces
            // the field's present value.
            if (!file.isEmpty() &&
                QuestMsg(QStringLiteral("Opravdu chcete načíst hodnotu pole ze souboru? Současná hodnota bude "
                                        "stracena!"),
                         false))
                loadValue(file);
        });
    });
    // The tab bar has already moved when this signal arrives, while m_shownTab still names the tab
    // being left. Going from tab 0 to tab 2, storeMemo saves under 0, then loadMemo sets
    // m_shownTab to 2 and fetches its text. The reverse order would lose the edits made in tab 0.
    connect(TabControl, &QTabBar::currentChanged, this, [this](int) {
        storeMemo();
        loadMemo();
    });

    askName = [this](const QString &caption, QString &name) {
        return Input(this, caption, QStringLiteral("Nový název:"), 200, name);
    };

    rebuildTabs(QString());
    Splitter->setSizes({height(), TSQLCommands::resultPanelHeight(m_settings)});
    M_SQLText->setFocus();
}

// Runs while the child widgets still exist, since Qt deletes them later in the base destructor;
// the splitter and memo can therefore still be read. A height of 0 means the panel is hidden and
// is not stored, which keeps the last visible height for the next opening.
TSQLTerminalNMForm::~TSQLTerminalNMForm()
{
    m_changeLog.reset();
    if (resultPanelHeight() > 0)
        TSQLCommands::setResultPanelHeight(m_settings, resultPanelHeight());
    storeMemo();
}

QAction *TSQLTerminalNMForm::action(const char *name, const QString &text, const QString &hint)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? text : hint);
    a->setStatusTip(hint);
    return a;
}

// Names the command whose text is in the memo, which during a tab change is not yet the
// highlighted one. The result is empty when m_shownTab is -1 or beyond the last tab.
QString TSQLTerminalNMForm::currentCommand() const
{
    return m_shownTab >= 0 && m_shownTab < TabControl->count() ? TabControl->tabText(m_shownTab) : QString();
}

int TSQLTerminalNMForm::resultPanelHeight() const
{
    const QList<int> sizes = Splitter->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

// Writes the memo back to the command it came from. The existence test keeps the text of a command
// just removed from being written under its old name.
void TSQLTerminalNMForm::storeMemo()
{
    const QString name = currentCommand();
    if (!name.isEmpty() && m_commands->exists(name))
        m_commands->setText(name, M_SQLText->toPlainText());
}

// m_shownTab has to move first, because currentCommand reads it. Setting the plain text also
// clears the undo history, so undo cannot bring one command's text into another.
void TSQLTerminalNMForm::loadMemo()
{
    m_shownTab = TabControl->currentIndex();
    const QString name = currentCommand();
    M_SQLText->setPlainText(name.isEmpty() ? QString() : m_commands->text(name));
}

// Recreates the tabs in the order of names(), so tab and name indexes agree afterwards. An empty
// or unknown name selects the first tab: indexOf gives -1 for the latter and max lifts it to 0.
// The memo is not stored here, so unsaved edits are replaced.
void TSQLTerminalNMForm::rebuildTabs(const QString &select)
{
    {
        // Removing and adding tabs would emit currentChanged, and its handler would store the memo
        // under whichever tab happened to sit at m_shownTab.
        const QSignalBlocker block(TabControl);
        while (TabControl->count())
            TabControl->removeTab(0);
        for (const QString &name : m_commands->names())
            TabControl->addTab(name);
        const int index = select.isEmpty() ? 0 : std::max(0, int(m_commands->names().indexOf(select)));
        TabControl->setCurrentIndex(index);
    }
    loadMemo();
}

// Expects the command to be in m_commands already and the old memo text to be stored. With signals
// blocked the handler does not run, so loadMemo is called directly to show the new command.
void TSQLTerminalNMForm::appendTab(const QString &name)
{
    const QSignalBlocker block(TabControl);
    TabControl->setCurrentIndex(TabControl->addTab(name));
    loadMemo();
}

// Acts only when the panel's state really changes, so a split the user has dragged survives
// repeated queries. With a splitter 500 high and a stored height of 180 the panes get 320 and 180;
// at a height of 150 the memo's share is held at 0 rather than going negative.
void TSQLTerminalNMForm::showResultPanel(bool shown)
{
    const int height = resultPanelHeight();
    if (shown && height == 0) {
        const int wanted = TSQLCommands::resultPanelHeight(m_settings);
        Splitter->setSizes({std::max(0, Splitter->height() - wanted), wanted});
    } else if (!shown && height > 0) {
        // The height must be saved before the panel is collapsed, as it cannot be read back from
        // the splitter afterwards.
        TSQLCommands::setResultPanelHeight(m_settings, height);
        Splitter->setSizes({Splitter->height(), 0});
    }
}

void TSQLTerminalNMForm::A_ExecuteExecute()
{
    if (M_SQLText->document()->isEmpty())
        throw ESQLTerminalError(QStringLiteral("Není zadán žádný SQL příkaz!"));
    TWaitCursorScope wait;
    // Blank lines above the statement go from the memo itself.
    QTextCursor cursor(M_SQLText->document());
    // Each pass deletes the first line together with its line break, so two blank lines above
    // SELECT 1 take two passes. The block count test ends the loop when one line is left, since
    // there is no next block to select up to.
    while (M_SQLText->document()->blockCount() > 1 && M_SQLText->document()->firstBlock().text().trimmed().isEmpty()) {
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // A statement that runs long shows the waiting window, whose Storno stops
    // it. The window holds every other one: none may reach the database while
    // the statement stands half run.
    TDelayedWaitingWindow waiting(QString(), 500, true);
    // The runner gets pulse() as a callback, which captures the waiting window by reference; the
    // window is a local that outlives the call.
    const TSQLTerminalRunner::TResult result =
        m_runner->run(M_SQLText->toPlainText().trimmed(), *Query, [&waiting] { return waiting.pulse(); });
    if (result.rowsShown) {
        showResultPanel(true);
        // The model is reset before the columns are measured, so the widths come from the new
        // result and not from the previous one.
        m_gridLink->model()->reset();
        DBGrid->resizeColumnsToContents();
        // Very wide columns are cut back so that one long value does not fill the grid: a column
        // of 900 becomes 200, while one of exactly 500 keeps its width.
        for (int c = 0; c < DBGrid->model()->columnCount(); ++c)
            if (DBGrid->columnWidth(c) > 500)
                DBGrid->setColumnWidth(c, 200);
    } else {
        showResultPanel(false);
        InfoMsg(QStringLiteral("SQL příkaz proveden v pořádku."));
    }
}

// Asks until the name is accepted or the user cancels; a rejected name stays in the variable and
// is offered again for correction. Cancelling adds nothing, though the shown command's edits have
// been stored by then.
void TSQLTerminalNMForm::newCommand(const QString &caption, const QString &proposed, const QString &text)
{
    storeMemo();
    QString name = proposed;
    for (;;) {
        if (!askName(caption, name))
            return;
        const QString error = m_commands->newNameError(name);
        if (error.isEmpty())
            break;
        ErrorMsg(error);
    }
    m_commands->add(name, text);
    appendTab(name);
}

void TSQLTerminalNMForm::A_NewCommandExecute()
{
    newCommand(QStringLiteral("Nový SQL příkaz"), m_commands->proposedName(), QString());
}

void TSQLTerminalNMForm::A_NewCommandAsCopyExecute()
{
    // The copied text is read from the store while the arguments are evaluated, before newCommand
    // does its own storing. Without this call the copy would lack the latest edits.
    storeMemo();
    newCommand(QStringLiteral("Nový SQL příkaz z kopie aktuálního"), currentCommand(),
               m_commands->text(currentCommand()));
}

void TSQLTerminalNMForm::A_RenameCommandExecute()
{
    storeMemo();
    const QString oldName = currentCommand();
    QString name = oldName;
    for (;;) {
        // An unchanged name counts as a cancel, so it never reaches newNameError.
        if (!askName(QStringLiteral("Přejmenování SQL příkazu"), name) || name == oldName)
            return;
        const QString error = m_commands->newNameError(name);
        if (error.isEmpty())
            break;
        ErrorMsg(error);
    }
    // The tab takes the new label only after the store has accepted the rename; an exception from
    // it leaves both under the old name.
    m_commands->rename(oldName, name);
    TabControl->setTabText(m_shownTab, name);
}

void TSQLTerminalNMForm::A_DeleteCommandExecute()
{
    const QString name = currentCommand();
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit SQL příkaz: %1 ?").arg(name), true))
        return;
    m_commands->remove(name);
    m_shownTab = -1; // the removed command keeps no text
    rebuildTabs(QString());
}

// Writes the memo as it stands, including edits not yet stored, and adds one line break at the
// end. QSaveFile replaces the target only on commit, so a failed write leaves an existing file
// untouched.
void TSQLTerminalNMForm::saveToFile(const QString &fileName)
{
    TWaitCursorScope wait;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(M_SQLText->toPlainText().toUtf8() + '\n') < 0)
        throw TGException(QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(fileName, file.errorString()));
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw TGException(QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(fileName, failure));
}

void TSQLTerminalNMForm::openFile(const QString &fileName)
{
    TWaitCursorScope wait;
    QByteArray bytes;
    // The file is read before any command or tab is touched, so a failure changes nothing in the
    // terminal. The error is rethrown with the file name in front.
    try {
        bytes = readUserFile(fileName);
    } catch (const TGException &e) {
        throw TGException(QStringLiteral("Soubor \"%1\" nelze načíst: %2").arg(fileName, e.message()));
    }
    storeMemo();
    QString text = QString::fromUtf8(bytes);
    // Takes off the single line break that saveToFile adds, so SELECT 1 comes back unchanged after
    // a save and a load; further trailing breaks are kept.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QString name = m_commands->nameForFile(fileName);
    m_commands->add(name, text);
    appendTab(name);
}

// Only the column comes from the grid, and without a current cell the first one is used. The row
// is whichever one Query stands on.
TField *TSQLTerminalNMForm::selectedField() const
{
    const QModelIndex current = DBGrid->currentIndex();
    return m_gridLink->model()->fieldOfColumn(current.isValid() ? current.column() : 0);
}

// The field pointer is dereferenced only after both checks have passed, so they must stay ahead of
// the save.
void TSQLTerminalNMForm::saveValue(const QString &fileName)
{
    FieldValueFiles::checkRow(Query);
    TField *field = selectedField();
    FieldValueFiles::checkSaveValue(Query, field);
    FieldValueFiles::saveValue(*field, fileName);
}

void TSQLTerminalNMForm::loadValue(const QString &fileName)
{
    FieldValueFiles::checkRow(Query);
    TField *field = selectedField();
    FieldValueFiles::checkLoadValue(Query, field);
    FieldValueFiles::loadValue(*Query, *field, fileName);
}

void TSQLTerminalNMForm::checkActive() const
{
    if (!Query->active())
        throw ESQLTerminalError(kNotActive);
}

void TSQLTerminalNMForm::A_ReportsExecute()
{
    // The service is looked up before the query is tested, so a missing reports subsystem is
    // reported even when no query is open.
    TBrowserReportServices &services = reportServices();
    checkActive();
    TGConfigurationContainer *reports = m_settings.currentChildContainer(QStringLiteral("Reports"), true);
    const TGConfigurationContainer variables;
    // Created after checkActive, so a bookmark is taken only from an open query. Controls stay
    // enabled here, whereas the exports switch them off.
    TQueryPositionScope position(*Query, false);
    services.showListReports(this, *reports, kBrowserClassName, *Query, DBGrid, false, &variables);
}

void TSQLTerminalNMForm::A_ExportsExecute()
{
    TBrowserReportServices &services = reportServices();
    checkActive();
    TQueryPositionScope position(*Query, true);
    services.showListExports(this, DBGrid, *Query, kBrowserClassName);
}

void TSQLTerminalNMForm::A_LoadBrowersQueriesExecute()
{
    // Without a main window as owner, or without child windows in it, the command quietly does
    // nothing.
    auto *app = qobject_cast<TAbstractAppWindow *>(owner());
    if (!app || app->childForms().isEmpty())
        return;
    TWaitCursorScope wait;
    storeMemo();
    int number = 0;
    for (TAbstractStatusSavingForm *child : app->childForms()) {
        auto *list = qobject_cast<TAbstractClientServerBrowser *>(child);
        if (!list || !list->GetDataSet())
            continue;
        // The number grows only for lists that have a dataset. Of three children whose second is
        // no list, the first gets 1 and the third gets 2.
        const QString name = TSQLCommands::nameForList(QString::fromLatin1(list->metaObject()->className()), ++number);
        m_commands->put(name, list->GetDataSet()->sql());
        // A command taken again keeps its one tab.
        const int existing = int(m_commands->names().indexOf(name));
        if (existing >= 0 && existing < TabControl->count() && TabControl->tabText(existing) == name) {
            const QSignalBlocker block(TabControl);
            TabControl->setCurrentIndex(existing);
            // Called directly because the tab may already be current, in which case no signal
            // would come; the memo has to show the text that put has just stored. The last list
            // taken is the one left on show.
            loadMemo();
        } else {
            appendTab(name);
        }
    }
}

void registerSQLTerminal()
{
    registerFormClass<TSQLTerminalNMForm>();
}
