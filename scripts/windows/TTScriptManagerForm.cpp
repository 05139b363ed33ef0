/*
 * Runs the script manager window, with the tree of scripts by category beside the user values and
 * description of the selected one. Each ScriptNode keeps its own copy of the stored row and the
 * containers decoded from it, and ValuesFrame works on the node's userValues through a pointer.
 * Edits must therefore reach the store through savePendingValues before a node is reloaded or the
 * tree refilled. Commands go through TScriptManager, then refresh the node concerned or, after a
 * load, the whole tree; showSelection and updateActions bring panes and commands back in step with
 * the current node.
 */
#include "TTScriptManagerForm.h"

#include "EventLog.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "ProgramSwitches.h"
#include "ScriptEventSources.h"
#include "ScriptPictures.h"
#include "ShowError.h"
#include "TScriptNameDialogForm.h"
#include "TUserVariableValuesFrame.h"
#include "ScriptUserVariables.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// ScriptKind is set by ScriptNode's constructor alone. The static_casts from QTreeWidgetItem to
// ScriptNode rest on this, so no plain item may be given that type.
enum NodeKind { CategoryKind = QTreeWidgetItem::UserType + 1, ScriptKind };

// These strings are the keys of the stored layout, read in the constructor and written in
// saveSettings. Under a changed key the old values are no longer found and the defaults apply.
const QString kRightWidth = QStringLiteral("P_Right.Width");
// What the window manager's frame takes of the screen's width, at most.
constexpr int kFrameAllowance = 16;
const QString kInfoHeight = QStringLiteral("P_Info.Height");
const QString kSavingDestDir = QStringLiteral("SavingDestDir");
const QString kFrameStatus = QStringLiteral("FrameStatus");
constexpr int kSplitterMinimum = 100;

const QColor kModified(128, 0, 0);
const QColor kModifiedSelected(255, 128, 128);

// Draws a modified script in maroon, or light red while selected.
class ScriptNodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The flag is put on script nodes by take and updateNodeText. Category nodes have no such
        // data, which reads as false, so they keep the normal colours.
        if (!index.data(Qt::UserRole + 1).toBool())
            return;
        const bool selected = option->state & QStyle::State_Selected;
        option->palette.setColor(QPalette::Text, kModified);
        option->palette.setColor(QPalette::HighlightedText, selected ? kModifiedSelected : kModified);
    }
};

} // namespace

// A script's node with its record: the row's values and both containers.
class TTScriptManagerForm::ScriptNode : public QTreeWidgetItem {
public:
    explicit ScriptNode(QTreeWidgetItem *parent) : QTreeWidgetItem(parent, ScriptKind) {}
    TScriptRow row;
    TGConfigurationContainer script;
    TGConfigurationContainer userValues;

    // Replaces the whole record. Both containers are cleared first because empty bytes are not
    // loaded, and the former content would otherwise stay. The containers remain the same objects,
    // so a pointer to userValues outlives a reload. Text and icon are left to updateNodeText,
    // which has to follow.
    void take(const TScriptRow &r)
    {
        row = r;
        script.currentClear();
        userValues.currentClear();
        if (!r.scriptCCF.isEmpty())
            script.loadFromBytes(r.scriptCCF);
        if (!r.userValuesCCF.isEmpty())
            userValues.loadFromBytes(r.userValuesCCF);
        setData(0, Qt::UserRole + 1, r.modified);
    }
};

