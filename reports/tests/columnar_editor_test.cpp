// The columnar report editor: its lists, moves and column panel, and the window.
#include "ReportsTestSupport.h"
#include "TColumnarEditorModel.h"
#include "TFastReportGenerator.h"
#include "TTabReport_Editor_Form.h"

#include <QLabel>
#include <QPushButton>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

namespace {

using Model = TColumnarEditorModel;
using namespace ColumnarDefinition;

// Two fields are special: Foto is a blob and is not offered for selection, and Plat is marked as
// not readable. That leaves Kód, Příjmení and Hodiny when the read rights count, and Plat in
// addition when they don't. The row numbers in the tests count that offered list, not this one.
std::vector<Model::Field> editorFields()
{
    return {{"Kod", "Kód", TFieldType::Integer, true},
            {"Prijmeni", "Příjmení", TFieldType::String, true},
            {"Foto", "Fotografie", TFieldType::Blob, true},
            {"Plat", "Plat", TFieldType::Float, false},
            {"Hodiny", "Hodiny", TFieldType::Float, true}};
}

// Unsorted, so the children keep the order in which they were added. That order is the order of
// the report's columns, and sorting by name would destroy it.
TGConfigurationContainer::Ptr editorDefinition()
{
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    return d;
}

// Lists every child of the definition in its stored order, settings such as ReportTitle as well as
// columns.
QStringList childNames(const TGConfigurationContainer &d)
{
    QStringList names;
    for (int i = 0; i < d.currentGetCountOfElements(); ++i)
        names << d.currentGetNameOfElement(i);
    return names;
}

QStringList itemTexts(const Model &m)
{
    QStringList texts;
    for (const auto &i : m.items())
        texts << i.text;
    return texts;
}

TEST(ColumnarEditorModel, ListsWhatTheUserMayReadAndDropsLostFields)
{
    auto d = editorDefinition();
    // Zmizelo is not among the fields of the data set, so the model's constructor drops it from
    // the definition itself. Plat exists but is not readable, and a column already chosen stays.
    d->setContext(QStringLiteral("Zmizelo"), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    d->setContext(QStringLiteral("Plat"), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    d->currentSetString(QStringLiteral("ReportTitle"), QStringLiteral("T"), true);
    Model m(*d, editorFields(), true);
    EXPECT_EQ(m.available(), (QStringList{"Kód", "Příjmení", "Hodiny"}));
    EXPECT_EQ(itemTexts(m), QStringList{"Plat"}); // kept though unreadable
    EXPECT_EQ(childNames(*d), (QStringList{"Plat", "ReportTitle"}));
    // The removed field returns to its place in the data set's order, between Příjmení and Hodiny,
    // and not to the end. It is offered again although it is not readable.
    m.removeItems({0});
    EXPECT_EQ(m.available(), (QStringList{"Kód", "Příjmení", "Plat", "Hodiny"}));
    Model all(*editorDefinition(), editorFields(), false);
    EXPECT_EQ(all.available(), (QStringList{"Kód", "Příjmení", "Plat", "Hodiny"}));
}

TEST(ColumnarEditorModel, AddsMovesAndNamesItems)
{
    auto d = editorDefinition();
    // The last argument brings known widths and alignments by field name. "prijmeni" matches
    // Prijmeni, so case does not count.
    Model m(*d, editorFields(), true, {{QStringLiteral("prijmeni"), 120, 1}});
    // The rows are given as 1, 0, yet the columns come out in the order of the offered list.
    EXPECT_EQ(m.addFields({1, 0}), 0);
    EXPECT_EQ(itemTexts(m), (QStringList{"Kód", "Příjmení"}));
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetInteger(QStringLiteral("ColumnWidth")), 120);
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetInteger(QStringLiteral("ColumnAlignment")), 1);
    // A negative index means that the value is not stored: nothing was known for Kod, so no width
    // is written for it.
    EXPECT_LT(d->currentFindElement(QStringLiteral("Kod"))->currentIndexOf(QStringLiteral("ColumnWidth")), 0);
    m.newLine();
    m.newLine();
    EXPECT_EQ(childNames(*d), (QStringList{"Kod", "Prijmeni", lineBreakText() + "1", lineBreakText() + "2"}));
    // The last of four rows goes to the top and the others move down by one: break 2, Kod,
    // Prijmeni, break 1.
    EXPECT_EQ(m.moveToTop({3}), QList<int>{0});
    EXPECT_EQ(childNames(*d).front(), lineBreakText() + "2");
    m.newEmptyColumn();
    m.newEmptyColumn();
    // Row 4 is the first empty column. Its number becomes free, so the next empty column is called
    // 1 again and not 3.
    m.removeItems({4});
    m.newEmptyColumn();
    EXPECT_EQ(childNames(*d).back(), emptyColumnText() + "1");
    // Moves keep the gaps of the selection and the definition in the list's order.
    EXPECT_EQ(m.moveToBottom({0, 2}), (QList<int>{3, 5}));
    // A row already at the edge stays where it is, and its unchanged position is returned.
    EXPECT_EQ(m.moveUp({0}), QList<int>{0});
    EXPECT_EQ(m.moveDown({5}), QList<int>{5});
    // The definition holds nothing but columns here, so its children can be compared directly with
    // the list. This shows that moves reorder the definition too, not just the rows on screen.
    QStringList inOrder;
    for (const auto &i : m.items())
        inOrder << i.child;
    EXPECT_EQ(childNames(*d), inOrder);
}

TEST(ColumnarEditorModel, ThePanelShowsWhatTheSelectionShares)
{
    auto d = editorDefinition();
    Model m(*d, editorFields(), true);
    // Rows 0 to 2 are now Kód, Příjmení and Hodiny, and the line break becomes row 3.
    m.addAllFields();
    m.newLine();
    m.setWidth({0}, 60);
    // A value in which the selected columns differ comes back without content. Row 0 has width 60
    // and row 1 the default, and their titles differ as well.
    Model::Panel p = m.panel({0, 1});
    EXPECT_TRUE(p.enabled);
    EXPECT_FALSE(p.width.has_value());
    EXPECT_FALSE(p.title.has_value());
    m.setWidth({0, 1}, 70);
    EXPECT_EQ(m.panel({0, 1}).width, 70);
    // A field column and a line break: the column's values, no sum.
    p = m.panel({1, 3});
    EXPECT_EQ(p.title, QStringLiteral("Příjmení"));
    EXPECT_FALSE(p.sumEnabled);
    EXPECT_TRUE(m.panel({0}).sumEnabled);
    EXPECT_FALSE(m.panel({3}).enabled);
    // A title is stored only while it differs from the field's caption. Setting it back to the
    // caption removes the entry, but an empty title is stored, because a missing entry would mean
    // the caption.
    m.setTitle({1}, QStringLiteral("Jméno"));
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetString(QStringLiteral("TitleLabel")),
              QStringLiteral("Jméno"));
    m.setTitle({1}, QStringLiteral("Příjmení"));
    EXPECT_LT(d->currentFindElement(QStringLiteral("Prijmeni"))->currentIndexOf(QStringLiteral("TitleLabel")), 0);
    m.setTitle({1}, QString());
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetString(QStringLiteral("TitleLabel")),
              QString());
    m.setSum({0, 2}, true);
    EXPECT_EQ(m.panel({0, 2}).sum, true);
}

