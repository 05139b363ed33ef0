// The filter list window and the filter editor: filters made, renamed,
// published by the rules of the user's rights, saved to and loaded from .flt
// files, a failed store reported; the editor's simple page and the designer's
// own SQL conditions without the right to write them.

#include "BrowserFixture.h"

#include "DisplayedUserName.h"
#include "TAbstractAppWindow.h"
#include "TConditionTreeDesigner.h"
#include "TEditFilterForm.h"
#include "TListFilterForm.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Each test works on an open TOsobaBrowser while the static hooks of TListFilterForm answer in
// place of the name question, the file dialog and the filter editor. A test fills names or
// fileName first and then calls the form's methods directly.
class FilterWindows : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        list.reset(openBrowser<TOsobaBrowser>());
        savedAsk = TListFilterForm::askName;
        savedFile = TListFilterForm::askFileName;
        savedEdit = TListFilterForm::editFilter;
        // Answers come from the front of the queue, so a form that asks again after a refused name
        // gets the next one. An empty queue answers false and leaves name untouched.
        TListFilterForm::askName = [this](QWidget *, const QString &, QString &name) {
            if (names.isEmpty())
                return false;
            name = names.takeFirst();
            return true;
        };
        // The path is read when the form asks, not when the hook is set, so a test can choose it
        // late, and saving and loading share one file.
        TListFilterForm::askFileName = [this](QWidget *, bool, const QString &) { return fileName; };
        TListFilterForm::editFilter = [](QWidget *, TGConfigurationContainer &filter, TDataSet *, const QString &,
                                         bool, const TGConfigurationContainer *) {
            filter.currentSetString(QStringLiteral("Edited"), QStringLiteral("yes"), true);
            return true;
        };
    }
    void TearDown() override
    {
        // The hooks are static and their lambdas hold this fixture, so they must be put back
        // before it is destroyed; otherwise a later test would call into a dead object.
        TListFilterForm::askName = savedAsk;
        TListFilterForm::askFileName = savedFile;
        TListFilterForm::editFilter = savedEdit;
        // Left to the member's own destructor, the list would outlive BrowserTest::TearDown(); it
        // is released here while the base fixture still stands.
        list.reset();
        BrowserTest::TearDown();
    }
    std::unique_ptr<TOsobaBrowser> list;
    QStringList names;
    QString fileName;
    decltype(TListFilterForm::askName) savedAsk;
    decltype(TListFilterForm::askFileName) savedFile;
    decltype(TListFilterForm::editFilter) savedEdit;
};