// The order of the steps matters: the actions come before the menu and tool bar that show them,
// the panes before the settings that size them, and m_manager before fillTree, which reads its
// store.
TTScriptManagerForm::TTScriptManagerForm(QWidget *owner, const TScriptManagerContext &context)
    : TAbstractForm(owner, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("TScriptManagerForm"));
    setWindowTitle(QStringLiteral("Manažer skriptů"));
    setProperty("helpContext", 5100);
    setModal(false);
    resize(800, 520);

    auto makeAction = [this](const QString &text, const QString &hint, const QList<QKeySequence> &keys, auto slot) {
        auto *a = new QAction(text, this);
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        // Adding the action to the window itself keeps its shortcut working even when, like the
        // closing action, it sits in no menu or tool bar.
        addAction(a);
        return a;
    };
    using F = TTScriptManagerForm;
    A_ExecuteScript = makeAction(u"Provést skript"_qs, {}, {Qt::Key_F9}, &F::A_ExecuteScriptExecute);
    A_NewScript = makeAction(u"Nový skript..."_qs, u"Vytvořit nový skript"_qs,
                             {QKeySequence(Qt::ALT | Qt::Key_Insert), Qt::Key_F4}, &F::A_NewScriptExecute);
    A_NewFromCopy = makeAction(u"Nový skript z kopie aktuálního..."_qs, u"Vytvořit nový skript z kopie aktuálního skriptu"_qs,
                               {QKeySequence(Qt::CTRL | Qt::Key_K)}, &F::A_NewFromCopyExecute);
    A_EditScript = makeAction(u"Editace skriptu..."_qs, u"Editovat skript"_qs,
                              {QKeySequence(Qt::CTRL | Qt::Key_Return), Qt::Key_F5}, &F::A_EditScriptExecute);
    A_RenameScript = makeAction(u"Přejmenovat skript..."_qs, u"Přejmenovat skript"_qs, {Qt::Key_F2},
                                &F::A_RenameScriptExecute);
    A_DeleteScript = makeAction(u"Zrušit skript"_qs, u"Zrušit aktuální skript"_qs,
                                {QKeySequence(Qt::ALT | Qt::Key_Delete)}, &F::A_DeleteScriptExecute);
    A_LoadScript = makeAction(u"Načíst skript..."_qs, u"Načíst skript ze souboru"_qs,
                              {QKeySequence(Qt::CTRL | Qt::Key_L)}, &F::A_LoadScriptExecute);
    A_SaveScript = makeAction(u"Uložit skript..."_qs, u"Uložit skript do souboru"_qs,
                              {QKeySequence(Qt::CTRL | Qt::Key_S)}, &F::A_SaveScriptExecute);
    A_Show_Hide_ExtInfo = makeAction(u"Zobrazit/skrýt rozšiřující informace"_qs, {}, {}, &F::A_Show_Hide_ExtInfoExecute);
    A_Show_Hide_ExtInfo->setCheckable(true);
    // Esc closes the window, as it closes every dialog.
    auto *close = makeAction(u"Zavřít"_qs, u"Zavřít manažer skriptů"_qs, {Qt::Key_Escape}, &QWidget::close);
    close->setObjectName(QStringLiteral("A_Close"));

    WindowMenu = new QMenu(QStringLiteral("Aktuální okno"), this);
    WindowMenu->addAction(A_ExecuteScript);
    WindowMenu->addSeparator();
    WindowMenu->addActions({A_NewScript, A_NewFromCopy, A_EditScript, A_RenameScript});
    WindowMenu->addSeparator();
    WindowMenu->addAction(A_DeleteScript);
    WindowMenu->addSeparator();
    WindowMenu->addActions({A_LoadScript, A_SaveScript});

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addAction(A_ExecuteScript);
    toolBar->addSeparator();
    toolBar->addActions({A_NewScript, A_NewFromCopy, A_EditScript, A_RenameScript});
    toolBar->addSeparator();
    // The delete button follows the selection; the action follows the right.
    DeleteButton = new QToolButton(toolBar);
    DeleteButton->setText(A_DeleteScript->text());
    DeleteButton->setToolTip(A_DeleteScript->toolTip());
    connect(DeleteButton, &QToolButton::clicked, A_DeleteScript, &QAction::trigger);
    toolBar->addWidget(DeleteButton);
    toolBar->addSeparator();
    toolBar->addActions({A_LoadScript, A_SaveScript});
    toolBar->addSeparator();
    toolBar->addAction(A_Show_Hide_ExtInfo);

    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    // Nodes are sorted by the text they show, so a category takes its place by its label, and the
    // "<S> " prefix of the extra information moves a script among its neighbours.
    Tree->setSortingEnabled(true);
    Tree->sortByColumn(0, Qt::AscendingOrder);
    Tree->setItemDelegate(new ScriptNodeDelegate(Tree));
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { WindowMenu->exec(Tree->viewport()->mapToGlobal(at)); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *, QTreeWidgetItem *previous) {
        // While the tree is being refilled or a node deleted, previous may be a node that is going
        // away, so it must not be touched.
        if (m_filling)
            return;
        // The node being left is saved first, because showSelection then gives the frame to the
        // new node.
        savePendingValues(previous && previous->type() == ScriptKind ? static_cast<ScriptNode *>(previous) : nullptr);
        showSelection();
    });
    connect(Tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon)); });
    connect(Tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon)); });

    ValuesFrame = new TUserVariableValuesFrame(this);
    MemoDescription = new QPlainTextEdit(this);
    MemoDescription->setReadOnly(true);
    SplitterInfo = new QSplitter(Qt::Vertical, this);
    SplitterInfo->addWidget(ValuesFrame);
    SplitterInfo->addWidget(MemoDescription);
    SplitterInfo->setChildrenCollapsible(false);
    ValuesFrame->setMinimumHeight(kSplitterMinimum);
    MemoDescription->setMinimumHeight(kSplitterMinimum);
    SplitterRight = new QSplitter(Qt::Horizontal, this);
    SplitterRight->addWidget(Tree);
    SplitterRight->addWidget(SplitterInfo);
    SplitterRight->setChildrenCollapsible(false);
    SplitterInfo->setMinimumWidth(kSplitterMinimum);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(SplitterRight, 1);
    // Opened for the first time, the window shows every command of its tool
    // bar, as far as its screen is wide (those left over in the bar's menu »).
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int widest = shown ? shown->availableGeometry().width() - kFrameAllowance : width();
    // For example, with a tool bar 1100 wide, an available width of 1920 opens the window at 1100
    // and one of 1024 opens it at 1008. Without a screen the limit is the present width, so the
    // window stays at 800.
    resize(std::min(std::max(width(), toolBar->sizeHint().width()), widest), height());

    if (TGConfigurationContainer *s = m_context.settings) {
        if (const TGConfigurationContainer *status = s->currentFindElement(kFrameStatus); status && status->isContainer())
            ValuesFrame->loadColumnWidths(*status);
        // The right pane keeps its stored width and the tree takes the rest: a window 1100 wide
        // with 420 stored gives 680 and 420. A stored 30 is raised to 100, the minimum set on the
        // panes. The heights below are worked out in the same way.
        const int rightWidth = std::max(kSplitterMinimum, s->currentGetIntegerDefault(kRightWidth, 420));
        SplitterRight->setSizes({std::max(kSplitterMinimum, width() - rightWidth), rightWidth});
        const int infoHeight = std::max(kSplitterMinimum, s->currentGetIntegerDefault(kInfoHeight, 150));
        SplitterInfo->setSizes({std::max(kSplitterMinimum, height() - infoHeight), infoHeight});
    }

    m_manager = std::make_unique<TScriptManager>(m_context.connection, m_context.applicationID, m_context.userName,
                                                 m_context.variablesHook);
    runHandler([this] { fillTree(); });
    updateActions();
}

