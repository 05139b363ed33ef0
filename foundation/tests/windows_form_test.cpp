/*
 * Exercises the form base class and the helpers around it, from plain functions up to shown
 * windows. The focus rules are checked first as a table of values, then through Form, whose press
 * sets the focus and calls FormKeyDown, and then with key events sent to real widgets.
 * FakeBoundEdit plays a bound control and logs its calls, so the order of the writes can be
 * compared. The translation tests go from the ignore rules over a walk with a marking function to
 * a catalogue directory. The chosen language belongs to the process, so the tests that choose one
 * set it again at their end.
 */
#include "GTranslate.h"
#include "TAbstractForm.h"
#include "TDataBoundControl.h"
#include "TTranslationRules.h"
#include "TranslateComponent.h"
#include "WindowTitle.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

TEST(FocusRules, WhenTheFocusMayLeaveAControl)
{
    using K = TControlKind;
    // In lastLine the first two numbers differ, 2 and 3, and only the second equals the third. Its
    // row with forward set expects true, so a rule comparing the first number with the third would
    // fail there.
    TMemoPosition middle{1, 1, 3, false}, firstLine{0, 0, 3, false}, lastLine{2, 3, 3, false}, empty{0, 0, 0, true};
    // A combo box is held back only while its list is down, a memo by where the selection stands,
    // and Other refuses even with nothing open. The memo value matters only in the Memo rows; the
    // other rows pass a default one.
    struct Case {
        K kind;
        bool forward, droppedDown;
        TMemoPosition memo;
        bool expected;
    } cases[] = {
        {K::Memo, false, false, firstLine, true},  {K::Memo, false, false, middle, false},
        {K::Memo, true, false, middle, false},     {K::Memo, true, false, lastLine, true},
        {K::Memo, true, false, empty, true},       {K::Memo, false, false, lastLine, false},
        {K::ComboBox, true, true, {}, false},      {K::ComboBox, false, false, {}, true},
        {K::LookupComboBox, false, true, {}, false}, {K::Edit, false, false, {}, true},
        {K::Button, true, false, {}, true},        {K::Other, true, false, {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(canLeaveControl(c.kind, c.forward, c.droppedDown, c.memo), c.expected)
            << int(c.kind) << c.forward << c.droppedDown;
}

TEST(FocusRules, KindsOfControls)
{
    QLineEdit edit;
    QPlainTextEdit memo;
    QTextEdit rich;
    QComboBox combo;
    QCheckBox check;
    QListWidget list;
    QTableWidget grid(2, 2);
    // The same class as edit, yet expected to be Other: the kind depends on where a widget sits,
    // not just on its class. Together with the Other row of the table above, this keeps the focus
    // from leaving an editor inside a grid. The viewport owns it.
    auto *inGrid = new QLineEdit(grid.viewport());
    EXPECT_EQ(controlKindOf(&edit), TControlKind::Edit);
    EXPECT_EQ(controlKindOf(&memo), TControlKind::Memo);
    EXPECT_EQ(controlKindOf(&rich), TControlKind::Memo);
    EXPECT_EQ(controlKindOf(&combo), TControlKind::ComboBox);
    EXPECT_EQ(controlKindOf(&check), TControlKind::Button);
    EXPECT_EQ(controlKindOf(&list), TControlKind::Other);
    EXPECT_EQ(controlKindOf(inGrid), TControlKind::Other);

    memo.setPlainText(QStringLiteral("a\nb\nc"));
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(2); // start of "b"
    memo.setTextCursor(cursor);
    TMemoPosition p = memoPositionOf(&memo);
    EXPECT_EQ(p.selectionStartLine, 1);
    EXPECT_EQ(p.lastLine, 2);
    EXPECT_FALSE(p.empty);
}

namespace {
// A date edit bound to a field, as the data-aware controls will be.
class FakeBoundEdit : public QLineEdit, public TDataBoundControl {
public:
    // The defaults describe a writable date field with a complete binding, so a test changes just
    // the part whose effect it wants to see.
    Kind kind = Kind::Edit;
    bool dataSource = true, dataSet = true, dataField = true, date = true, readOnly = false;
    // One list for all the calls, in the order they came. Tests compare it whole, so a write
    // before "edit" or an extra call fails as surely as a missing one.
    QStringList calls;
    Kind dataControlKind() const override { return kind; }
    bool hasDataSource() const override { return dataSource; }
    bool hasDataSet() const override { return dataSet; }
    bool hasDataField() const override { return dataField; }
    bool fieldIsDate() const override { return date; }
    bool isReadOnly() const override { return readOnly; }
    void editDataSet() override { calls << QStringLiteral("edit"); }
    void setFieldDate(const QDate &d) override { calls << d.toString(Qt::ISODate); }
    void clearField() override { calls << QStringLiteral("clearField"); }
    void clearKeyValue() override { calls << QStringLiteral("clearKey"); }
    void click() override { calls << QStringLiteral("click"); }
};

class Form : public TAbstractForm {
public:
    Form()
    {
        auto *layout = new QVBoxLayout(this);
        // The braces are evaluated left to right and the widgets join the layout in that order,
        // which is also the tab order. The focus tests depend on it: forward from first is memo,
        // back from last is bound. The layout hands the widgets to the form, which deletes them.
        for (QWidget *w : std::initializer_list<QWidget *>{first = new QLineEdit, memo = new QPlainTextEdit,
                                                           list = new QComboBox, editable = new QComboBox,
                                                           bound = new FakeBoundEdit, last = new QLineEdit})
            layout->addWidget(w);
        list->addItems({QStringLiteral("A"), QStringLiteral("B")});
        // Starts on "B", so that Delete has a selection to clear and the index can be seen going
        // from 1 to -1.
        list->setCurrentIndex(1);
        editable->setEditable(true);
        // The first item added to an empty combo box becomes the current one, so the index is 0
        // here without a call; the Delete test checks that it is still 0 afterwards.
        editable->addItem(QStringLiteral("C"));
    }
    QLineEdit *first, *last;
    QPlainTextEdit *memo;
    QComboBox *list, *editable;
    FakeBoundEdit *bound;

    // Asks FormKeyDown directly and returns its answer. No key event is sent, so a key the form
    // refuses does not reach the focused widget from here and changes neither its text nor its
    // cursor.
    bool press(QWidget *focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // FormKeyDown gets no widget as an argument, so the focus has to be in place before the
        // call.
        focus->setFocus();
        QCoreApplication::processEvents();
        const bool handled = FormKeyDown(key, modifiers);
        QCoreApplication::processEvents(); // the posted focus move
        return handled;
    }
};
} // namespace

TEST(BaseForm, EnterAndArrowsMoveTheFocus)
{
    Form form;
    form.show();
    // QApplication::focusWidget() reports the focus of the active window, so the checks below need
    // the form shown and active.
    form.activateWindow();
    EXPECT_TRUE(form.press(form.first, Qt::Key_Return));
    EXPECT_EQ(QApplication::focusWidget(), form.memo);
    EXPECT_FALSE(form.press(form.first, Qt::Key_Return, Qt::ShiftModifier));
    // press put the focus on first before the key, so finding it there means that Shift+Return
    // moved nothing.
    EXPECT_EQ(QApplication::focusWidget(), form.first);
    EXPECT_TRUE(form.press(form.last, Qt::Key_Up));
    EXPECT_EQ(QApplication::focusWidget(), form.bound);

    // Enter in a memo is the memo's; Down leaves it from the last line only.
    form.memo->setPlainText(QStringLiteral("jedna\ndvě"));
    QTextCursor cursor = form.memo->textCursor();
    // textCursor() gives a copy; moving it has no effect on the memo until setTextCursor puts it
    // back.
    cursor.setPosition(0);
    form.memo->setTextCursor(cursor);
    EXPECT_FALSE(form.press(form.memo, Qt::Key_Return));
    EXPECT_FALSE(form.press(form.memo, Qt::Key_Down));
    EXPECT_TRUE(form.press(form.memo, Qt::Key_Up));
    cursor.movePosition(QTextCursor::End);
    form.memo->setTextCursor(cursor);
    EXPECT_TRUE(form.press(form.memo, Qt::Key_Down));
    EXPECT_EQ(QApplication::focusWidget(), form.list);

    // A dropped-down list keeps its arrow keys.
    form.list->setFocus();
    form.list->showPopup();
    QCoreApplication::processEvents();
    ASSERT_TRUE(isDroppedDown(form.list));
    // Called without press, which would set the focus again while the list is down. After
    // hidePopup the same key is taken, so the open list is what made the difference.
    EXPECT_FALSE(form.FormKeyDown(Qt::Key_Up, Qt::NoModifier));
    form.list->hidePopup();
    EXPECT_TRUE(form.press(form.list, Qt::Key_Up));

    // The key goes through the form first: a real key press moves the focus.
    form.first->setFocus();
    QCoreApplication::processEvents();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(form.first, &down);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form.memo);
}

TEST(BaseForm, DeleteEmptiesADropDownListOnly)
{
    Form form;
    form.show();
    int changes = 0;
    // Connected after the constructor has chosen "B", so that choice is not counted. Emptying the
    // list must give exactly one change, straight to -1.
    QObject::connect(form.list, &QComboBox::currentIndexChanged, [&] { ++changes; });
    EXPECT_TRUE(form.press(form.list, Qt::Key_Delete));
    EXPECT_EQ(form.list->currentIndex(), -1);
    EXPECT_EQ(changes, 1);
    // The form leaves Delete in an editable combo box alone, where it edits the text, and the
    // chosen item stays.
    EXPECT_FALSE(form.press(form.editable, Qt::Key_Delete));
    EXPECT_EQ(form.editable->currentIndex(), 0);
    EXPECT_FALSE(form.press(form.first, Qt::Key_Delete));
    EXPECT_FALSE(form.press(form.list, Qt::Key_Insert));
}

TEST(BaseForm, CtrlDPutsTodayIntoABoundDateField)
{
    Form form;
    form.show();
    // The extra Shift makes it another key: Ctrl+D counts only with Control alone. The log must be
    // empty here, because the next press is compared with the whole of it.
    EXPECT_FALSE(form.press(form.bound, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(form.bound->calls.isEmpty());
    EXPECT_TRUE(form.press(form.bound, Qt::Key_D, Qt::ControlModifier));
    // The data set goes into edit mode first and the date is written after it; the comparison
    // fails if the two are swapped.
    EXPECT_EQ(form.bound->calls,
              QStringList({QStringLiteral("edit"), QDate::currentDate().toString(Qt::ISODate)}));
    form.bound->readOnly = true;
    EXPECT_FALSE(form.press(form.bound, Qt::Key_D, Qt::ControlModifier));
    // Set back so that the next refusal can come only from the field not being a date. The last
    // check uses first, a plain line edit without the binding interface.
    form.bound->readOnly = false;
    form.bound->date = false;
    EXPECT_FALSE(form.press(form.bound, Qt::Key_D, Qt::ControlModifier));
    EXPECT_FALSE(form.press(form.first, Qt::Key_D, Qt::ControlModifier));
}

TEST(BaseForm, DeleteInALookupComboClearsByItsBinding)
{
    Form form;
    form.show();
    FakeBoundEdit &lookup = *form.bound;
    // The widget is still a line edit by class; what it answers in dataControlKind is what makes
    // the form treat it as a lookup combo box.
    lookup.kind = TDataBoundControl::Kind::LookupComboBox;
    // With both source and data set present the field decides: if there is one, the form calls
    // edit, clearField and click in that order; if not, it refuses the key and calls nothing.
    // Without a data set the key value is cleared instead, even where a field is named, as the
    // last row shows.
    struct Case {
        bool source, set, field, handled;
        QStringList calls;
    } cases[] = {
        {false, false, false, true, {QStringLiteral("clearKey")}},
        {true, true, true, true, {QStringLiteral("edit"), QStringLiteral("clearField"), QStringLiteral("click")}},
        {true, true, false, false, {}},
        {true, false, true, true, {QStringLiteral("clearKey")}},
    };
    for (const Case &c : cases) {
        // One form serves all the rows, so calls left from the previous row would spoil the
        // comparison.
        lookup.calls.clear();
        lookup.dataSource = c.source;
        lookup.dataSet = c.set;
        lookup.dataField = c.field;
        EXPECT_EQ(form.press(&lookup, Qt::Key_Delete), c.handled) << c.source << c.set << c.field;
        EXPECT_EQ(lookup.calls, c.calls);
    }
    // The flags are still those of the last row, where plain Delete was taken, so Shift alone
    // explains the refusal.
    EXPECT_FALSE(form.press(&lookup, Qt::Key_Delete, Qt::ShiftModifier));
}

namespace {
// Keys that reach a widget: the form's keys must not end up here.
class KeyRecorder : public QWidget {
public:
    // Qt passes a key press that a widget ignores on to its parent, so the outer widget collects
    // whatever the grid and the form let through.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// Unlike Form::press, sends a real event to the widget, so the key takes the full way through the
// form, the widget and, if ignored, its parents.
void pressKey(QWidget *focus, int key)
{
    focus->setFocus();
    QCoreApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QCoreApplication::processEvents();
}
} // namespace

TEST(BaseForm, KeysTheGridLeavesAlonePressNoButtonAndGoNowhereElse)
{
    // A form with a grid and two buttons, embedded in another widget.
    KeyRecorder outer;
    auto *form = new TAbstractForm;
    // With Qt::Widget the form is an ordinary child and not a window. A window would stop an
    // ignored key from climbing further, and outer could then record nothing even if the form let
    // keys through.
    form->setParent(&outer, Qt::Widget);
    auto *layout = new QVBoxLayout(form);
    auto *grid = new QTableWidget(3, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *storno = new QPushButton(QStringLiteral("Storno"));
    for (QWidget *w : std::initializer_list<QWidget *>{grid, ok, storno})
        layout->addWidget(w);
    int okClicks = 0, stornoClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(storno, &QPushButton::clicked, [&] { ++stornoClicks; });
    outer.show();
    grid->setCurrentCell(1, 1);

    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F5})
        pressKey(grid, key);
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(stornoClicks, 0);
    // A Qt dialog normally hides itself on Esc, which was among the keys, so the form must still
    // be showing here.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(outer.keys.isEmpty()) << outer.keys.size();

    // A default button the form chose takes Enter.
    storno->setDefault(true);
    pressKey(grid, Qt::Key_Return);
    EXPECT_EQ(stornoClicks, 1);
    EXPECT_EQ(okClicks, 0);

    // Enter on a focused button presses that button, not the default one.
    pressKey(ok, Qt::Key_Return);
    // The counters run on from the step above: storno is still the default button and stays at 1,
    // while ok goes from 0 to 1.
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(stornoClicks, 1);

    // A top-level form shown modally is not rejected by Esc either.
    TAbstractForm dialog;
    auto *edit = new QLineEdit(&dialog);
    // open() shows the dialog modally but returns at once, where exec() would block and leave no
    // chance to send the key.
    dialog.open();
    pressKey(edit, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
}

TEST(TranslationRules, ClassesAndPropertiesWithTheirDescendants)
{
    TTranslationRules rules;
    addDefaultTranslationRules(rules);
    // A class is passed as its own name followed by its ancestors, nearest first, so that a rule
    // made for a base class can also match a descendant.
    const QStringList dbEdit{QStringLiteral("TDBEdit"), QStringLiteral("QLineEdit"), QStringLiteral("QWidget")};
    EXPECT_TRUE(rules.isPropertyIgnored(dbEdit, QStringLiteral("dataField")));
    EXPECT_TRUE(rules.isPropertyIgnored(dbEdit, QStringLiteral("text")));
    EXPECT_FALSE(rules.isPropertyIgnored(dbEdit, QStringLiteral("toolTip")));
    EXPECT_TRUE(rules.isPropertyIgnored(QStringList{QStringLiteral("TDBLookupComboBox"), QStringLiteral("TDBLookupControl")},
                                        QStringLiteral("ListField")));
    // The property names of data binding are ignored only for classes that have such a rule;
    // TLabel has none for this name. objectName, in the next check, is ignored even for a plain
    // label.
    EXPECT_FALSE(rules.isPropertyIgnored(QStringList{QStringLiteral("TLabel")}, QStringLiteral("DataField")));
    EXPECT_TRUE(rules.isPropertyIgnored(QStringList{QStringLiteral("QLabel")}, QStringLiteral("objectName")));
    EXPECT_TRUE(rules.isClassIgnored(QStringList{QStringLiteral("TADOQuery")}));
    // QTextBrowser comes with its ancestor QTextEdit here, while QPlainTextEdit is a class of its
    // own in Qt and is not ignored. The next test sees the same split: the rich text stays, the
    // memo is translated.
    EXPECT_TRUE(rules.isClassIgnored(QStringList{QStringLiteral("QTextBrowser"), QStringLiteral("QTextEdit")}));
    EXPECT_FALSE(rules.isClassIgnored(QStringList{QStringLiteral("QPlainTextEdit")}));
}

TEST(Translation, WalksTheFormWithTheIgnoreRules)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Osoby"));
    auto *label = new QLabel(QStringLiteral("Jméno"), &form);
    // The same string as the label's text, on purpose: only the property differs, so the test
    // shows that an object name is spared because of what it is. The line edit below repeats this
    // with its text and its placeholder.
    label->setObjectName(QStringLiteral("Jméno"));
    label->setToolTip(QStringLiteral("Nápověda k poli"));
    auto *edit = new QLineEdit(QStringLiteral("Jméno"), &form);
    edit->setPlaceholderText(QStringLiteral("Jméno"));
    auto *combo = new QComboBox(&form);
    combo->addItem(QStringLiteral("Ano"));
    auto *list = new QListWidget(&form);
    list->addItem(QStringLiteral("Ano"));
    auto *rich = new QTextEdit(QStringLiteral("Ano"), &form);
    auto *memo = new QPlainTextEdit(QStringLiteral("Ano"), &form);
    auto *tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, QStringLiteral("Karty"));
    auto *tree = new QTreeWidget(&form);
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Název"), QStringLiteral("Popis")});
    auto *table = new QTableWidget(1, 2, &form);
    table->setHorizontalHeaderLabels({QStringLiteral("Příjmení"), QStringLiteral("Karta")});
    table->setVerticalHeaderLabels({QStringLiteral("První")});
    // A cell holds data and must stay as it is, while the headers of the same table are
    // translated.
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Novák")));
    // Tree items are not QObjects, so the walk over child objects cannot find them and has to go
    // through the tree. The nested item shows that it goes below the top level, and both columns
    // are checked.
    auto *top = new QTreeWidgetItem(tree, {QStringLiteral("Osoby"), QStringLiteral("Karty")});
    new QTreeWidgetItem(top, {QStringLiteral("Karty"), QStringLiteral("beze změny")});
    // A child object of the form but not a widget, so a walk over widgets alone would miss it.
    auto *action = new QAction(QStringLiteral("Uložit"), &form);

    // The brackets make each translation visible and countable: a text visited twice would read
    // "<<Osoby>>" and fail.
    TranslateComponent(&form, [](const QString &s) { return QStringLiteral("<") + s + QStringLiteral(">"); });
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<Osoby>"));
    EXPECT_EQ(label->text(), QStringLiteral("<Jméno>"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("<Nápověda k poli>"));
    EXPECT_EQ(label->objectName(), QStringLiteral("Jméno"));
    EXPECT_EQ(edit->text(), QStringLiteral("Jméno"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("<Jméno>"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Ano"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("<Ano>"));
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("Ano"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("<Ano>"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("<Karty>"));
    EXPECT_EQ(top->text(1), QStringLiteral("<Karty>"));
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("<Karty>"));
    EXPECT_EQ(top->child(0)->text(1), QStringLiteral("<beze změny>"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("<Název>"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("<Popis>"));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("<Karta>"));
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QStringLiteral("<První>"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Novák"));
    EXPECT_EQ(action->text(), QStringLiteral("<Uložit>"));
}

namespace {
class CatalogueForm : public TAbstractForm {
public:
    CatalogueForm()
    {
        setWindowTitle(QStringLiteral("Osoby"));
        // The button has the form as its parent, which is how the translation finds it. The
        // constructor only sets the Czech texts and translates nothing.
        button = new QPushButton(QStringLiteral("Uložit"), this);
    }
    QPushButton *button;
};
} // namespace

TEST(Translation, FormsAreTranslatedThroughTheCatalogueOfTheChosenLanguage)
{
    initTranslation(QStringLiteral(TEST_LOCALE_DIR));
    // The program's name comes first and the switch after it. The value is taken in either case,
    // "EN" giving "en"; the next test writes the switch itself as "/LANG:".
    ASSERT_TRUE(applyLanguageSwitch({QStringLiteral("kvorix"), QStringLiteral("-lang:EN")}));
    EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(gtr("Chyba"), QStringLiteral("Error"));
    // A text the catalogue lacks comes back unchanged, so a missing entry shows the Czech source
    // and not an empty string.
    EXPECT_EQ(gtr("Není v katalogu"), QStringLiteral("Není v katalogu"));
    {
        CatalogueForm form;
        // Showing the form is what translates it, not constructing it, so texts set in a derived
        // constructor are included.
        EXPECT_FALSE(form.isTranslated());
        form.show();
        EXPECT_TRUE(form.isTranslated());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Persons"));
        EXPECT_EQ(form.button->text(), QStringLiteral("Save"));
    }
    // Czech has no catalogue: the texts stay as written.
    ASSERT_TRUE(useLanguage(QStringLiteral("cs")));
    EXPECT_EQ(gtr("Chyba"), QStringLiteral("Chyba"));
    CatalogueForm czech;
    // This form is not shown; FormCreate is called directly, and the title must come out as it was
    // written.
    czech.FormCreate();
    EXPECT_EQ(czech.windowTitle(), QStringLiteral("Osoby"));
    useLanguage(QString());
}

TEST(Translation, QtsOwnTextsFollowTheShownLanguage)
{
    // Standard buttons and Qt's dialogs speak the language of the program's
    // texts: the chosen catalogue's, and Czech where there is none.
    initTranslation(QStringLiteral(TEST_LOCALE_DIR));
    // Builds a new box for each call, so no button text can be left over from the language before.
    // The bar only separates the two texts in the result.
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        return box.button(QDialogButtonBox::Cancel)->text() + QStringLiteral("|") +
               box.button(QDialogButtonBox::Yes)->text();
    };
    ASSERT_TRUE(applyLanguageSwitch({QStringLiteral("kvorix"), QStringLiteral("/LANG:en")}));
    EXPECT_EQ(shownLanguage(), QStringLiteral("en"));
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel|&Yes"));
    ASSERT_TRUE(useLanguage(QStringLiteral("de"))); // no catalogue: the texts stay Czech
    // The shown language is the one the texts are really in, not the one chosen: "de" was chosen,
    // "cs" is shown, and Qt's buttons follow the latter.
    EXPECT_EQ(shownLanguage(), QStringLiteral("cs"));
    EXPECT_EQ(cancelText(), QStringLiteral("Zrušit|&Ano"));
    useLanguage(QString());
}

TEST(WindowTitle, AWindowIsWideEnoughForItsWholeTitle)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    QWidget fixed;
    fixed.setWindowTitle(QStringLiteral("Restrukturalizace databáze"));
    fixed.setFixedSize(100, 50);
    fitWindowTitle(&fixed);
    // The width is measured against the title in bold and must be greater than the text alone.
    EXPECT_GT(fixed.width(), QFontMetrics(bold).horizontalAdvance(fixed.windowTitle()));
    // A fixed size means equal minimum and maximum. Both have to grow together from 100, or the
    // window would become resizable; the height keeps its 50.
    EXPECT_EQ(fixed.minimumWidth(), fixed.maximumWidth()) << "a fixed window stays fixed";
    EXPECT_EQ(fixed.height(), 50);

    QWidget laidOut;
    laidOut.setWindowTitle(QStringLiteral("Údaje zpracovávané firmy"));
    fitWindowTitle(&laidOut);
    // Without a fixed size the minimum width is what grows, so a later resize or layout cannot
    // make the window too narrow for its title.
    EXPECT_GT(laidOut.minimumWidth(), QFontMetrics(bold).horizontalAdvance(laidOut.windowTitle()));
    const int wide = laidOut.minimumWidth();
    laidOut.setWindowTitle(QStringLiteral("A"));
    // The title is now a single letter, but the minimum must stay at the value kept in wide: the
    // call may raise it and does not lower it.
    fitWindowTitle(&laidOut);
    EXPECT_EQ(laidOut.minimumWidth(), wide) << "never narrowed";
}
