/*
 * Shows a modal dialog that edits named orderings or groupings, each a sequence of chosen fields
 * that can be marked as descending. The widgets hold no state of their own: every action passes
 * the selected rows to m_model, and refresh or refreshFields then rebuilds the lists from it.
 * Chosen fields are written back by storeFieldLists when the dialog is confirmed. The settings
 * class reaches the dialog through a function registered by install, which must therefore run
 * before an editor is asked for.
 */
#include "TOrderAndGroupingEditorForm.h"

#include "GMessags.h"
#include "TOrderAndGroupingSettings.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes an action owned by the form. With the default empty key it has no shortcut, as for the
// four move actions, which are reached by their buttons alone.
QAction *editorAction(QWidget *owner, const QString &name, const QString &caption, const QString &hint,
                const QKeySequence &key = {})
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setShortcut(key);
    // This context needs the action to be added to a widget, which addAction below does; the key
    // then works while the focus is in the form or in one of its child widgets.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
    return a;
}

// The style is chosen once, from the icon the action has at this moment, so an icon must be set
// before the button is made. The button is created without a parent and gets the form as its
// parent when the layouts are installed.
QToolButton *button(QAction *a)
{
    auto *b = new QToolButton;
    b->setDefaultAction(a);
    b->setToolButtonStyle(a->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return b;
}

const QString kTaken = QStringLiteral("Nastavení řazení/skupinování s takovým názvem již existuje!");

} // namespace