// Covers a window destroyed without having been closed; after closeEvent the flag is set and
// nothing is saved twice. This has to happen in the destructor's body, while the tree, the frame
// and the manager still exist.
TTScriptManagerForm::~TTScriptManagerForm()
{
    if (!m_closed) {
        savePendingValues(currentScript());
        saveSettings();
    }
}

// Without a callback there is no right. The callback is asked anew at each call, so a changed
// right counts from the next check on.
bool TTScriptManagerForm::right() const
{
    return m_context.editScriptsRight && m_context.editScriptsRight();
}

// Null both for a category and for no selection, so callers have to test the result.
TTScriptManagerForm::ScriptNode *TTScriptManagerForm::currentScript() const
{
    QTreeWidgetItem *item = Tree->currentItem();
    return item && item->type() == ScriptKind ? static_cast<ScriptNode *>(item) : nullptr;
}

QString TTScriptManagerForm::selectedCategory() const
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item)
        return QString();
    if (item->type() == ScriptKind)
        return static_cast<ScriptNode *>(item)->row.category;
    // The plain category is kept in the data, since the node's text is a label made by
    // eventSourceLabel and may differ from it.
    return item->data(0, Qt::UserRole).toString();
}

QString TTScriptManagerForm::selectedScript() const
{
    const ScriptNode *node = currentScript();
    return node ? node->row.name : QString();
}

