/*
 * Drives a modal dialog that shows, edits, adds, copies and deletes one database record at a time,
 * with navigation, a pick list and reports. The constructor builds actions and layout,
 * initializeForm() checks and links the dataset, and ShowRecordForm() runs the dialog; the show
 * and hide events then open and close the dataset. While the form is showing, its own handlers sit
 * on the dataset's post, new-record and scroll hooks, so moving off a record posts it first.
 * Detail forms edit one dataset while navigation and deletion work on its master; in other forms
 * both are the same dataset. User actions mostly run through runGuarded, and a failed post throws,
 * which stops the move or close that asked for it.
 */
#include "TAbstractBrowserForm.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "DataAwareControls.h"
#include "ScriptEventSources.h"
#include "StandardIcons.h"
#include "TDataBinding.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "DataSetEventChain.h"
#include "TAbstractAppWindow.h"
#include "TAbstractBrowser.h"
#include "TBrowserReportServices.h"
#include "TBrowserServices.h"
#include "TDataSetModel.h"
#include "TField.h"
#include "TFieldBinder.h"
#include "TGConfigurationContainer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QStyle>
#include <QRegularExpression>

#include <utility>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Adding the action to the owner is what makes its shortcut work even when no toolbar or button
// shows it. The WidgetWithChildren context limits the keys to this form and the controls inside
// it. An empty hint leaves the tool tip unset, so Qt falls back to the caption.
QAction *makeFormAction(QWidget *owner, const char *name, const char *caption, const char *hint,
                    const QList<QKeySequence> &shortcuts = {})
{
    auto *a = new QAction(gtr(caption), owner);
    a->setObjectName(QLatin1String(name));
    if (*hint) {
        a->setToolTip(gtr(hint));
        a->setStatusTip(gtr(hint));
    }
    a->setShortcuts(shortcuts);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
    return a;
}

// Keeps blobs and memos out of the columns that merely fill up the pick list. Sort and key columns
// are not put through this test.
bool shownTypeForLookup(const TField &f)
{
    return f.dataType() != TFieldType::Blob && f.dataType() != TFieldType::Memo && f.dataType() != TFieldType::WideMemo
        && f.dataType() != TFieldType::Unknown;
}

} // namespace