// Builds the actions first, then the buttons and layouts that use them, then the connections, and
// fills the lists last. The texts set here are those for ordering; setGrouping replaces them for
// grouping.
TOrderAndGroupingEditorForm::TOrderAndGroupingEditorForm(QWidget *owner, TOrderAndGroupingSettings &settings)
    : TAbstractForm(owner), m_model(settings)
{
    setObjectName(QStringLiteral("TOrderAndGroupingEditorForm"));
    setWindowTitle(QStringLiteral("Editor řazení"));
    setProperty("helpContext", 2030);
    LabelSettingList = new QLabel(QStringLiteral("Nastavení řazení:"));
    ListBoxSettings = new QListWidget;
    ListBoxSettings->setObjectName(QStringLiteral("ListBoxSettings"));
    ListBoxAvailableFields = new QListWidget;
    ListBoxAvailableFields->setObjectName(QStringLiteral("ListBoxAvailableFields"));
    ListBoxSelectedFields = new QListWidget;
    ListBoxSelectedFields->setObjectName(QStringLiteral("ListBoxSelectedFields"));
    // Both field lists allow several rows to be selected, since the actions work on sets of rows.
    // The list of settings keeps single selection because one setting is edited at a time.
    for (QListWidget *l : {ListBoxAvailableFields, ListBoxSelectedFields})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);

    const QStyle *st = style();
    A_Insert = editorAction(this, QStringLiteral("A_Insert"), QStringLiteral(">"), QStringLiteral("Přidat všechna zvolená pole"),
                      Qt::CTRL | Qt::Key_I);
    A_InsertAll = editorAction(this, QStringLiteral("A_InsertAll"), QStringLiteral(">>"),
                         QStringLiteral("Přidat všechna dostupná pole"), Qt::CTRL | Qt::Key_A);
    A_Remove = editorAction(this, QStringLiteral("A_Remove"), QStringLiteral("<"), QStringLiteral("Zrušit všechna zvolená pole"),
                      Qt::CTRL | Qt::Key_R);
    A_RemoveAll = editorAction(this, QStringLiteral("A_RemoveAll"), QStringLiteral("<<"), QStringLiteral("Zrušit všechna pole"),
                         Qt::CTRL | Qt::Key_V);
    A_Descending = editorAction(this, QStringLiteral("A_Descending"), QString(),
                          QStringLiteral("Zapnout / vypnout sestupné řazení podle zvolených polí"), Qt::CTRL | Qt::Key_D);
    // The caption is empty, so without this icon the button would be shown as text only and blank.
    // The same holds for the four move actions below.
    A_Descending->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    A_First = editorAction(this, QStringLiteral("A_First"), QString(), QString());
    A_First->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    A_Prev = editorAction(this, QStringLiteral("A_Prev"), QString(), QString());
    A_Prev->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    A_Next = editorAction(this, QStringLiteral("A_Next"), QString(), QString());
    A_Next->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    A_Last = editorAction(this, QStringLiteral("A_Last"), QString(), QString());
    A_Last->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    A_New = editorAction(this, QStringLiteral("A_New"), QStringLiteral("&Nové"), QStringLiteral("Nové nastavení řazení"),
                   Qt::ALT | Qt::Key_Insert);
    A_Rename = editorAction(this, QStringLiteral("A_Rename"), QStringLiteral("Přej&menovat"),
                      QStringLiteral("Přejmenovat aktuální nastavení řazení"), Qt::CTRL | Qt::Key_M);
    A_Delete = editorAction(this, QStringLiteral("A_Delete"), QStringLiteral("&Zrušit"),
                      QStringLiteral("Zrušit aktuální nastavení řazení"), Qt::ALT | Qt::Key_Delete);
    A_OK = editorAction(this, QStringLiteral("A_OK"), QStringLiteral("&OK"),
                  QStringLiteral("Zavřít editor a použít aktuální nastavení řazení"), Qt::Key_F12);
    A_Escape = editorAction(this, QStringLiteral("A_Escape"), QStringLiteral("&Storno"),
                      QStringLiteral("Zavřít editor a zrušit  poslední změny aktuálního nastavení řazení"),
                      Qt::Key_Escape);

    auto *settingsColumn = new QVBoxLayout;
    settingsColumn->addWidget(LabelSettingList);
    settingsColumn->addWidget(ListBoxSettings);
    auto *settingButtons = new QHBoxLayout;
    for (QAction *a : {A_New, A_Rename, A_Delete})
        settingButtons->addWidget(button(a));
    settingsColumn->addLayout(settingButtons);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QAction *a : {A_Insert, A_InsertAll, A_Remove, A_RemoveAll})
        moves->addWidget(button(a));
    moves->addStretch();
    auto *order = new QVBoxLayout;
    order->addStretch();
    for (QAction *a : {A_Descending, A_First, A_Prev, A_Next, A_Last})
        order->addWidget(button(a));
    order->addStretch();

    // Row 0 holds the headings and row 1 the lists. Columns 0 and 2 are the available and chosen
    // fields, column 1 the buttons that move fields between them, column 3 those that change
    // direction and order.
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Dostupná pole")), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("Vybraná pole")), 0, 2);
    fields->addWidget(ListBoxAvailableFields, 1, 0);
    fields->addLayout(moves, 1, 1);
    fields->addWidget(ListBoxSelectedFields, 1, 2);
    fields->addLayout(order, 1, 3);

    auto *top = new QHBoxLayout;
    // Stretch 1 against 3 gives the settings about a quarter of the width: at the initial 640
    // pixels roughly 160, less margins and spacing.
    top->addLayout(settingsColumn, 1);
    top->addLayout(fields, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(button(A_OK));
    bottom->addWidget(button(A_Escape));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    resize(640, 360);

    // The lists are rebuilt only when the model reports a change, so a click that changes nothing
    // keeps the user's selection.
    connect(A_Insert, &QAction::triggered, this, [this] {
        if (m_model.insert(selectedRows(ListBoxAvailableFields)))
            refreshFields();
    });
    connect(A_InsertAll, &QAction::triggered, this, [this] {
        if (m_model.insertAll())
            refreshFields();
    });
    connect(A_Remove, &QAction::triggered, this, [this] {
        if (m_model.remove(selectedRows(ListBoxSelectedFields)))
            refreshFields();
    });
    connect(A_RemoveAll, &QAction::triggered, this, [this] {
        if (m_model.removeAll())
            refreshFields();
    });
    connect(A_Descending, &QAction::triggered, this, [this] {
        // The rows are read before the rebuild, which destroys the selected items. Toggling the
        // direction leaves the positions alone, so the same rows are selected again afterwards.
        const QList<int> rows = selectedRows(ListBoxSelectedFields);
        if (m_model.toggleDescending(rows))
            refreshFields(rows);
    });
    // Each move returns the rows to select after the rebuild, so pressing the button again goes on
    // moving the same fields.
    connect(A_First, &QAction::triggered, this,
            [this] { refreshFields(m_model.moveFirst(selectedRows(ListBoxSelectedFields))); });
    connect(A_Prev, &QAction::triggered, this,
            [this] { refreshFields(m_model.movePrior(selectedRows(ListBoxSelectedFields))); });
    connect(A_Next, &QAction::triggered, this,
            [this] { refreshFields(m_model.moveNext(selectedRows(ListBoxSelectedFields))); });
    connect(A_Last, &QAction::triggered, this,
            [this] { refreshFields(m_model.moveLast(selectedRows(ListBoxSelectedFields))); });
    // A double click also selects the row under the mouse, so the action finds it through
    // selectedRows and the item itself need not be passed.
    connect(ListBoxAvailableFields, &QListWidget::itemDoubleClicked, A_Insert, &QAction::trigger);
    connect(ListBoxSelectedFields, &QListWidget::itemDoubleClicked, A_Remove, &QAction::trigger);
    // itemClicked comes from the mouse and not from setCurrentRow, so refresh can set the current
    // row without coming back here.
    connect(ListBoxSettings, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_model.selectSetting(ListBoxSettings->row(item));
        refreshFields();
    });
    connect(A_New, &QAction::triggered, this,
            [this] { askName(QStringLiteral("Vytvoření nového nastavení řazení/skupinování"),
                             QStringLiteral("Nové nastavení"), false); });
    connect(A_Rename, &QAction::triggered, this, [this] {
        // With no current setting the index is negative, and reading the name at that index would
        // be out of range.
        if (m_model.currentSetting() >= 0)
            askName(QStringLiteral("Změna názvu aktuálního nastavení řazení/skupinování"),
                    m_model.settingNames().at(m_model.currentSetting()), true);
    });
    connect(A_Delete, &QAction::triggered, this, [this] { deleteSetting(); });
    connect(A_OK, &QAction::triggered, this, [this] {
        // Must come before the dialog closes: showEditor ignores the result of exec, so nothing
        // stores the field lists later.
        m_model.storeFieldLists();
        accept();
    });
    // Closes without calling storeFieldLists.
    connect(A_Escape, &QAction::triggered, this, &QDialog::reject);
    refresh();
}