// Searches by the stored category, not by the label shown. The result can be null when create is
// false; otherwise a missing node is added at the top level.
QTreeWidgetItem *TTScriptManagerForm::categoryNode(const QString &category, bool create)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (Tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == category)
            return Tree->topLevelItem(i);
    if (!create)
        return nullptr;
    auto *node = new QTreeWidgetItem(Tree, CategoryKind);
    // A window's events under the window's caption as well as its class.
    node->setText(0, eventSourceLabel(category));
    node->setData(0, Qt::UserRole, category);
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    return node;
}

TTScriptManagerForm::ScriptNode *TTScriptManagerForm::addScriptNode(QTreeWidgetItem *category, const TScriptRow &row)
{
    auto *node = new ScriptNode(category);
    // The record must be in place first, as updateNodeText reads both the row and the script
    // container.
    node->take(row);
    updateNodeText(node);
    return node;
}

// Builds the text for display alone; lookups use row.name. With the extra information on, a system
// script Import last changed at 14:05 shows as "<S> Import <date 14:05>", the date in the locale's
// short form. A change date of 0 adds nothing.
void TTScriptManagerForm::updateNodeText(ScriptNode *node)
{
    QString text = node->row.name;
    if (A_Show_Hide_ExtInfo->isChecked()) {
        if (node->row.system)
            text.prepend(QStringLiteral("<S> "));
        const TDateTime changed = node->script.currentGetDateTimeDefault(QStringLiteral("LastChangeDateTime"), 0);
        if (changed != 0) {
            const QDateTime at = dateTimeToQDateTime(changed);
            text += QStringLiteral(" <%1 %2>").arg(QLocale().toString(at.date(), QLocale::ShortFormat),
                                                   at.time().toString(QStringLiteral("hh:mm")));
        }
    }
    node->setText(0, text);
    node->setData(0, Qt::UserRole + 1, node->row.modified);
    node->setIcon(0, TScriptManager::IsLocked(node->script) ? QIcon(lockPicture()) : scriptIcon());
}

// Rebuilds all nodes from the store, so values still unsaved in the old nodes are lost unless the
// caller saves them first. The flag silences the selection handler meanwhile, and showSelection at
// the end makes up for the calls it skipped.
void TTScriptManagerForm::fillTree()
{
    m_filling = true;
    Tree->clear();
    ValuesFrame->clear();
    MemoDescription->clear();
    QTreeWidgetItem *category = nullptr;
    for (const TScriptRow &row : m_manager->store().allRows()) {
        // The comparison merely spares a search when the category repeats. categoryNode finds an
        // existing node anyway, so the rows of a category need not be adjacent.
        if (!category || category->data(0, Qt::UserRole).toString() != row.category)
            category = categoryNode(row.category, true);
        addScriptNode(category, row);
    }
    m_filling = false;
    showSelection();
}

// The children of a category are all ScriptNodes, which the cast relies on. Making the node
// current runs the selection handler, which saves the node left and fills the panes. If the
// category or name is not found, the selection stays as it was.
bool TTScriptManagerForm::selectScript(const QString &category, const QString &name)
{
    QTreeWidgetItem *parent = categoryNode(category, false);
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        auto *node = static_cast<ScriptNode *>(parent->child(i));
        if (node->row.name == name) {
            Tree->setCurrentItem(node);
            Tree->scrollToItem(node);
            return true;
        }
    }
    return false;
}

