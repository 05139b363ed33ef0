/*
 * Shows the items of a TGConfigurationContainer as rows and edits that container in place. Row i
 * of ListView stands for item i of m_list, so the commands change the list first and then rebuild
 * the rows through fillRows. A typed title sits in EditTitle until takeTitle moves it into the
 * item, which has to happen before the fields are refilled or the dialog closes. m_filling keeps
 * selection signals raised by the form's own rebuilding from being treated as the user's moves.
 * Execute ties it together: load, edit modally, save on acceptance.
 */
#include "TUserScriptListConfigurationForm.h"

#include "ShowError.h"
#include "TScriptSelectionForm.h"
#include "TScriptStore.h"
#include "UserScriptList.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TUserScriptListConfigurationForm::TUserScriptListConfigurationForm(QWidget *owner, TGConfigurationContainer &list,
                                                                   TConnection *connection,
                                                                   const QString &applicationID)
    : TAbstractForm(owner), m_list(list), m_connection(connection), m_applicationID(applicationID)
{
    setObjectName(QStringLiteral("UserScriptListConfigurationForm"));
    setWindowTitle(QStringLiteral("Nastavení seznamu uživatelských skriptů"));
    setProperty("helpContext", 5120);
    resize(560, 420);
    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({u"Titulek"_qs, u"Kategorie skriptu"_qs, u"Název skriptu"_qs});
    EditCategory = new QLineEdit(this);
    EditCategory->setReadOnly(true);
    EditScript = new QLineEdit(this);
    EditScript->setReadOnly(true);
    EditTitle = new QLineEdit(this);

    using F = TUserScriptListConfigurationForm;
    // An empty hint falls back to the action's text. Each action is also added to the form itself,
    // so its shortcuts work anywhere in the window and not just through the toolbars.
    auto makeAction = [this](const QString &text, const QString &hint, const QList<QKeySequence> &keys, auto slot) {
        auto *a = new QAction(text, this);
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    A_New = makeAction(u"&Nový"_qs, u"Nový uživatelský skript"_qs,
                       {QKeySequence(Qt::ALT | Qt::Key_Insert), Qt::Key_F4}, &F::A_NewExecute);
    A_Separator = makeAction(u"&Oddělovač"_qs, u"Vložit oddělovač"_qs, {}, &F::A_SeparatorExecute);
    A_Delete = makeAction(u"&Zrušit"_qs, u"Zrušit uživatelský skript"_qs, {}, &F::A_DeleteExecute);
    A_MoveUp = makeAction(u"Přesunout nahoru"_qs, {}, {QKeySequence(Qt::CTRL | Qt::Key_Up)}, &F::A_MoveUpExecute);
    A_MoveDown = makeAction(u"Přesunout dolů"_qs, {}, {QKeySequence(Qt::CTRL | Qt::Key_Down)}, &F::A_MoveDownExecute);
    A_OK = makeAction(u"&OK"_qs, u"Uložit nastavení a zavřít formulář"_qs, {Qt::Key_F12}, &F::accept);
    A_Cancel = makeAction(u"&Storno"_qs, u"Uzavřít formulář bez uložení nastavení"_qs, {Qt::Key_Escape}, &QDialog::reject);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({A_New, A_Separator, A_Delete});
    toolBar->addSeparator();
    toolBar->addActions({A_MoveUp, A_MoveDown});
    auto *bottom = new QToolBar(this);
    bottom->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bottom->addActions({A_OK, A_Cancel});
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Kategorie"), EditCategory);
    fields->addRow(QStringLiteral("Skript"), EditScript);
    fields->addRow(QStringLiteral("Titulek"), EditTitle);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(ListView, 1);
    layout->addLayout(fields);
    layout->addWidget(bottom, 0, Qt::AlignRight);

    // The signal arrives when the new row is already current, so the row left has to be passed on:
    // its title is still in EditTitle. With no previous item -1 is passed and no title is taken.
    connect(ListView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *, QTreeWidgetItem *previous) {
        if (!m_filling)
            rowChanged(previous ? ListView->indexOfTopLevelItem(previous) : -1);
    });
    // Comes last because it ends in rowChanged, which uses the fields created above. With an empty
    // list there is no row 0, so nothing is selected, the fields are blank and the title is
    // disabled.
    fillRows(0);
}

// Rebuilds all rows from m_list and selects the given one, -1 for none. Callers that want to keep
// a typed title call takeTitle first, since the selection at the end overwrites EditTitle. The
// guard matters because clearing and adding rows can move the current item while the row indexes
// do not yet match the list.
void TUserScriptListConfigurationForm::fillRows(int select)
{
    m_filling = true;
    ListView->clear();
    for (int i = 0; i < UserScriptList::itemCount(m_list); ++i) {
        const TGConfigurationContainer &item = *UserScriptList::item(m_list, i);
        auto *row = new QTreeWidgetItem(ListView);
        row->setText(0, UserScriptList::title(item));
        row->setText(1, UserScriptList::categoryName(item));
        row->setText(2, UserScriptList::scriptName(item));
    }
    m_filling = false;
    selectRow(select);
}

// Selects a row without taking a title: the signal is muted and rowChanged is called once with -1.
// Otherwise the text in EditTitle, which belongs to the earlier selection, could be written to
// whatever item now has that index.
void TUserScriptListConfigurationForm::selectRow(int row)
{
    m_filling = true;
    ListView->setCurrentItem(row >= 0 ? ListView->topLevelItem(row) : nullptr);
    m_filling = false;
    rowChanged(-1);
}