TEST_P(FilterWindows, NewRenameDeleteAndTheirQuestions)
{
    TGConfigurationContainer parameters;
    TListFilterForm form(list.get(), &parameters, *list->filter());
    // The two blanks count as an empty name. Both answers are used up by a single newFilter()
    // call.
    names = {QStringLiteral("  "), QStringLiteral("Moje")};
    form.newFilter(); // an empty name is refused, then "Moje"
    EXPECT_TRUE(messages.contains(QStringLiteral("Název filtru musí být zadán!")));
    ASSERT_EQ(form.filterRows().size(), 1);
    EXPECT_EQ(form.filterRows()[0].userName, QStringLiteral("JAN"));
    // "Moje" is taken by now, so it is refused and the same call goes on to "Druhá", which makes
    // the second row.
    names = {QStringLiteral("Moje"), QStringLiteral("Druhá")};
    form.newFilter();
    EXPECT_TRUE(messages.contains(QStringLiteral("Filtr s takovým názvem již existuje!")));
    ASSERT_EQ(form.filterRows().size(), 2);
    form.selectRow(QStringLiteral("JAN"), QStringLiteral("Moje"));
    names = {QStringLiteral("Moje")};
    form.renameCurrent(); // the same name changes nothing
    names = {QStringLiteral("Přejmenovaná")};
    form.renameCurrent();
    // Asked of the database, so the new name must have been stored and not merely shown in the
    // form.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_FLT where FilterName = 'Přejmenovaná'")).toInt(), 1);
    // Works on the current row, with no new selection after the rename; two rows become one.
    form.deleteCurrent();
    EXPECT_EQ(form.filterRows().size(), 1);

    // Another user's published filter: seen, but neither renamed nor deleted.
    conn->execute(QStringLiteral("insert into SYS_FLT values ('KVORIX', 'EVA', 0, :k, 'Evin', null, 1)"),
                  {list->GetReportsClassName()});
    conn->execute(QStringLiteral("insert into SYS_FLT values ('KVORIX', 'EVA', 0, :k, 'Tajný', null, 0)"),
                  {list->GetReportsClassName()});
    TListFilterForm again(list.get(), &parameters, *list->filter());
    // The two rows are JAN's remaining filter and EVA's published "Evin". Her "Tajný" has 0 in the
    // last column and is left out.
    ASSERT_EQ(again.filterRows().size(), 2);
    again.selectRow(QStringLiteral("EVA"), QStringLiteral("Evin"));
    EXPECT_FALSE(again.renameButton()->isEnabled());
    EXPECT_FALSE(again.deleteButton()->isEnabled());
    EXPECT_FALSE(again.rows()->item(again.currentRow(), 2)->flags() & Qt::ItemIsUserCheckable);

    // The implicit user of a database without named users is shown by the
    // name he is logged into the computer with; his filter keeps "¤".
    conn->execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('KVORIX', :u)"),
                  {QStringLiteral("¤")});
    conn->execute(QStringLiteral("insert into SYS_FLT values ('KVORIX', :u, 0, :k, 'Společný', null, 1)"),
                  {QStringLiteral("¤"), list->GetReportsClassName()});
    // A fresh form is opened after the inserts, so the shared filter is among the rows it reads.
    TListFilterForm third(list.get(), &parameters, *list->filter());
    third.selectRow(QStringLiteral("¤"), QStringLiteral("Společný"));
    ASSERT_GE(third.currentRow(), 0);
    // Were the displayed name itself "¤", the next two checks could not tell the shown name from
    // the stored one.
    ASSERT_NE(displayedUserName(QStringLiteral("¤")), QStringLiteral("¤"));
    EXPECT_EQ(third.rows()->item(third.currentRow(), 1)->text(), displayedUserName(QStringLiteral("¤")));
    EXPECT_EQ(third.filterRows()[third.currentRow()].userName, QStringLiteral("¤"));
}

TEST_P(FilterWindows, FilesAndThePublishingRight)
{
    TGConfigurationContainer parameters;
    TListFilterForm form(list.get(), &parameters, *list->filter());
    names = {QStringLiteral("Veřejný")};
    form.newFilter();
    form.selectRow(QStringLiteral("JAN"), QStringLiteral("Veřejný"));
    // Published before saving, so that the file comes from a public filter and the two loads below
    // differ by the user's right alone.
    form.setCurrentPublic(true);
    fileName = dir.path() + QStringLiteral("/f.flt");
    form.saveFile();

    // Loaded without the right to publish: the filter is the user's own only.
    services.publishRight = false;
    names = {QStringLiteral("Načtený")};
    form.loadFile();
    // The flag is dropped on loading, and no exception stops the load; asking for publication
    // explicitly, as on the next line, does throw.
    EXPECT_EQ(scalar(QStringLiteral("select GPublic from SYS_FLT where FilterName = 'Načtený'")).toInt(), 0);
    EXPECT_THROW(form.setCurrentPublic(true), TGException);
    // With the right it stays published.
    services.publishRight = true;
    names = {QStringLiteral("Načtený 2")};
    form.loadFile();
    EXPECT_EQ(scalar(QStringLiteral("select GPublic from SYS_FLT where FilterName = 'Načtený 2'")).toInt(), 1);

    // A file of another list is refused.
    TBrowserFilter other(QStringLiteral("SYS_FLT"), 0, QStringLiteral("TJinySeznam"), list->GetDataSet(), nullptr);
    try {
        // The file was written under the list's own class name, while this filter object belongs
        // to "TJinySeznam". The mismatch must throw; FAIL() ends the test if the call returns.
        other.loadFromFile(fileName, QStringLiteral("Cizí"));
        FAIL();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Filtr nepatří k této kategorii dat !"));
    }
}

TEST_P(FilterWindows, AFilterThatCannotBeStoredIsReported)
{
    TGConfigurationContainer parameters;
    TListFilterForm form(list.get(), &parameters, *list->filter());
    // Dropped after the form has opened, so that opening succeeds and it is the storing of the new
    // filter that fails.
    conn->execute(QStringLiteral("drop table SYS_FLT"));
    names = {QStringLiteral("Nový")};
    EXPECT_FALSE(runGuarded([&] { form.newFilter(); }));
    // Exactly one message: the failure is neither swallowed nor reported twice.
    EXPECT_EQ(messages.size(), 1);
}