// Clears the panes first, so that a category or an empty selection leaves them blank. The frame is
// given a pointer into the node and must be cleared or filled anew before that node is deleted.
void TTScriptManagerForm::showSelection()
{
    ValuesFrame->clear();
    MemoDescription->clear();
    if (ScriptNode *node = currentScript()) {
        const TGConfigurationContainer *definitions = node->script.currentFindElement(kVariableDefinitions);
        runHandler([&] {
            ValuesFrame->fill(definitions && definitions->isContainer() ? definitions : nullptr, &node->userValues);
        });
        MemoDescription->setPlainText(node->row.comment);
    }
    updateActions();
}

// Sets what the commands look like for the present selection and right. The handlers test the
// right again when they run, because it may have changed since.
void TTScriptManagerForm::updateActions()
{
    const ScriptNode *node = currentScript();
    const TScriptSelection selection = node ? TScriptSelection::Script
        : Tree->currentItem()                ? TScriptSelection::Category
                                             : TScriptSelection::None;
    const TScriptManagerActions a = scriptManagerActions(
        selection, node && node->row.system, right(),
        ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("maintenance")));
    A_ExecuteScript->setEnabled(a.run);
    for (QAction *action : {A_NewScript, A_NewFromCopy, A_DeleteScript, A_LoadScript, A_SaveScript})
        action->setEnabled(a.create);
    A_EditScript->setEnabled(a.edit);
    A_RenameScript->setEnabled(a.edit);
    DeleteButton->setEnabled(a.deleteButton);
}

void TTScriptManagerForm::savePendingValues(ScriptNode *node)
{
    // The frame may hold the values of another node or none at all; comparing the pointers keeps
    // one script's edits from being saved under another.
    if (!node || !ValuesFrame->modified() || ValuesFrame->values() != &node->userValues)
        return;
    // The mark is taken off after a successful save alone, so values that failed to save still
    // count as pending.
    if (runHandler([&] { m_manager->SaveUserVariableValues(node->row, node->userValues); }))
        ValuesFrame->setModified(false);
}

// Reads the row again by category and name and throws if the script is gone, so it belongs inside
// runHandler. It overwrites the node's user values: save pending edits before it, and call
// showSelection after it if the panes are to show the new record.
void TTScriptManagerForm::reloadNode(ScriptNode *node)
{
    const std::optional<TScriptKey> key = m_manager->store().find(node->row.category, node->row.name);
    const std::optional<TScriptRow> row = key ? m_manager->store().row(*key) : std::nullopt;
    if (!row)
        throw TGException(TScriptManager::notFoundMessage(node->row.category, node->row.name));
    node->take(*row);
    updateNodeText(node);
}

void TTScriptManagerForm::A_ExecuteScriptExecute()
{
    ScriptNode *node = currentScript();
    if (!node || !right())
        return;
    // Saving comes before the reload so that the script runs with the values just typed, along
    // with the script as it is stored now.
    savePendingValues(node);
    runHandler([&] {
        reloadNode(node);
        showSelection();
        m_manager->RunScriptFromContainers(&node->script, &node->userValues);
        // Reached when the run returns without an exception, so a script that throws leaves no
        // such record.
        DB_AddRecordToLog(m_context.connection, m_context.applicationID, m_context.userName,
                          QStringLiteral("Proveden skript s názvem \"%1\" v kategorii \"%2\".")
                              .arg(node->row.name, node->row.category),
                          kScriptManagerLogCategory);
    });
}