// Changes only the wording of the window; the model is not told which kind it edits. A false value
// keeps the texts from the constructor, and there is no way back from grouping to ordering.
void TOrderAndGroupingEditorForm::setGrouping(bool grouping)
{
    if (!grouping)
        return;
    setWindowTitle(QStringLiteral("Editor skupinování"));
    LabelSettingList->setText(QStringLiteral("Nastavení skupinování:"));
    A_Descending->setToolTip(QStringLiteral("Zapnout / vypnout sestupné skupinování podle zvolených polí"));
    A_New->setToolTip(QStringLiteral("Nové nastavení skupinování"));
    A_Rename->setToolTip(QStringLiteral("Přejmenovat aktuální nastavení skupinování"));
    A_Delete->setToolTip(QStringLiteral("Zrušit aktuální nastavení skupinování"));
}

// Walks the list from the top, so the rows come in ascending order whatever order they were
// clicked in: clicking row 2 and then row 0 gives 0, 2. The list is empty when nothing is
// selected.
QList<int> TOrderAndGroupingEditorForm::selectedRows(QListWidget *list) const
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// Needed when the settings themselves change, by creating, renaming or deleting one; a change of
// fields alone needs just refreshFields. A negative current setting leaves no row current.
void TOrderAndGroupingEditorForm::refresh()
{
    ListBoxSettings->clear();
    ListBoxSettings->addItems(m_model.settingNames());
    ListBoxSettings->setCurrentRow(m_model.currentSetting());
    refreshFields();
}

// Clearing the lists deletes their items and with them the selection, so item pointers must not be
// kept across this call. The given rows refer to the chosen fields after the rebuild.
void TOrderAndGroupingEditorForm::refreshFields(const QList<int> &selectedRows)
{
    ListBoxAvailableFields->clear();
    ListBoxAvailableFields->addItems(m_model.available());
    ListBoxSelectedFields->clear();
    const QIcon descending = style()->standardIcon(QStyle::SP_ArrowDown);
    for (const TOrderAndGroupingEditorModel::Item &item : m_model.selected()) {
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto *row = new QListWidgetItem(item.label, ListBoxSelectedFields);
        if (item.descending)
            row->setIcon(descending);
    }
    // Rows outside the rebuilt list are skipped: with three chosen fields, rows 1 and 3 select
    // just row 1.
    for (int r : selectedRows)
        if (r >= 0 && r < ListBoxSelectedFields->count())
            ListBoxSelectedFields->item(r)->setSelected(true);
}

// Asks until the model accepts the name or the user cancels. The text is a local copy, so after a
// refusal the input opens again with what was typed and not with the original name.
void TOrderAndGroupingEditorForm::askName(const QString &caption, QString text, bool rename)
{
    for (;;) {
        if (!Input(this, caption, QStringLiteral("Název nastavení:"), 30, text))
            return;
        try {
            if (rename)
                m_model.renameCurrentSetting(text);
            else
                m_model.newSetting(text);
            refresh();
            return;
        } catch (const TGException &) {
            WarnInfoMsg(kTaken + u'\r' + QStringLiteral("Zadejte jiný název."));
        }
    }
}

void TOrderAndGroupingEditorForm::deleteSetting()
{
    if (m_model.currentSetting() < 0)
        return;
    // The name is copied for the question before the setting is deleted, while the current index
    // still points to it.
    const QString name = m_model.settingNames().at(m_model.currentSetting());
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit nastavení řazení/skupinování s názvem: \"%1\" ?").arg(name),
                  false))
        return;
    m_model.deleteCurrentSetting();
    refresh();
}

// The form lives on the stack and exec blocks until it closes, so the caller's settings must stay
// alive just for this call. The grouping texts are set before the window is shown.
void TOrderAndGroupingEditorForm::showEditor(TOrderAndGroupingSettings &settings, bool grouping)
{
    TOrderAndGroupingEditorForm form(nullptr, settings);
    form.setGrouping(grouping);
    PlaceDialogOverOwner(&form, nullptr);
    form.exec();
}

void TOrderAndGroupingEditorForm::install()
{
    TOrderAndGroupingSettings::setEditor(&TOrderAndGroupingEditorForm::showEditor);
}