// Takes the title typed for the row left and shows the fields of the new one.
void TUserScriptListConfigurationForm::rowChanged(int previous)
{
    // Must precede the setText calls below, which replace the typed text with the title of the new
    // row. If the user goes from row 2 to row 0, the text is stored in item 2 and then item 0 is
    // shown.
    takeTitle(previous);
    const int row = ListView->currentItem() ? ListView->indexOfTopLevelItem(ListView->currentItem()) : -1;
    const TGConfigurationContainer *item = row >= 0 ? UserScriptList::item(m_list, row) : nullptr;
    EditCategory->setText(item ? UserScriptList::categoryName(*item) : QString());
    EditScript->setText(item ? UserScriptList::scriptName(*item) : QString());
    EditTitle->setText(item ? UserScriptList::title(*item) : QString());
    // A separator takes no title from the user, and takeTitle skips it for the same reason.
    EditTitle->setEnabled(item && !UserScriptList::isSeparator(*item));
}

// Writes the text of EditTitle to the item at the given row; -1 and separators are ignored. The
// row's caption is read back from the item, so the tree shows what the list holds and not the raw
// input.
void TUserScriptListConfigurationForm::takeTitle(int row)
{
    TGConfigurationContainer *item = row >= 0 ? UserScriptList::item(m_list, row) : nullptr;
    if (!item || UserScriptList::isSeparator(*item))
        return;
    UserScriptList::setTitle(*item, EditTitle->text());
    if (QTreeWidgetItem *r = ListView->topLevelItem(row))
        r->setText(0, UserScriptList::title(*item));
}

// Accepting the dialog without a script name counts as a cancel. The output arguments may already
// be changed then, so callers should use them only after true.
bool TUserScriptListConfigurationForm::chooseScript(QString &category, QString &script)
{
    const TScriptStore store(m_connection, m_applicationID);
    TScriptSelectionForm dialog(this, store);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    category = dialog.selectedCategory();
    script = dialog.selectedScript();
    return !script.isEmpty();
}

void TUserScriptListConfigurationForm::A_NewExecute()
{
    QString category, script;
    if (!chooseScript(category, script))
        return;
    runHandler([&] {
        // The title of the current row is saved before the rebuild discards it. The value returned
        // by addScript is used as the row to select, which puts the new entry in the fields at
        // once.
        takeTitle(ListView->currentItem() ? ListView->indexOfTopLevelItem(ListView->currentItem()) : -1);
        fillRows(UserScriptList::addScript(m_list, category, script));
    });
}

void TUserScriptListConfigurationForm::A_SeparatorExecute()
{
    takeTitle(ListView->currentItem() ? ListView->indexOfTopLevelItem(ListView->currentItem()) : -1);
    fillRows(UserScriptList::addSeparator(m_list));
}

// No takeTitle here: the text in EditTitle belongs to the item being removed and goes with it.
// Afterwards the first row is selected, or -1 is passed when the last item is gone, which empties
// the fields.
void TUserScriptListConfigurationForm::A_DeleteExecute()
{
    if (!ListView->currentItem())
        return;
    UserScriptList::removeItem(m_list, ListView->indexOfTopLevelItem(ListView->currentItem()));
    fillRows(UserScriptList::itemCount(m_list) > 0 ? 0 : -1);
}

// Takes the title while the row index is still right, because after moveItem the same index may
// belong to another item. The returned index is the row to select: if row 2 ends up at 1, the rows
// are rebuilt and row 1 becomes current. An unchanged index needs no rebuild.
void TUserScriptListConfigurationForm::move(int delta)
{
    if (!ListView->currentItem())
        return;
    const int row = ListView->indexOfTopLevelItem(ListView->currentItem());
    takeTitle(row);
    const int target = UserScriptList::moveItem(m_list, row, delta);
    if (target != row)
        fillRows(target);
}

void TUserScriptListConfigurationForm::A_MoveUpExecute()
{
    move(-1);
}

void TUserScriptListConfigurationForm::A_MoveDownExecute()
{
    move(+1);
}

void TUserScriptListConfigurationForm::accept()
{
    // Stores the title of the row still being edited, as no selection change will do it once the
    // dialog is accepted.
    takeTitle(ListView->currentItem() ? ListView->indexOfTopLevelItem(ListView->currentItem()) : -1);
    TAbstractForm::accept();
}

// Runs when the dialog is cancelled too; the title then lands in a list that Execute drops without
// saving.
void TUserScriptListConfigurationForm::hideEvent(QHideEvent *event)
{
    // The last title typed is taken before the caller reads the list.
    takeTitle(ListView->currentItem() ? ListView->indexOfTopLevelItem(ListView->currentItem()) : -1);
    TAbstractForm::hideEvent(event);
}

// The dialog works on a freshly loaded list, so cancelling only means not saving it. The list is
// declared before the dialog because the dialog keeps a reference to it and must be destroyed
// first.
bool TUserScriptListConfigurationForm::Execute(QWidget *owner, TConnection *connection, const QString &applicationID)
{
    std::unique_ptr<TGConfigurationContainer> list = LoadUserScriptList(connection, applicationID);
    TUserScriptListConfigurationForm dialog(owner, *list, connection, applicationID);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SaveUserScriptList(connection, applicationID, *list);
    return true;
}

std::unique_ptr<TGConfigurationContainer> TUserScriptListConfigurationForm::LoadUserScriptList(
    TConnection *connection, const QString &applicationID)
{
    return UserScriptList::load(connection, applicationID);
}

void TUserScriptListConfigurationForm::SaveUserScriptList(TConnection *connection, const QString &applicationID,
                                                          const TGConfigurationContainer &list)
{
    UserScriptList::save(connection, applicationID, list);
}
