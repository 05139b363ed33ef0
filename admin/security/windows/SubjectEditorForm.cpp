/*
 * Runs an editor window in which the current row of Query decides what the rights pages and the
 * members list show. The scroll handlers store the page and row being left and load those of the
 * row arrived at. The actions lead to operations that ask through askName and askChoice, pass the
 * change to the derived editor's virtual methods and then reopen the list or refresh the members.
 * A derived editor calls open once its own controls exist. While the list is reopened
 * m_scrollHandlers is false, so that the moves inside it neither store nor load anything.
 */
#include "SubjectEditorForm.h"

#include "DBSecurity.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "SecurityAdministration.h"
#include "TDataSet.h"
#include "TDataSetGridLink.h"
#include "TDataSetModel.h"
#include "TFieldBinder.h"
#include "TSubjectAdministration.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Several of the offered names chosen at once.
bool chooseNames(QWidget *owner, const QString &caption, const QString &title, const QStringList &offered,
                 QStringList &chosen)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("ChoiceDialog"));
    dialog.setWindowTitle(caption);
    auto *layout = new QHBoxLayout(&dialog);
    auto *left = new QVBoxLayout;
    auto *label = new QLabel(title, &dialog);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    left->addWidget(label);
    auto *list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems(offered);
    list->sortItems();
    left->addWidget(list);
    layout->addLayout(left, 1);
    auto *buttons = new QDialogButtonBox(Qt::Vertical, &dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(260, 250);
    PlaceDialogOverOwner(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's list is touched only after OK; OK with nothing selected gives true and adds no
    // name, which addMembers treats like a cancel.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            chosen << list->item(i)->text();
    return true;
}

} // namespace