TEST_P(FilterWindows, EditorPagesAndOwnConditionsWithoutTheRight)
{
    TGConfigurationContainer filter;
    TEditFilterForm editor(list.get(), &filter, list->GetDataSet(), QStringLiteral("F"), true, nullptr);
    EXPECT_EQ(editor.pages()->currentIndex(), 0); // a new filter opens on the simple page
    editor.simpleGrid()->setCurrentCell(1, 0);      // Prijmeni
    editor.listEdit()->setText(QStringLiteral("10..20"));
    // QLineEdit::setText() does not emit textEdited, which stands for typing by the user, so the
    // signal is sent by hand.
    emit editor.listEdit()->textEdited(editor.listEdit()->text());
    // "10..20" is read as a range: the bounds land in the two edits and type button 3 is checked.
    EXPECT_EQ(editor.fromEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(editor.toEdit()->text(), QStringLiteral("20"));
    EXPECT_TRUE(editor.typeButton(3)->isChecked());
    editor.listEdit()->setText(QStringLiteral("1;2;5"));
    emit editor.listEdit()->textEdited(editor.listEdit()->text());
    // "1;2;5" is a list without bounds, so the "10" left from the range must go.
    EXPECT_TRUE(editor.fromEdit()->text().isEmpty());
    editor.fromEdit()->clear();
    editor.toEdit()->clear();
    emit editor.fromEdit()->textEdited(QString());
    EXPECT_TRUE(editor.typeButton(0)->isChecked());
    // With all the edits empty the field's element is taken out of SimpleFilter, not kept as an
    // empty condition.
    EXPECT_FALSE(filter.currentFindElement(FilterKeys::SimpleFilter)->currentFindElement(QStringLiteral("Prijmeni")));

    // The designer without the right to own SQL conditions: none offered,
    // existing ones read-only.
    services.ownSqlRight = false;
    TConditionTreeDesigner designer(list->GetDataSet(), nullptr);
    TGConfigurationContainer tree;
    designer.load(tree);
    // Added straight to the tree, past the menu, to get an existing SQL condition although the
    // user may not create one.
    designer.tree().addOwnCondition(designer.tree().root());
    QStringList offered;
    for (QAction *a : designer.listMenu(designer.tree().root())->actions())
        offered << a->text();
    EXPECT_FALSE(offered.contains(QStringLiteral("nová podmínka SQL výrazem")));
    // Shows that the menu was really filled, so the missing SQL item above is not just the result
    // of an empty menu.
    EXPECT_TRUE(offered.contains(QStringLiteral("odstranit vše")));
    TFilterTreeNode &own = *designer.tree().root().members.back();
    EXPECT_FALSE(designer.lineMenu(own)->actions().first()->isEnabled());
    designer.editOwnSQL(own); // no editor without the right
    // The text is still the one the condition had when added, as the test never set it.
    EXPECT_EQ(own.ownSQL, QStringLiteral("Kod="));

    // The value box of a condition takes the keys at once; Return takes what was typed.
    TFilterTreeNode &line = designer.tree().addCondition(designer.tree().root());
    designer.tree().setField(line, QStringLiteral("Prijmeni"));
    QString focused;
    // Set up before editValue(), which does not return until the value box is closed.
    kvorix::testkit::whenModal(
        [&](QWidget *box) {
            QApplication::processEvents();
            QWidget *input = QApplication::focusWidget();
            focused = input ? input->objectName() : QString();
            // The keys go to whatever has the focus, without a click first, so the name arrives
            // only if the box focused its input by itself. With no focus at all they go to the
            // box, which avoids a null widget.
            QTest::keyClicks(input ? input : box, QStringLiteral("Novak"));
            QTest::keyClick(input ? input : box, Qt::Key_Return);
        },
        QStringLiteral("ValueEditor"));
    designer.editValue(line, &designer);
    // Checked out here because the handler has run by the time editValue() returns.
    EXPECT_EQ(focused, QStringLiteral("ValueInput"));
    EXPECT_EQ(line.leftOperand, QStringLiteral("Novak"));
}

INSTANTIATE_TEST_SUITE_P(SQLite, FilterWindows, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