void TTScriptManagerForm::newScript(bool fromCopy)
{
    if (!right())
        return;
    ScriptNode *node = currentScript();
    runHandler([&] {
        if (node && ValuesFrame->modified()) {
            savePendingValues(node);
            reloadNode(node);
            showSelection();
        }
        // With a category selected there is nothing to copy, and the command makes an empty
        // script. A copy takes over the comment and the script container; the user values are not
        // passed on.
        const bool copy = fromCopy && node;
        TScriptNameDialogForm dialog(this, true, m_manager.get());
        dialog.setCategoryName(selectedCategory());
        // Asks again until the name is free or the dialog is cancelled. The same dialog object is
        // reused, so the typed name is still there to be corrected.
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return;
            if (!m_manager->ScriptExists(dialog.categoryName(), dialog.scriptName()))
                break;
            ErrorMsg(QStringLiteral("Skript \"%1\" v kategorii \"%2\" již existuje!")
                         .arg(dialog.scriptName(), dialog.categoryName()));
        }
        const QString category = dialog.categoryName(), name = dialog.scriptName();
        if (!m_manager->NewScript(category, name, copy ? node->row.comment : QString(), copy ? &node->script : nullptr))
            return;
        // Reads the new script back, so that its node shows the record as stored rather than as
        // typed.
        const std::optional<TScriptKey> key = m_manager->store().find(category, name);
        const std::optional<TScriptRow> row = key ? m_manager->store().row(*key) : std::nullopt;
        if (!row)
            return;
        ScriptNode *added = addScriptNode(categoryNode(row->category, true), *row);
        Tree->setCurrentItem(added);
        Tree->scrollToItem(added);
    });
}

void TTScriptManagerForm::A_NewScriptExecute()
{
    newScript(false);
}

void TTScriptManagerForm::A_NewFromCopyExecute()
{
    newScript(true);
}

// Applies the same rule as updateActions does for editing, then saves pending values, since a
// reload after the edit would overwrite them. Null means there is no script selected or it may not
// be edited.
TTScriptManagerForm::ScriptNode *TTScriptManagerForm::editableScript()
{
    ScriptNode *node = currentScript();
    if (!node || !scriptManagerActions(TScriptSelection::Script, node->row.system, right(),
                                       ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), u"maintenance"_qs))
                      .edit)
        return nullptr;
    savePendingValues(node);
    return node;
}

void TTScriptManagerForm::A_EditScriptExecute()
{
    ScriptNode *node = editableScript();
    if (!node)
        return;
    runHandler([&] {
        if (!m_manager->EditScript(node->row.category, node->row.name))
            return;
        reloadNode(node);
        // Setting the item that is already current sends no signal. Going through no selection and
        // back makes the handler fill the panes from the reloaded node.
        Tree->setCurrentItem(nullptr);
        Tree->setCurrentItem(node);
    });
}

void TTScriptManagerForm::A_RenameScriptExecute()
{
    ScriptNode *node = editableScript();
    if (!node)
        return;
    runHandler([&] {
        TScriptNameDialogForm dialog(this, false, m_manager.get());
        dialog.setCategoryName(node->row.category);
        dialog.setScriptName(node->row.name);
        QString category, name;
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return;
            category = dialog.categoryName();
            name = dialog.scriptName();
            // An unchanged name has to leave before the check below, which would find the script
            // itself and report it as a duplicate.
            if (category == node->row.category && name == node->row.name)
                return;
            if (!m_manager->ScriptExists(category, name))
                break;
            ErrorMsg(QStringLiteral("Skript \"%1\" v kategorii \"%2\" již existuje!").arg(name, category));
        }
        {
            TWaitCursor wait;
            // The store is searched by the old names, so the node's row may change only after the
            // rename has succeeded.
            const std::optional<TScriptKey> key = m_manager->store().find(node->row.category, node->row.name);
            if (!key)
                throw TGException(TScriptManager::notFoundMessage(node->row.category, node->row.name));
            m_manager->store().rename(*key, category, name);
        }
        // Has to be worked out before the row takes the new category, or the two would compare
        // equal.
        const bool moved = category != node->row.category;
        node->row.category = category;
        node->row.name = name;
        updateNodeText(node);
        if (moved) {
            QTreeWidgetItem *from = node->parent();
            // removeChild does not delete the node but hands it to the caller, and addChild passes
            // it to its new parent. The old category stays in the tree even if this was its last
            // script.
            from->removeChild(node);
            categoryNode(category, true)->addChild(node);
            Tree->setCurrentItem(node);
        }
    });
}