// Builds the controls and connections but loads no data. Loading waits for open, because it
// reaches virtual methods such as membersOf and beforePost, which the derived class cannot answer
// while this constructor runs.
TSubjectEditorForm::TSubjectEditorForm(QWidget *owner, TGConfigurationContainer &settings, TSecurity &security,
                                       TSecurityHooks &hooks, const TMenuItemInfo &mainMenu,
                                       TRightsPagesWidget::TMode mode, TTexts texts)
    : TAbstractForm(owner),
      m_security(security),
      m_hooks(hooks),
      m_settings(settings),
      m_pages(security),
      m_mainMenu(mainMenu),
      m_texts(std::move(texts))
{
    resize(900, 600);
    // Several actions start without text; buttons made by buttonOf follow any text set on them
    // later.
    A_New = makeAction("A_New", QString(), QString());
    A_NewAsCopy = makeAction("A_NewAsCopy", QString(), QString());
    A_Rename = makeAction("A_Rename", QString(), QString());
    A_Delete = makeAction("A_Delete", QString(), QString());
    A_Find = makeAction("A_Find", QStringLiteral("Vyhledat"), QString());
    A_Close = makeAction("A_Close", QStringLiteral("&Zavřít"), QString());
    A_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    A_AddMembers = makeAction("A_AddMembers", QString(), QString());
    A_RemoveMembers = makeAction("A_RemoveMembers", QString(), QString());

    Query = new TDataSet(security.connection(), this);
    Splitter = new QSplitter(Qt::Horizontal, this);
    auto *listPanel = new QWidget(Splitter);
    listPanel->setObjectName(QStringLiteral("ListPanel"));
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *listTitle = new QLabel(m_texts.listTitle, listPanel);
    QFont bold = listTitle->font();
    bold.setBold(true);
    listTitle->setFont(bold);
    listLayout->addWidget(listTitle);
    DBGrid = new QTableView(listPanel);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->verticalHeader()->hide();
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    DBGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listLayout->addWidget(DBGrid);

    RightsPages = new TRightsPagesWidget(m_pages, mode, Splitter);
    // The pages ask for the name when they need it, so their questions name the subject that is
    // current at that moment.
    RightsPages->subjectName = [this] { return currentSubject(); };
    m_members = new QGroupBox(m_texts.membersTitle, RightsPages->basicPage());
    auto *membersLayout = new QVBoxLayout(m_members);
    ListMembers = new QListWidget(m_members);
    membersLayout->addWidget(ListMembers);
    auto *memberButtons = new QHBoxLayout;
    memberButtons->addWidget(buttonOf(A_AddMembers, m_members));
    memberButtons->addWidget(buttonOf(A_RemoveMembers, m_members));
    membersLayout->addLayout(memberButtons);
    // Extra width goes to the rights pages when the window grows; the subject list keeps its size.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({195, 700});

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addActions({A_New, A_NewAsCopy, A_Rename, A_Delete});
    m_toolBar->addSeparator();
    m_toolBar->addAction(A_Find);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(buttonOf(A_Close, this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_toolBar);
    layout->addWidget(Splitter, 1);
    layout->addLayout(closeRow);
    // A shortcut works only once its action belongs to a widget; added to the form, Escape on
    // A_Close works throughout the window.
    for (QAction *a : {A_New, A_NewAsCopy, A_Rename, A_Delete, A_Find, A_Close})
        addAction(a);

    connect(A_New, &QAction::triggered, this, [this] { runShowingErrors([this] { createSubject(false); }); });
    connect(A_NewAsCopy, &QAction::triggered, this, [this] { runShowingErrors([this] { createSubject(true); }); });
    connect(A_Rename, &QAction::triggered, this, [this] { runShowingErrors([this] { renameSubject(); }); });
    connect(A_Delete, &QAction::triggered, this, [this] { runShowingErrors([this] { deleteSubject(); }); });
    connect(A_AddMembers, &QAction::triggered, this, [this] { runShowingErrors([this] { addMembers(); }); });
    connect(A_RemoveMembers, &QAction::triggered, this, [this] { runShowingErrors([this] { removeMember(); }); });
    connect(A_Find, &QAction::triggered, this, [this] {
        QString beginning;
        if (Input(this, m_texts.findCaption, m_texts.namePrompt, 0, beginning))
            runShowingErrors([this, beginning] { findSubject(beginning); });
    });
    // QDialog::accept ends in done, so closing this way also stores the current subject.
    connect(A_Close, &QAction::triggered, this, &QDialog::accept);
    // The pages widget connected its own pageChanged slot in its constructor, so it runs first;
    // here the page has already been switched or turned back.
    connect(RightsPages, &QTabWidget::currentChanged, this, [this] { updateActions(); });

    // The default questions; both are plain function members, so they can be replaced before an
    // operation runs.
    askName = [this](const QString &caption, QString &name) {
        return Input(this, caption, m_texts.namePrompt + QLatin1Char(':'), SecurityAdministration::kMaxNameLength,
                     name);
    };
    askChoice = [this](const QStringList &offered, QStringList &chosen) {
        return chooseNames(this, m_texts.choiceCaption, m_texts.choiceTitle, offered, chosen);
    };
    m_binder = new TFieldBinder(Query, this);
}

// Query is a child object and is destroyed only after this class's members are gone. Its handlers
// capture this, so they are detached first, or a late scroll or post would call into a
// half-destroyed form.
TSubjectEditorForm::~TSubjectEditorForm()
{
    m_scrollHandlers = false;
    Query->beforeScroll = nullptr;
    Query->afterScroll = nullptr;
    Query->beforePost = nullptr;
}

void TSubjectEditorForm::open(const QString &listSQL, const QVariantMap &parameters)
{
    TWaitCursorScope wait;
    // The order counts: the model gets its row and builds its menu, tables and reports before
    // buildFromModel, because the widget's items keep row numbers and node pointers into those
    // structures.
    m_pages.setSubjectRow(Query);
    m_pages.tableRightChanged = [this](TRightsPages::TTableRight kind, const QString &table, bool value) {
        tableRightChanged(kind, currentSubject(), table, value);
    };
    m_pages.buildMenuRightsTree(m_mainMenu);
    m_pages.loadTables();
    m_pages.buildReportRightsTree();
    RightsPages->buildFromModel();

    Query->beforeScroll = [this](TDataSet &) {
        if (m_scrollHandlers)
            leaveSubject();
    };
    Query->afterScroll = [this](TDataSet &) {
        if (m_scrollHandlers)
            currentChanged();
    };
    Query->beforePost = [this](TDataSet &row) { beforePost(row); };
    Query->setSQL(listSQL);
    Query->parameters().paramByName(QStringLiteral("applicationID"))
        .setValue(SecurityAdministration::applicationID(m_security));
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        Query->parameters().paramByName(it.key()).setValue(it.value());
    Query->open();
    Query->fieldByName(m_texts.nameColumn).setDisplayLabel(m_texts.listTitle);
    m_gridLink = new TDataSetGridLink(DBGrid, Query);
    const int nameColumn = m_gridLink->model()->columnOfField(m_texts.nameColumn);
    // The other columns stay in the data set for the pages and the binder; the grid shows just the
    // name.
    for (int c = 0; c < m_gridLink->model()->columnCount(); ++c)
        DBGrid->setColumnHidden(c, c != nameColumn);
    m_binder->load();
    // Setting the index emits no signal when page 0 is already current, so currentChanged loads
    // the page explicitly.
    RightsPages->setCurrentIndex(0);
    currentChanged();
}

QAction *TSubjectEditorForm::makeAction(const char *name, const QString &text, const QString &hint)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

QPushButton *TSubjectEditorForm::buttonOf(QAction *action, QWidget *parent)
{
    auto *button = new QPushButton(action->text(), parent);
    // In a dialog an auto-default button would be pressed by Enter; these must not be.
    button->setAutoDefault(false);
    // Copies name, text, tooltip and enabled state from the action, now and on each later change.
    // The name swaps its two-character prefix: "A_Close" gives "B_Close".
    const auto follow = [button, action] {
        button->setObjectName(QStringLiteral("B_") + action->objectName().mid(2));
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
    };
    follow();
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // With the button as context object the connection ends when the button is destroyed, so
    // follow never touches a dead button.
    QObject::connect(action, &QAction::changed, button, follow);
    return button;
}

// An empty result means that there is no subject: the query is closed or has no rows. Callers test
// for that instead of looking at the query.
QString TSubjectEditorForm::currentSubject() const
{
    if (!Query->active() || Query->isEmpty())
        return QString();
    return Query->fieldByName(m_texts.nameColumn).asString().trimmed();
}

void TSubjectEditorForm::postSubject()
{
    if (!Query->isEditing())
        return;
    // A refused post must not leave the row in edit mode, or the next move would meet the same
    // error. The edit is cancelled, the bound controls are reloaded from the row, and the error
    // goes on to the caller.
    try {
        Query->post();
    } catch (...) {
        Query->cancel();
        m_binder->load();
        throw;
    }
}

void TSubjectEditorForm::leaveSubject()
{
    if (currentSubject().isEmpty())
        return;
    // The page is stored before the post because the rights model works on this same row and may
    // still change it. An error from either step reaches the caller, which then does not go on.
    RightsPages->storeActivePage();
    postSubject();
}

// Brings the window in line with the current row after a scroll, the first open or a reopen. It
// also runs when there is no subject, leaving the members list empty and most actions disabled.
void TSubjectEditorForm::currentChanged()
{
    RightsPages->loadActivePage();
    refreshMembers();
    subjectChanged();
    updateActions();
}

void TSubjectEditorForm::refreshMembers()
{
    ListMembers->clear();
    const QString subject = currentSubject();
    if (!subject.isEmpty())
        ListMembers->addItems(membersOf(subject));
    // Selecting the first member gives removeMember a current item without a click.
    if (ListMembers->count())
        ListMembers->setCurrentRow(0);
}

// The subject operations are offered on the basic page only, and those that need a subject also
// require a current one. The member actions need no page test, as their group box lies on the
// basic page.
void TSubjectEditorForm::updateActions()
{
    const bool basic = RightsPages->currentIndex() == TRightsPages::Basic;
    const bool any = !currentSubject().isEmpty();
    A_New->setEnabled(basic);
    A_NewAsCopy->setEnabled(basic && any);
    A_Rename->setEnabled(basic && any);
    A_Delete->setEnabled(basic && any);
    A_AddMembers->setEnabled(any);
    A_RemoveMembers->setEnabled(any);
}

// The handlers come back on even when the work raises. Calls must not be nested: the inner one
// would turn them on again while the outer work is still running.
void TSubjectEditorForm::withoutScrollHandlers(const std::function<void()> &work)
{
    m_scrollHandlers = false;
    try {
        work();
    } catch (...) {
        m_scrollHandlers = true;
        throw;
    }
    m_scrollHandlers = true;
}

void TSubjectEditorForm::reopenAt(const QString &subject)
{
    withoutScrollHandlers([&] {
        // Closing and opening fetches the list again, which brings in a created or renamed
        // subject. With an empty name the cursor stays where the open put it.
        Query->close();
        Query->open();
        if (!subject.isEmpty())
            Query->locate(m_texts.nameColumn, subject);
    });
    // The model is reset because the rows behind it were replaced, and the column hiding is
    // applied again as in open.
    m_gridLink->model()->reset();
    const int nameColumn = m_gridLink->model()->columnOfField(m_texts.nameColumn);
    for (int c = 0; c < m_gridLink->model()->columnCount(); ++c)
        DBGrid->setColumnHidden(c, c != nameColumn);
    m_gridLink->showCurrentRecord();
    m_binder->load();
    // The scroll handlers were off during the move, so the pages, members and actions are brought
    // up to date here.
    currentChanged();
}

void TSubjectEditorForm::createSubject(bool asCopy)
{
    // The template's name is read first and its edits are stored next, so a copy starts from what
    // the user sees on the screen.
    const QString templateName = currentSubject();
    leaveSubject();
    // Without a current subject a copy turns into a plain new one, with the matching caption.
    asCopy = asCopy && !templateName.isEmpty();
    const QString caption = asCopy ? m_texts.copyCaption.arg(templateName) : m_texts.newCaption;
    QString name;
    // Asks until the name is accepted or the question is cancelled. The normalised text stays in
    // name, so a refused entry is proposed again for correction.
    for (;;) {
        if (!askName(caption, name))
            return;
        name = SecurityAdministration::normalizedName(name);
        const QString error = administration().newNameError(name);
        if (error.isEmpty())
            break;
        ErrorMsg(error);
    }
    const QString stored = create(name, asCopy, templateName);
    // An empty name means that a further question was cancelled; the list then stays as it is.
    if (!stored.isEmpty())
        reopenAt(stored);
}

void TSubjectEditorForm::renameSubject()
{
    const QString oldName = currentSubject();
    // A subject that may not be renamed is refused here, before anything is stored or asked.
    checkCanRename(oldName);
    leaveSubject();
    QString name = oldName;
    if (!askName(m_texts.renameCaption, name))
        return;
    TWaitCursorScope wait;
    // rename receives the name as typed, while the list is searched for its normalised form.
    if (rename(oldName, name))
        reopenAt(SecurityAdministration::normalizedName(name));
}

void TSubjectEditorForm::deleteSubject()
{
    const QString name = currentSubject();
    checkCanDelete(name);
    // Pending edits are stored before the question, so answering no loses nothing.
    leaveSubject();
    if (!QuestMsg(m_texts.deleteQuestion.arg(name), false))
        return;
    TWaitCursorScope wait;
    remove(name);
    // The deleted name can no longer be located, so none is given.
    reopenAt(QString());
}

void TSubjectEditorForm::addMembers()
{
    const QString subject = currentSubject();
    QStringList chosen;
    if (!askChoice(candidatesFor(subject), chosen) || chosen.isEmpty())
        return;
    TWaitCursorScope wait;
    try {
        addChosen(subject, chosen);
    } catch (...) {
        refreshMembers();
        throw;
    }
    refreshMembers();
}

void TSubjectEditorForm::removeMember()
{
    const QString subject = currentSubject();
    QListWidgetItem *item = ListMembers->currentItem();
    if (!item)
        return;
    removeChosen(subject, item->text());
    // Read again whatever the answer was, since removeChosen asks the user itself and reports
    // nothing back.
    refreshMembers();
}

void TSubjectEditorForm::findSubject(const QString &beginning)
{
    // Matches the beginning without regard to case, so "nov" finds "Novotny". The move runs the
    // scroll handlers, so the subject being left is stored first.
    if (!beginning.isEmpty())
        Query->locate(m_texts.nameColumn, beginning,
                      int(TLocateOption::CaseInsensitive) | int(TLocateOption::PartialKey));
}

void TSubjectEditorForm::done(int result)
{
    // The window closes even if the store is refused; the user sees the message first. Exceptions
    // other than TGException pass through and skip the closing.
    try {
        leaveSubject();
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
    TAbstractForm::done(result);
}