TEST(ColumnarEditorModel, MarginTextsAreMillimetres)
{
    // The texts are centimetres, so 9,9 becomes 99. Numbers such as 2,3 have no exact binary form,
    // and a product cut off instead of rounded could come out one millimetre short.
    EXPECT_EQ(Model::marginMillimetres(QStringLiteral("9,9 cm")), 99);
    EXPECT_EQ(Model::marginMillimetres(QStringLiteral("2,0 cm")), 20);
    EXPECT_EQ(Model::marginMillimetres(QStringLiteral("2,3 cm")), 23);
    EXPECT_EQ(Model::marginText(25, u','), QStringLiteral("2,5 cm"));
}

class ColumnarEditorFormTest : public ReportsDbTest {};

TEST_P(ColumnarEditorFormTest, WritesAsTheUserWorksAndClosesOnlyByItsButtons)
{
    fillPersons();
    auto ds = persons();
    auto d = editorDefinition();
    TFastReportGenerator generator;
    TTabReport_Editor_Form form(nullptr, &generator, ds.get(), nullptr, QStringLiteral("Osoby"), *d, false, true, true);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Editace sestavy : Osoby"));
    form.show();
    // Row 1 of the offered fields is Příjmení, whose column is checked below under its field name
    // Prijmeni.
    form.sourceList()->item(1)->setSelected(true);
    form.addSelected();
    ASSERT_EQ(form.reportList()->count(), 1);
    form.reportList()->item(0)->setSelected(true);
    form.refreshPanel();
    form.widthEdit()->setText(QStringLiteral("77"));
    // setText() does not send textEdited, which Qt reserves for typing, so the test sends the
    // signal itself.
    emit form.widthEdit()->textEdited(QStringLiteral("77"));
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetInteger(QStringLiteral("ColumnWidth")), 77);
    // An emptied box is not a width: the definition keeps the last valid one, 77.
    form.widthEdit()->setText(QString());
    emit form.widthEdit()->textEdited(QString());
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetInteger(QStringLiteral("ColumnWidth")), 77);
    // Here setText() is enough, without a signal sent by hand. The text uses the decimal sign of
    // the current locale, and 3.5 cm are stored as 35.
    form.marginEdit(0)->setText(QStringLiteral("3") + QLocale().decimalPoint() + QStringLiteral("5 cm"));
    EXPECT_EQ(d->currentGetInteger(QStringLiteral("ReportBorderTopMm")), 35);
    form.paperList()->setCurrentIndex(2);
    EXPECT_EQ(d->currentGetString(QStringLiteral("PageFormat")), QStringLiteral("A3"));
    // close() returns false when the window refuses to close. The dialog ends through save()
    // instead, with the result Accepted.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    form.save();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_P(ColumnarEditorFormTest, SaysWhenTheColumnsAreWiderThanThePaperAndMakesThemFit)
{
    fillPersons();
    auto ds = persons();
    auto d = editorDefinition();
    TFastReportGenerator generator;
    TTabReport_Editor_Form form(nullptr, &generator, ds.get(), nullptr, QStringLiteral("Osoby"), *d, false, true, true);
    // isVisible() is true only for a widget in a shown window, so without this call the checks of
    // the warning below could not succeed.
    form.show();
    auto *warning = form.findChild<QLabel *>(QStringLiteral("L_PaperWarning"));
    auto *landscape = form.findChild<QPushButton *>(QStringLiteral("B_Landscape"));
    auto *narrow = form.findChild<QPushButton *>(QStringLiteral("B_NarrowColumns"));
    ASSERT_TRUE(warning && landscape && narrow);
    EXPECT_FALSE(warning->isVisible());
    form.addAll();
    for (int i = 0; i < form.reportList()->count(); ++i)
        form.reportList()->item(i)->setSelected(true);
    form.refreshPanel();
    form.widthEdit()->setText(QStringLiteral("180"));
    emit form.widthEdit()->textEdited(QStringLiteral("180")); // five columns: 908 units
    // Five columns of 180 with four gaps of 2 are 908 units, about 240 mm at 96 units to the inch.
    // A4 with 20 mm margins has 642.52 upright and 971.34 across, so turning the paper is enough.
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(warning->text().startsWith(QStringLiteral("Sloupce sestavy jsou široké 240 mm"))) << warning->text().toStdString();
    EXPECT_TRUE(landscape->isVisible());
    landscape->click();
    EXPECT_FALSE(d->currentGetBooleanDefault(QStringLiteral("PageOrientationIsPortrait"), true));
    EXPECT_FALSE(warning->isVisible());
    // Now 5 * 300 + 8 = 1508 units are needed, more than the 971.34 of the turned paper. Narrowing
    // the columns is the one way left, so the landscape button goes away.
    form.widthEdit()->setText(QStringLiteral("300"));
    emit form.widthEdit()->textEdited(QStringLiteral("300")); // too wide even across the paper
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(landscape->isVisible());
    narrow->click();
    EXPECT_FALSE(warning->isVisible());
    EXPECT_LT(d->currentFindElement(QStringLiteral("Kod"))->currentGetInteger(QStringLiteral("ColumnWidth")), 300);
    form.cancel();
}

// These tests are about the window and need just some data set to open, so they run on one
// backend.
REPORTS_SQLITE_TEST_SUITE(ColumnarEditorFormTest);

} // namespace