// The dataset may still be null here; a derived form can supply it later through setDetailQuery(),
// and initializeForm() throws if there is none by then. The binder is therefore created with or
// without a dataset.
TAbstractBrowserForm::TAbstractBrowserForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractDBForm(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_givenContainer(settings),
      m_givenData(data)
{
    setWindowTitle(gtr("Abstraktní formulář pro browser"));
    // The record forms' page, unless the form names its own.
    setProperty("helpContext", 2020);
    setModal(true);
    m_baseCaption = windowTitle();
    if (data.dataSet)
        m_dataSet = data.dataSet;
    m_binder = std::make_unique<TFieldBinder>(m_dataSet ? m_dataSet.data() : nullptr);
    watchBinder(m_binder.get());
    createActions();
    createLayout();

    TGConfigurationContainer *user = TBrowserServices::instance().userSettings();
    m_formSettings = user->setContext(QStringLiteral("DBForms/") + className(), true);
    user->setContext(QString(), false);
    // The settings handed in only seed a container that has no elements yet, so values already
    // stored for the user are not overwritten at the next opening.
    if (m_formSettings->currentGetCountOfElements() == 0 && settings)
        settings->currentCopyTo(*m_formSettings, true);
}

// The handlers placed on the dataset capture this form, so they must come off before it goes away,
// even if no hide event has removed them.
TAbstractBrowserForm::~TAbstractBrowserForm()
{
    closeLookupBox();
    unchain();
    if (m_dataSet)
        RemoveDateEntryForControls(this);
}

void TAbstractBrowserForm::createActions()
{
    A_OK = makeFormAction(this, "A_OK", "&OK", "Zapsat změny záznamu do databáze a uzavřít formulář",
                      {QKeySequence(Qt::Key_F12)});
    A_Storno = makeFormAction(this, "A_Storno", "&Storno",
                          "Obnovit původní hodnoty položek záznamu z databáze a uzavřít formulář");
    A_NewRecord = makeFormAction(this, "A_NewRecord", "&Nový", "", {QKeySequence(Qt::ALT | Qt::Key_Insert)});
    A_NewRecordFromCopy = makeFormAction(this, "A_NewRecordFromCopy", "Nový z &kopie", "",
                                     {QKeySequence(Qt::CTRL | Qt::Key_K)});
    A_DeleteRecord = makeFormAction(this, "A_DeleteRecord", "&Zrušit", "", {QKeySequence(Qt::ALT | Qt::Key_Delete)});
    A_MoveToFirstRecord = makeFormAction(this, "A_MoveToFirstRecord", "První záznam", "Skok na první záznam",
                                     {QKeySequence(Qt::CTRL | Qt::Key_Home)});
    A_MoveToPrevRecord = makeFormAction(this, "A_MoveToPrevRecord", "Předchozí záznam", "Skok na předchozí záznam",
                                    {QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    A_LookupMove = makeFormAction(this, "A_LookupMove", "…", "Změna akt. záznamu výběrem ze seznamu",
                              {QKeySequence(Qt::CTRL | Qt::Key_S)});
    A_MoveToNextRecord = makeFormAction(this, "A_MoveToNextRecord", "Následující záznam", "Skok na následující záznam",
                                    {QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    A_MoveToLastRecord = makeFormAction(this, "A_MoveToLastRecord", "Poslední záznam", "Skok na poslední záznam",
                                    {QKeySequence(Qt::CTRL | Qt::Key_End)});
    A_PostCurrentRecord = makeFormAction(this, "A_PostCurrentRecord", "Zapsat změny", "Zapsat změny záznamu do databáze");
    A_CancelCurrentRecord = makeFormAction(this, "A_CancelCurrentRecord", "Obnovit původní hodnoty",
                                       "Obnovit původní hodnoty položek záznamu z databáze",
                                       {QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    A_EscapeKeyDown = makeFormAction(this, "A_EscapeKeyDown", "", "", {QKeySequence(Qt::Key_Escape)});
    A_NewRecord_F4 = makeFormAction(this, "A_NewRecord_F4", "&Nový", "", {QKeySequence(Qt::Key_F4)});
    A_DeleteRecord_F8 = makeFormAction(this, "A_DeleteRecord_F8", "&Zrušit", "", {QKeySequence(Qt::Key_F8)});
    A_Reports = makeFormAction(this, "A_Reports", "Tiskové sestavy", "Nastavení tiskových sestav a jejich tisk");
    A_PrintDefaultReport = makeFormAction(this, "A_PrintDefaultReport", "Tisk", "Tisk vybrané sestavy.");
    A_PreviewDefaultReport = makeFormAction(this, "A_PreviewDefaultReport", "Náhled", "Náhled vybrané sestavy.");

    const std::pair<QAction *, QStyle::StandardPixmap> icons[] = {
        {A_NewRecord, QStyle::SP_FileIcon},        {A_NewRecordFromCopy, QStyle::SP_FileLinkIcon},
        {A_DeleteRecord, QStyle::SP_TrashIcon},    {A_MoveToFirstRecord, QStyle::SP_MediaSkipBackward},
        {A_MoveToPrevRecord, QStyle::SP_MediaSeekBackward}, {A_LookupMove, QStyle::SP_ArrowDown},
        {A_MoveToNextRecord, QStyle::SP_MediaSeekForward}, {A_MoveToLastRecord, QStyle::SP_MediaSkipForward},
        {A_PostCurrentRecord, QStyle::SP_DialogSaveButton}, {A_CancelCurrentRecord, QStyle::SP_DialogResetButton},
        {A_Reports, QStyle::SP_FileDialogStart},
    };
    for (const auto &[action, icon] : icons)
        action->setIcon(standardIconOnDemand(style(), icon));
    // Binds an action to a member function so that what it throws ends in runGuarded rather than
    // in Qt's event loop. The member pointer is captured by value because the connection outlives
    // this function.
    auto guard = [this](QAction *a, auto member) {
        connect(a, &QAction::triggered, this, [this, member] { runGuarded([&] { (this->*member)(); }); });
    };
    guard(A_OK, &TAbstractBrowserForm::okClicked);
    guard(A_Storno, &TAbstractBrowserForm::stornoClicked);
    guard(A_NewRecord, &TAbstractBrowserForm::NewRecord);
    guard(A_NewRecordFromCopy, &TAbstractBrowserForm::NewRecordFromCopy);
    guard(A_DeleteRecord, &TAbstractBrowserForm::DeleteRecord);
    guard(A_PostCurrentRecord, &TAbstractBrowserForm::PostRecord);
    guard(A_CancelCurrentRecord, &TAbstractBrowserForm::CancelRecord);
    guard(A_LookupMove, &TAbstractBrowserForm::LookupMove);
    guard(A_Reports, &TAbstractBrowserForm::ShowReports);
    // Pending edits are posted first. With a stored default report it runs at once; with none, the
    // report menu opens under the button that was pressed. Picking there only stores the default,
    // so the user presses the button again to get the output. The print panel is looked up when
    // the action fires, which is why this can be set up before createLayout() has built it.
    auto defaultReport = [this](bool preview) {
        runGuarded([this, preview] {
            PostRecord();
            const QString name = GetDefaultReportName();
            if (!name.isEmpty())
                RunReport(name, preview);
            else
                PopupReportsMenu(m_printPanel->findChild<QWidget *>(preview ? QStringLiteral("B_Preview")
                                                                            : QStringLiteral("B_Print")));
        });
    };
    connect(A_PrintDefaultReport, &QAction::triggered, this, [defaultReport] { defaultReport(false); });
    connect(A_PreviewDefaultReport, &QAction::triggered, this, [defaultReport] { defaultReport(true); });
    connect(A_MoveToFirstRecord, &QAction::triggered, this, [this] { runGuarded([this] { moveTo(&TDataSet::first); }); });
    connect(A_MoveToPrevRecord, &QAction::triggered, this, [this] { runGuarded([this] { moveTo(&TDataSet::prior); }); });
    connect(A_MoveToNextRecord, &QAction::triggered, this, [this] { runGuarded([this] { moveTo(&TDataSet::next); }); });
    connect(A_MoveToLastRecord, &QAction::triggered, this, [this] { runGuarded([this] { moveTo(&TDataSet::last); }); });
    connect(A_NewRecord_F4, &QAction::triggered, A_NewRecord, &QAction::trigger);
    connect(A_DeleteRecord_F8, &QAction::triggered, A_DeleteRecord, &QAction::trigger);
    // QDialog's own handling of Escape calls reject() directly, which would skip the CLOSE_REC
    // event and the question about dropping changes. This shortcut sends the key through A_Storno
    // instead. While the pick list is open, Escape only closes the list and the form stays.
    connect(A_EscapeKeyDown, &QAction::triggered, this, [this] {
        if (m_lookupBox) {
            closeLookupBox();
            return;
        }
        A_Storno->trigger();
    });
}

// Uses the actions as button sources, so createActions() must have run before. The object names
// given here are also lookup keys: B_Print and B_Preview are searched for by name when a default
// report has to be chosen.
void TAbstractBrowserForm::createLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_dataPanel = new QWidget(this);
    m_dataPanel->setObjectName(QStringLiteral("DataPanel"));
    layout->addWidget(m_dataPanel, 1);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(bottom);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->addActions({A_NewRecord, A_NewRecordFromCopy, A_DeleteRecord});
    m_toolBar->addSeparator();
    m_toolBar->addActions({A_MoveToFirstRecord, A_MoveToPrevRecord, A_LookupMove, A_MoveToNextRecord,
                           A_MoveToLastRecord});
    m_toolBar->addSeparator();
    m_toolBar->addActions({A_PostCurrentRecord, A_CancelCurrentRecord});
    m_toolBar->addSeparator();
    m_reportsMenu = new QMenu(this);
    m_reportsMenu->setObjectName(QStringLiteral("PopupMenuReports"));
    // One menu serves two purposes. Opened from the toolbar arrow, the property is not set, the
    // remembered button is cleared and a click previews the report. Opened by PopupReportsMenu(),
    // the property is true and the button is kept, so a click chooses the default report.
    connect(m_reportsMenu, &QMenu::aboutToShow, this, [this] {
        if (!m_reportsMenu->property("kvorixChoosingDefault").toBool())
            m_reportButton = nullptr;
    });
    connect(m_reportsMenu, &QMenu::triggered, this, [this](QAction *a) { runGuarded([&] { ReportMenuItemClick(a); }); });
    auto *reports = new QToolButton(m_toolBar);
    reports->setDefaultAction(A_Reports);
    reports->setMenu(m_reportsMenu);
    // The button's face triggers A_Reports and so the report list; only the arrow beside it drops
    // the menu down.
    reports->setPopupMode(QToolButton::MenuButtonPopup);
    m_toolBar->addWidget(reports);
    bottomLayout->addWidget(m_toolBar);
    bottomLayout->addStretch(1);
    m_printPanel = new QWidget(bottom);
    m_printPanel->setObjectName(QStringLiteral("PrintPanel"));
    auto *printLayout = new QHBoxLayout(m_printPanel);
    printLayout->setContentsMargins(0, 0, 0, 0);
    auto *select = new QToolButton(m_printPanel);
    select->setObjectName(QStringLiteral("SB_SelectReport"));
    select->setToolTip(gtr("Výběr sestavy pro tlačítka"));
    select->setArrowType(Qt::DownArrow);
    connect(select, &QToolButton::clicked, this, [this, select] { PopupReportsMenu(select); });
    printLayout->addWidget(select);
    for (QAction *a : {A_PrintDefaultReport, A_PreviewDefaultReport}) {
        auto *b = new QPushButton(a->text(), m_printPanel);
        b->setObjectName(a == A_PrintDefaultReport ? QStringLiteral("B_Print") : QStringLiteral("B_Preview"));
        b->setToolTip(a->toolTip());
        // Push buttons in a QDialog are auto-default, so without this Enter could start a print
        // when one of them has the focus or is first in line.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        printLayout->addWidget(b);
    }
    m_printPanel->hide();
    bottomLayout->addWidget(m_printPanel);
    auto *ok = new QPushButton(bottom);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setText(A_OK->text());
    connect(ok, &QPushButton::clicked, A_OK, &QAction::trigger);
    auto *storno = new QPushButton(bottom);
    storno->setObjectName(QStringLiteral("B_Storno"));
    storno->setText(A_Storno->text());
    connect(storno, &QPushButton::clicked, A_Storno, &QAction::trigger);
    bottomLayout->addWidget(ok);
    bottomLayout->addWidget(storno);
    layout->addWidget(bottom);
}

// Null when the parent is not a browser, so the form can also run on its own. Callers test the
// result before using it.
TAbstractBrowser *TAbstractBrowserForm::ownerBrowser() const
{
    return qobject_cast<TAbstractBrowser *>(parentWidget());
}

// The dataset whose rows the user walks through. For a detail form that is the master of the
// edited dataset, otherwise the edited dataset itself. It can be null when no dataset or no master
// is assigned.
TDataSet *TAbstractBrowserForm::GetMasterDataSet() const
{
    if (m_isDetailForm && m_dataSet)
        return m_dataSet->masterDataSet();
    return m_dataSet;
}

// The old binder is destroyed here, so controls have to be bound after this call. It also belongs
// before initializeForm(), which connects to the state signal of whichever dataset is current at
// that time.
void TAbstractBrowserForm::setDetailQuery(TDataSet *query)
{
    m_dataSet = query;
    m_binder = std::make_unique<TFieldBinder>(query);
    watchBinder(m_binder.get());
}

void TAbstractBrowserForm::bindControl(QWidget *control, const QString &fieldName)
{
    bindDataControl(*m_binder, m_dataSet, control, fieldName);
}

// Must run before the form is first shown: FormShowRecord() uses m_scriptEvents without testing
// it. The events start disabled and are switched on only once the record has been loaded.
void TAbstractBrowserForm::initializeForm()
{
    withWaitCursor([this] {
        m_scriptEvents = TBrowserServices::instance().createScriptEvents(className(),
                                                       {QStringLiteral("OPEN_REC"), QStringLiteral("CLOSE_REC")});
        setEventSourceCaption(className(), baseCaption());
        m_scriptEvents->enabled = false;
        if (m_givenData.masterDataSet) {
            if (!m_dataSet)
                throw TGException(QStringLiteral("Ve třídě browseru formu \"%1\" není do dataSource přiřazen detailní "
                                                 "dataSet!").arg(className()));
            // A detail dataset has to carry its own SQL text; other command types are refused
            // before the master is attached.
            if (m_dataSet->commandType() != TDataSet::TCommandType::Text)
                throw TGException(QStringLiteral("Ve třídě browseru formu \"%1\" je potřeba aby detailní dataSet byl "
                                                 "třídou TADOQuery!").arg(className()));
            m_dataSet->setMasterDataSet(m_givenData.masterDataSet);
            m_isDetailForm = true;
        }
        if (!m_dataSet)
            throw TGException(QStringLiteral("Ve třídě browseru formu \"%1\" není přiřazen dataSource.dataSet")
                                  .arg(className()));
        // Read again because a derived constructor runs after the base one and may have set its
        // own title since. The insert and edit suffixes are later appended to this value.
        m_baseCaption = windowTitle();
        AddDateButtons(this);
        InstallDateEntryForControls(this);
        UpdateRecordActions();
        // State changes count only while the form is showing, so opening elsewhere or closing the
        // dataset in hideEvent() does not touch the caption, the focus or the buttons.
        m_stateLink = connect(m_dataSet, &TDataSet::stateChanged, this, [this] {
            if (m_showing)
                runGuarded([this] { DataSourceStateChange(); });
        });
        startChangeLog();
    });
}

// A form opened from a browser shares that browser's reports. On its own it uses its class name
// cut to 40 characters, so two classes whose names agree in the first 40 would share one report
// list.
QString TAbstractBrowserForm::GetReportsClassName() const
{
    if (TAbstractBrowser *b = ownerBrowser())
        return b->GetReportsClassName();
    return className().left(40);
}

// Mode 1 opens on a new record, mode 2 on a copy of the current one, and other values on the
// current record as it is. The mode is only stored here; FormShowRecord() acts on it during
// exec(). Without the right to read the table the dialog does not open and the result is Rejected.
int TAbstractBrowserForm::ShowRecordForm(int mode)
{
    const QString table = getDataSetTableName(*m_dataSet);
    if (!TBrowserServices::instance().tableReadRight(table)) {
        ErrorMsg(QStringLiteral("Na prohlížení záznamů v tabulce: \"%1\" nemáte právo!").arg(TBrowserServices::instance().tableTitle(table)));
        return QDialog::Rejected;
    }
    m_mode = mode;
    m_listOutdated = false;
    const int result = exec();
    // The flag is read and cleared in one step. It is set when a post failed because its row could
    // not be located, and the owning browser then reloads its list, whichever way the dialog was
    // closed.
    if (std::exchange(m_listOutdated, false))
        if (TAbstractBrowser *owner = ownerBrowser())
            runGuarded([owner] { owner->Refresh(); });
    return result;
}

// Does nothing while events are disabled. Callers rely on this to mute the scripts during loading,
// closing and picking from the list.
void TAbstractBrowserForm::fireEvent(const QString &code)
{
    if (m_scriptEvents && m_scriptEvents->enabled)
        m_scriptEvents->fireEvent(code, m_dataSet);
}

void TAbstractBrowserForm::showEvent(QShowEvent *event)
{
    TAbstractDBForm::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored, and must not load the record again. m_showing goes up before FormShowRecord()
    // because the state link and the delayed OPEN_REC event both test it.
    if (event->spontaneous() || m_showing)
        return;
    m_showing = true;
    runGuarded([this] { FormShowRecord(); });
}

void TAbstractBrowserForm::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous() && m_showing) {
        // Lowered before the cleanup, so state changes caused by closing the dataset are ignored
        // and closeLookupBox() does not turn the script events back on.
        m_showing = false;
        runGuarded([this] { FormHideRecord(); });
    }
    TAbstractDBForm::hideEvent(event);
}

// Puts the form's handlers on the dataset and keeps the previous ones for unchain(). The guard
// matters: a second pass would save the form's own handlers as the previous ones, and they could
// then no longer be removed.
void TAbstractBrowserForm::chain()
{
    if (m_chained)
        return;
    TDataSet &ds = *m_dataSet;
    m_savedBeforePost = chainBefore(ds.beforePost, [this](TDataSet &) { DataSetBeforePost(); });
    m_savedAfterPost = chainAfter(ds.afterPost, [this](TDataSet &) { DataSetAfterPost(); });
    m_savedNewRecord = chainAfter(ds.onNewRecord, [this](TDataSet &) { DataSetNewRecord(); });
    if (TDataSet *master = GetMasterDataSet()) {
        // Remembered separately, so unchain() restores the very dataset that was changed even if
        // GetMasterDataSet() would return another one by then.
        m_chainedMaster = master;
        m_savedBeforeScroll = chainBefore(master->beforeScroll, [this](TDataSet &) { DataSetBeforeScroll(); });
        m_savedAfterScroll = chainAfter(master->afterScroll, [this](TDataSet &) { DataSetAfterScroll(); });
    }
    m_chained = true;
}

// Restores by plain assignment, so a handler stacked on top after chain() must be taken off before
// this runs. A repeated call does nothing.
void TAbstractBrowserForm::unchain()
{
    if (!m_chained)
        return;
    if (m_dataSet) {
        m_dataSet->beforePost = m_savedBeforePost;
        m_dataSet->afterPost = m_savedAfterPost;
        m_dataSet->onNewRecord = m_savedNewRecord;
    }
    if (m_chainedMaster) {
        m_chainedMaster->beforeScroll = m_savedBeforeScroll;
        m_chainedMaster->afterScroll = m_savedAfterScroll;
    }
    m_chainedMaster = nullptr;
    m_chained = false;
}

// The order matters. The dataset is opened before the hooks go on, so scrolling during the opening
// reaches no form handler. The hooks go on before a new record is made, since DataSetNewRecord()
// is what fills in its default values.
void TAbstractBrowserForm::FormShowRecord()
{
    withWaitCursor([this] {
        BuildReportsMenu();
        TBrowserServices::instance().openDataSetWithLookups(*m_dataSet);
        if (!m_dataSet->canModify()) {
            A_NewRecord->setEnabled(false);
            A_NewRecordFromCopy->setEnabled(false);
        }
        // Deletion acts on the master row, so it is the master that has to be modifiable, while
        // adding depends on the edited dataset.
        if (TDataSet *master = GetMasterDataSet(); master && !master->canModify())
            A_DeleteRecord->setEnabled(false);
        chain();
        m_binder->load();
        const int mode = m_mode;
        // The mode is used up by one showing; the next plain opening must not insert or copy
        // again.
        m_mode = 0;
        if (mode == 1) {
            runGuarded([this] { NewRecord(); });
        } else if (mode == 2) {
            try {
                NewRecordFromCopy();
            } catch (const TGException &e) {
                // The half-made copy is dropped before the message appears. Closing is delayed
                // through the event loop because this code still runs inside the show event.
                runGuarded([this] { CancelRecord(); });
                ErrorMsg(gtr("Chyba při vytváření kopie záznamu!") + u'\r' + e.message());
                QTimer::singleShot(0, this, &QDialog::reject);
            }
        }
        // Called directly because a plain opening may bring no further state signal, and the
        // caption and navigation buttons must fit the loaded row.
        DataSourceStateChange();
    });
    m_scriptEvents->enabled = true;
    // OPEN_REC waits until the show event has finished. The form may have been closed in the
    // meantime, hence the second look at m_showing.
    QTimer::singleShot(0, this, [this] {
        if (m_showing)
            runGuarded([this] { fireEvent(QStringLiteral("OPEN_REC")); });
    });
}

// The hooks come off before the dataset is closed, so closing cannot run DataSetBeforeScroll() and
// post a record on the way out. The pick list goes first because it displays the same data.
void TAbstractBrowserForm::FormHideRecord()
{
    withWaitCursor([this] {
        closeLookupBox();
        m_scriptEvents->enabled = false;
        unchain();
        if (m_dataSet)
            TBrowserServices::instance().closeDataSetWithLookups(*m_dataSet);
        TBrowserServices::instance().refreshDatabaseCache();
    });
}

void TAbstractBrowserForm::DataSourceStateChange()
{
    if (!m_dataSet)
        return;
    switch (m_dataSet->state()) {
    case TDataSetState::Insert:
        // In insert mode the focus goes to the first usable control, unless the user is already in
        // the data panel. The search follows the object tree, not the tab order. isVisibleTo()
        // disregards whether the form itself is on screen yet. With the base caption "Faktura" the
        // title becomes "Faktura - [Režim vkládání]".
        if (!m_dataPanel->isAncestorOf(QApplication::focusWidget()))
            for (QWidget *w : m_dataPanel->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
                    w->setFocus();
                    break;
                }
        setWindowTitle(m_baseCaption + QStringLiteral(" - [") + gtr("Režim vkládání") + u']');
        break;
    case TDataSetState::Edit:
        setWindowTitle(m_baseCaption + QStringLiteral(" - [") + gtr("Režim editace") + u']');
        break;
    default:
        setWindowTitle(m_baseCaption);
        break;
    }
    UpdateNavigationActions();
}

// Navigation follows the master, while the post and cancel buttons follow the edited dataset. With
// no master, a closed one or an empty one, all four move actions are off.
void TAbstractBrowserForm::UpdateNavigationActions()
{
    TDataSet *master = GetMasterDataSet();
    const bool has = master && master->active() && !master->isEmpty();
    const bool atFirst = !has || master->currentRow() <= 0;
    // Rows count from zero and may be fetched in parts. On row 49 with 50 rows fetched, 49 + 1 >=
    // 50 holds, but this is the last record only if nothing more can be fetched; otherwise Next
    // and Last stay enabled.
    const bool atLast = !has || (master->currentRow() + 1 >= master->fetchedCount() && !master->canFetchMore());
    A_MoveToFirstRecord->setEnabled(has && !atFirst);
    A_MoveToPrevRecord->setEnabled(has && !atFirst);
    A_MoveToNextRecord->setEnabled(has && !atLast);
    A_MoveToLastRecord->setEnabled(has && !atLast);
    const bool editing = m_dataSet && m_dataSet->isEditing();
    A_PostCurrentRecord->setEnabled(editing);
    A_CancelCurrentRecord->setEnabled(editing);
}

// An action is allowed only if the user has the table right and the owning browser, when there is
// one, also has its matching action enabled. The F4 and F8 actions have an enabled state of their
// own, so it is copied at the end.
void TAbstractBrowserForm::UpdateRecordActions()
{
    if (!m_dataSet)
        return;
    const QString table = getDataSetTableName(*m_dataSet);
    const bool insert = TBrowserServices::instance().tableInsertRight(table);
    A_NewRecord->setEnabled(insert);
    A_NewRecordFromCopy->setEnabled(insert);
    A_DeleteRecord->setEnabled(TBrowserServices::instance().tableDeleteRight(table));
    if (TAbstractBrowser *b = ownerBrowser()) {
        A_NewRecord->setEnabled(A_NewRecord->isEnabled() && b->A_NewRecord->isEnabled());
        A_NewRecordFromCopy->setEnabled(A_NewRecordFromCopy->isEnabled() && b->A_NewRecordFromCopy->isEnabled());
        A_DeleteRecord->setEnabled(A_DeleteRecord->isEnabled() && b->A_DeleteRecord->isEnabled());
    }
    A_NewRecord_F4->setEnabled(A_NewRecord->isEnabled());
    A_DeleteRecord_F8->setEnabled(A_DeleteRecord->isEnabled());
    // The bound controls follow the user's field rights.
    for (QWidget *w : m_dataPanel->findChildren<QWidget *>()) {
        TDataBindingInfo binding;
        if (!dataBindingOf(w, binding) || !binding.dataSet || !binding.dataSet->active())
            continue;
        TField *f = binding.dataSet->findField(binding.fieldName);
        if (!f)
            continue;
        // Hiding takes precedence: a field the user may not read disappears, and one that may be
        // read but not edited stays visible but disabled. Controls with no binding, a closed
        // dataset or an unknown field are left as they are.
        if (!TBrowserServices::instance().fieldReadRight(*f))
            w->hide();
        else if (!TBrowserServices::instance().fieldEditRight(*f))
            w->setEnabled(false);
    }
}

// The event comes before the post, so the script still works with the record being left and its
// changes can go into the same post.
void TAbstractBrowserForm::DataSetBeforeScroll()
{
    fireEvent(QStringLiteral("CLOSE_REC"));
    PostRecord();
}

void TAbstractBrowserForm::DataSetAfterScroll()
{
    UpdateNavigationActions();
    // OPEN_REC is delayed until the code that caused the scroll has returned, so the script does
    // not run in the middle of a move.
    QTimer::singleShot(0, this, [this] {
        if (m_showing)
            runGuarded([this] { fireEvent(QStringLiteral("OPEN_REC")); });
    });
}

void TAbstractBrowserForm::DataSetNewRecord()
{
    TBrowserServices::instance().setDefaultValuesToRecord(*m_dataSet, true);
}

// Does nothing when no edit is under way, so callers may use it freely before any step that needs
// saved data. Failures leave by exception, and the caller's next step then does not happen.
void TAbstractBrowserForm::PostRecord()
{
    if (!m_dataSet || !m_dataSet->isEditing())
        return;
    withWaitCursor([this] {
        QWidget *focused = QApplication::focusWidget();
        const bool inForm = focused && isAncestorOf(focused);
        // Editors hand text typed but not yet committed to their fields first.
        for (TDBEdit *edit : m_dataPanel->findChildren<TDBEdit *>()) {
            if (!edit->isDirty())
                continue;
            edit->commit();
            // A refused value was shown already; the row stays in edit.
            if (!m_binder->lastError().isEmpty())
                throw EAbort(m_binder->lastError());
        }
        // Taken before the post, because posting ends the edit state. Only an edited detail row
        // causes the master row to be read again; an inserted one does not.
        const bool wasEdit = m_dataSet->state() == TDataSetState::Edit;
        m_dataSet->post();
        if (m_isDetailForm && wasEdit)
            if (TDataSet *master = GetMasterDataSet(); master && master->active() && !master->isEmpty())
                master->refreshRecord();
        // The focus is put back only if it was inside this form before, so a post started from
        // elsewhere does not pull it here.
        if (inForm && focused->isEnabled())
            focused->setFocus();
    });
}

void TAbstractBrowserForm::CancelRecord()
{
    if (!m_dataSet || !m_dataSet->isEditing())
        return;
    if (m_dataSet->state() != TDataSetState::Insert) {
        m_dataSet->cancel();
        return;
    }
    // Dropping the new row does not count as leaving a record.
    TDataSet *master = GetMasterDataSet();
    // The hook is DataSetBeforeScroll(), which would fire CLOSE_REC and call PostRecord() on the
    // very row being dropped. It is taken off for the duration of the cancel and put back on both
    // the normal and the failing path; otherwise later moves would no longer post.
    TDataSet::TNotify saved = master ? master->beforeScroll : TDataSet::TNotify();
    if (master)
        master->beforeScroll = nullptr;
    try {
        m_dataSet->cancel();
    } catch (...) {
        if (master)
            master->beforeScroll = saved;
        throw;
    }
    if (master)
        master->beforeScroll = saved;
}

// A failed post throws before insert(), so the unsaved record stays current. The default values
// arrive through the new-record hook.
void TAbstractBrowserForm::NewRecord()
{
    PostRecord();
    m_dataSet->insert();
}

void TAbstractBrowserForm::NewRecordFromCopy()
{
    withWaitCursor([this] {
        PostRecord();
        TBrowserServices::instance().copyCurrentRecord(*m_dataSet, false);
    });
}

// In a detail form this deletes the master row the user is positioned on, not the edited detail
// row.
void TAbstractBrowserForm::DeleteRecord()
{
    TDataSet *master = GetMasterDataSet();
    if (master)
        TBrowserServices::instance().deleteCurrentRecord(*master, true, GetSourceDescription(), false);
}

// Same as PostRecord(), but remembers when the row could no longer be located so that
// ShowRecordForm() can refresh the list. The case is recognized by comparing message text, so the
// error must be raised with exactly rowNotLocatedMessage(). The error is passed on either way.
void TAbstractBrowserForm::postNotingRefusal()
{
    try {
        PostRecord();
    } catch (const EDatabaseError &e) {
        if (e.message() == rowNotLocatedMessage())
            m_listOutdated = true;
        throw;
    }
}

// Takes first, prior, next or last as a member pointer. The explicit post comes before the move
// because the scroll hook also posts but does not note a lost row; by the time the hook runs,
// nothing is left to post.
void TAbstractBrowserForm::moveTo(void (TDataSet::*move)())
{
    withWaitCursor([&] {
        postNotingRefusal();
        if (TDataSet *master = GetMasterDataSet())
            (master->*move)();
    });
}

// CLOSE_REC fires before the post, so a script can still change the record. Events are then
// disabled so that posting and closing do not report the same record again. accept() is reached
// only when the post succeeded.
void TAbstractBrowserForm::okClicked()
{
    fireEvent(QStringLiteral("CLOSE_REC"));
    m_scriptEvents->enabled = false;
    try {
        postNotingRefusal();
    } catch (...) {
        // The form stays open with the row in edit: its scripts keep checking.
        m_scriptEvents->enabled = true;
        throw;
    }
    accept();
}

void TAbstractBrowserForm::stornoClicked()
{
    fireEvent(QStringLiteral("CLOSE_REC"));
    m_scriptEvents->enabled = false;
    QWidget *focused = QApplication::focusWidget();
    // Taking the focus away lets an editor that commits on losing it hand over its text, so that
    // hasChangesToDrop() sees the change. If the user decides to keep editing, the focus goes back
    // and the events are enabled again.
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
    if (hasChangesToDrop() && !WarnQuestMsg(gtr("Zrušit provedené změny?"), false)) {
        m_scriptEvents->enabled = true;
        if (focused && focused->isEnabled())
            focused->setFocus();
        return;
    }
    CancelRecord();
    reject();
}

// A row that is in edit or insert state but has not been modified is dropped without asking.
bool TAbstractBrowserForm::hasChangesToDrop() const
{
    return m_dataSet && m_dataSet->isEditing() && m_dataSet->modified();
}

// Collects the columns for the pick list: first those the query sorts by, then the primary key,
// then other fields in dataset order until there are four. Sorting by NAME and CITY with key ID
// gives three, so one more is added. The limit holds only for the fill-up; five sort columns all
// stay. Duplicates are found regardless of case, and fields the user may not read are left out.
QStringList TAbstractBrowserForm::lookupColumns() const
{
    TDataSet *master = GetMasterDataSet();
    QStringList names;
    if (!master)
        return names;
    auto add = [&](const TField *f) {
        if (f && !names.contains(f->fieldName(), Qt::CaseInsensitive) && TBrowserServices::instance().fieldReadRight(*f))
            names << f->fieldName();
    };
    const QString table = getDataSetTableName(*master);
    if (master->commandType() == TDataSet::TCommandType::Text) {
        const QString order = getSQLOrderByClause(master->sqlLines(), getDBPlatformOfDataSet(*master));
        for (const QString &item : order.split(u',', Qt::SkipEmptyParts)) {
            // Keeps the part before the first white space, so "CITY DESC" gives "CITY". A name
            // that is not a field name is looked up by the field's origin, and add() ignores it if
            // that finds nothing either.
            const QString name = item.trimmed().section(QRegularExpression(QStringLiteral("[\\t\\n\\r ]")), 0, 0);
            TField *f = master->findField(name);
            add(f ? f : findFieldByOrigin(*master, name));
        }
    }
    for (const QString &key : TBrowserServices::instance().primaryKeyFields(table))
        if (TBrowserServices::instance().effectiveFieldReadRight(table, key))
            add(master->findField(key));
    for (int i = 0; i < master->fieldCount() && names.size() < 4; ++i)
        if (shownTypeForLookup(*master->field(i)))
            add(master->field(i));
    return names;
}

void TAbstractBrowserForm::closeLookupBox()
{
    if (!m_lookupBox)
        return;
    QTableView *box = m_lookupBox;
    // Cleared before hiding, so a call that comes back here during hide() finds nothing to do. The
    // view is deleted later because this can run from one of its own signals.
    m_lookupBox = nullptr;
    box->hide();
    box->deleteLater();
    // Events come back only while the form is showing; during hiding and destruction they stay
    // off.
    if (m_scriptEvents && m_showing)
        m_scriptEvents->enabled = true;
}

// The current record is finished before the list opens: a failed post throws here and no list
// appears. A second call while the list is open does nothing.
void TAbstractBrowserForm::LookupMove()
{
    TDataSet *master = GetMasterDataSet();
    if (m_lookupBox || !m_dataSet || !master || !master->active())
        return;
    fireEvent(QStringLiteral("CLOSE_REC"));
    PostRecord();
    const QStringList columns = lookupColumns();
    auto *box = new QTableView(this);
    box->setObjectName(QStringLiteral("LookupBox"));
    box->setWindowFlags(Qt::Popup);
    // Owned by the view, so it goes away together with it.
    auto *model = new TDataSetModel(master, box);
    box->setModel(model);
    for (int c = 0; c < model->columnCount(); ++c) {
        const TField *f = model->fieldOfColumn(c);
        // All fields stay in the model and the unwanted ones are hidden, so the columns appear in
        // the model's order, not in the order lookupColumns() found them.
        box->setColumnHidden(c, !f || !columns.contains(f->fieldName(), Qt::CaseInsensitive));
    }
    box->setSelectionBehavior(QAbstractItemView::SelectRows);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->verticalHeader()->hide();
    // Rows that fit the form's height, but at least 10. With a height of 630 and a font height of
    // 16, a row counts as int(20.8) = 20, giving 600 / 20 = 30. The box is then as tall as the
    // smaller of that and the row count plus one for the header: 5 records give 6 * 22 = 132
    // pixels.
    const int rows = std::max(10, (height() - 30) / std::max(1, int(fontMetrics().height() * 1.3)));
    box->resize(std::max(300, m_toolBar->width()), std::min(rows, model->rowCount() + 1) * (fontMetrics().height() + 6));
    box->move(m_toolBar->mapToGlobal(QPoint(0, m_toolBar->height())));
    if (master->currentRow() >= 0)
        box->selectRow(master->currentRow());
    m_lookupBox = box;
    // Script events stay off while the list is open; closeLookupBox() enables them again before
    // the chosen move is made.
    m_scriptEvents->enabled = false;
    // The row number is read before the box is closed, since the index belongs to the box's model.
    // Record numbers start at one, so row 0 becomes record 1. The move then passes through the
    // scroll hooks like any other.
    auto choose = [this, master](const QModelIndex &index) {
        const int row = index.row();
        closeLookupBox();
        runGuarded([&] { master->setRecNo(row + 1); });
    };
    // Activation covers the keyboard and the click signal the mouse. Where a single click also
    // activates, both may arrive; the second then finds the box already closed and asks for the
    // same row.
    connect(box, &QTableView::activated, this, choose);
    connect(box, &QTableView::clicked, this, choose);
    box->show();
    box->setFocus();
}

// --- reports of the record form ---

void TAbstractBrowserForm::FillReportVariables(TGConfigurationContainer &variables)
{
    if (TAbstractBrowser *b = ownerBrowser())
        b->FillReportVariables(variables);
}

// Without a report service the menu is left empty and both the reports action and the print panel
// are disabled. The old entries are cleared first, so the menu can be rebuilt after the list of
// reports has changed.
void TAbstractBrowserForm::BuildReportsMenu()
{
    withWaitCursor([this] {
        m_reportsMenu->clear();
        TBrowserReportServices *reports = TBrowserReportServices::instance();
        A_Reports->setEnabled(reports != nullptr);
        m_printPanel->setEnabled(reports != nullptr);
        if (!reports)
            return;
        QStringList names;
        reports->getReportNames(GetReportsClassName(), names, true);
        for (const QString &name : names)
            m_reportsMenu->addAction(name);
    });
}

void TAbstractBrowserForm::ReportMenuItemClick(QAction *item)
{
    const QString name = item->text().remove(u'&');
    // A remembered button means the menu was opened to choose the default report, so the name is
    // stored and nothing runs. Otherwise the report is previewed.
    if (m_reportButton) {
        SetDefaultReportName(name);
        m_reportButton = nullptr;
        return;
    }
    RunReport(name, true);
}

// An empty result means that no default has been chosen, and the print actions then offer the menu
// instead.
QString TAbstractBrowserForm::GetDefaultReportName() const
{
    return m_formSettings ? m_formSettings->currentGetStringDefault(QStringLiteral("DefaultReportName"), {}) : QString();
}

void TAbstractBrowserForm::SetDefaultReportName(const QString &name)
{
    if (m_formSettings)
        m_formSettings->currentSetStringDefault(QStringLiteral("DefaultReportName"), name, {});
}

void TAbstractBrowserForm::PopupReportsMenu(QWidget *control)
{
    // Set before exec(), because the aboutToShow handler reads it to decide whether to keep the
    // button. exec() returns only after the menu has closed and the click has been handled, so
    // both marks can be reset right after it.
    m_reportsMenu->setProperty("kvorixChoosingDefault", true);
    m_reportButton = control;
    const QPoint at = control ? control->mapToGlobal(QPoint(0, control->height())) : QCursor::pos();
    m_reportsMenu->exec(at);
    m_reportsMenu->setProperty("kvorixChoosingDefault", false);
    m_reportButton = nullptr;
}

void TAbstractBrowserForm::RunReport(const QString &reportName, bool preview)
{
    TBrowserReportServices *reports = TBrowserReportServices::instance();
    if (!reports || !m_dataSet)
        return;
    // Posted first so that the report works with the record as saved; if the post fails, no report
    // is started.
    PostRecord();
    auto variables = TGConfigurationContainer::Create();
    FillReportVariables(*variables);
    if (preview)
        reports->previewReport(GetReportsClassName(), reportName, *m_dataSet, nullptr, true, variables.get());
    else
        reports->printReport(GetReportsClassName(), reportName, *m_dataSet, nullptr, true, variables.get(), true, 0, 1);
}

void TAbstractBrowserForm::ShowReports()
{
    TBrowserReportServices *reports = TBrowserReportServices::instance();
    if (!reports || !m_dataSet)
        return;
    // The report dialog works on the form's own dataset and may leave it on another row, so the
    // position is remembered and restored on both the normal and the failing path. The bookmark is
    // checked because the row may be gone by then.
    const TBookmark row = m_dataSet->active() ? m_dataSet->getBookmark() : TBookmark();
    auto restore = [&] {
        if (m_dataSet->active() && m_dataSet->bookmarkValid(row))
            m_dataSet->gotoBookmark(row);
    };
    auto variables = TGConfigurationContainer::Create();
    FillReportVariables(*variables);
    // Stands in when the form has no settings container; what the dialog stores in it lasts only
    // for this call.
    TGConfigurationContainer own;
    TGConfigurationContainer *settings = m_formSettings ? m_formSettings->setContext(QStringLiteral("Reports"), true)
                                                        : &own;
    if (m_formSettings)
        m_formSettings->setContext(QString(), false);
    try {
        reports->showListReports(this, *settings, GetReportsClassName(), *m_dataSet, nullptr, true, variables.get());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Reports may have been added, renamed or removed in the dialog, so the drop-down menu is
    // rebuilt.
    BuildReportsMenu();
}