void TTScriptManagerForm::A_DeleteScriptExecute()
{
    ScriptNode *node = currentScript();
    if (!node || !right())
        return;
    runHandler([&] {
        if (!m_manager->DeleteScript(node->row.category, node->row.name))
            return;
        QTreeWidgetItem *category = node->parent();
        // The frame points to the node's userValues, so it lets go of them before the node is
        // deleted. The flag keeps the selection handler from receiving the dying node as the
        // previous one.
        ValuesFrame->clear();
        m_filling = true;
        delete node;
        m_filling = false;
        Tree->setCurrentItem(category);
        // Called directly because the deletion may already have made the category current, in
        // which case setCurrentItem sends no signal.
        showSelection();
    });
}

QStringList TTScriptManagerForm::chooseScriptFiles()
{
    return QFileDialog::getOpenFileNames(this, A_LoadScript->toolTip(), QString(),
                                         QStringLiteral("Skripty (*.NES);;Všechny soubory (*)"));
}

QString TTScriptManagerForm::chooseFolder(const QString &start)
{
    return QFileDialog::getExistingDirectory(this, A_SaveScript->toolTip(), start);
}

void TTScriptManagerForm::A_LoadScriptExecute()
{
    if (!right())
        return;
    savePendingValues(currentScript());
    const QStringList files = chooseScriptFiles();
    // A cancelled dialog gives an empty list and leaves the tree untouched.
    if (files.isEmpty())
        return;
    runHandler([&] {
        TWaitCursor wait;
        for (const QString &file : files)
            m_manager->ImportScriptFromFile(file);
    });
    // Kept apart from the import so that the tree is also refilled after a failure part way, and
    // shows the files imported before it.
    runHandler([this] { fillTree(); });
}

void TTScriptManagerForm::A_SaveScriptExecute()
{
    ScriptNode *node = currentScript();
    if (!node || !right())
        return;
    savePendingValues(node);
    QString start;
    if (m_context.settings) {
        start = m_context.settings->currentGetStringDefault(kSavingDestDir, QString());
        // A remembered folder that no longer exists is dropped, and the dialog picks its own
        // starting place.
        if (!start.isEmpty() && !QDir(start).exists())
            start.clear();
    }
    const QString folder = chooseFolder(start);
    if (folder.isEmpty())
        return;
    // Remembered before the export, so the choice is kept even if writing the file fails.
    if (m_context.settings)
        m_context.settings->currentSetString(kSavingDestDir, folder, true);
    runHandler([&] { m_manager->ExportScriptToFile(node->row.category, node->row.name, folder); });
}

// The action has already switched its checked state when this runs, and updateNodeText reads that
// state. Categories have no extra information and are passed over.
void TTScriptManagerForm::A_Show_Hide_ExtInfoExecute()
{
    QTreeWidgetItemIterator it(Tree);
    for (; *it; ++it)
        if ((*it)->type() == ScriptKind)
            updateNodeText(static_cast<ScriptNode *>(*it));
}

// Stores the sizes of the right and lower panes, the same two from which the constructor works out
// the rest. An empty destination folder is removed instead of being kept as an empty item.
void TTScriptManagerForm::saveSettings()
{
    TGConfigurationContainer *s = m_context.settings;
    if (!s)
        return;
    s->currentSetInteger(kRightWidth, SplitterInfo->width(), true);
    s->currentSetInteger(kInfoHeight, MemoDescription->height(), true);
    if (s->currentGetStringDefault(kSavingDestDir, QString()).isEmpty())
        s->currentDeleteItem(kSavingDestDir);
    ValuesFrame->storeColumnWidths(*s->currentChildContainer(kFrameStatus, true));
}

void TTScriptManagerForm::closeEvent(QCloseEvent *event)
{
    // Both saves need the widgets as they stand, so they come before the base class handles the
    // closing. The flag then tells the destructor that the work is done.
    savePendingValues(currentScript());
    saveSettings();
    m_closed = true;
    TAbstractForm::closeEvent(event);
}
