// Where the columnar builder puts bands, cells and rules, as tables of numbers.
#include "ReportsTestSupport.h"
#include "TColumnarDefinition.h"
#include "TColumnarPaperFit.h"
#include "TTab_FastReport_Generator.h"
#include "ReportPdfExport.h"
#include "TPreparedReport.h"
#include "TReportDataSource.h"
#include "TReportEngine.h"
#include "TReportFont.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// The text of the prepared report written as a PDF, as pdftotext reads it.
QString pdfOf(const TPreparedReport &report)
{
    // The directory and the PDF in it are deleted when this function returns, so the text has to
    // be read before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    ReportPdfExport::exportToFile(report, file);
    QProcess pdftotext;
    // The last argument sends the text to standard output, and -layout keeps the columns side by
    // side. If the program is missing or fails to start, the result is empty, and a test that
    // looks for a text in it fails instead of passing unnoticed.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// There is one field for each kind of cell expression. Hodiny and Datum carry a display format.
// The fourth value of Prijmeni is a second name by which a grouping can refer to it.
std::vector<TColumnarField> layoutFields()
{
    return {{"Prijmeni", "Příjmení", "", "Osoba.Prijmeni", TFieldType::String},
            {"Kod", "Kód", "", "", TFieldType::Integer},
            {"Hodiny", "Hodiny", "0.00", "", TFieldType::Float},
            {"Castka", "Částka", "", "", TFieldType::Currency},
            {"Datum", "Datum", "dd.mm.yyyy", "", TFieldType::Date}};
}

// Unsorted, because the order of the children decides the order of the columns in the report.
TGConfigurationContainer::Ptr layoutDefinition()
{
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    return d;
}

void addColumn(TGConfigurationContainer &d, const QString &name, int type = ColumnarDefinition::FieldColumn,
               int width = 50, bool sum = false)
{
    TGConfigurationContainer *item = d.setContext(name, true);
    // The type is written even for a plain field column: a column without TypeOfReportItem makes
    // the layout throw, as the test NamesWhatIsMissing shows.
    item->currentSetInteger(QStringLiteral("TypeOfReportItem"), type, true);
    item->currentSetIntegerDefault(QStringLiteral("ColumnWidth"), width, 50);
    item->currentSetBooleanDefault(QStringLiteral("ColumnSum"), sum, false);
}

// One line per band and object: kind or class, name, then left top width height (rounded to 0.01).
QStringList table(const TBandReport &report)
{
    QStringList rows;
    // Rounding to two decimals keeps tiny differences in floating-point results out of the
    // expected tables. It also means that the sums of printed numbers can be off by 0.01.
    const auto n = [](double v) { return QString::number(qRound(v * 100) / 100.0); };
    // Only the report's first page is listed.
    for (const TReportBand *band : report.pages.front()->bandsInOrder()) {
        rows << QStringLiteral("%1 %2 top %3 height %4%5")
                    .arg(TReportBand::kindName(band->kind), band->name, n(band->top), n(band->height),
                         band->visible ? QString() : QStringLiteral(" invisible"));
        for (const auto &o : band->objects) {
            QString text;
            if (o->kind() == TReportObjectKind::Memo)
                text = QStringLiteral(" \"%1\"").arg(static_cast<const TReportMemo &>(*o).text);
            else if (o->kind() == TReportObjectKind::Line)
                text = QStringLiteral(" rule %1").arg(n(static_cast<const TReportLine &>(*o).thickness));
            rows << QStringLiteral("  %1 %2 %3 %4 %5%6").arg(o->name, n(o->left), n(o->top), n(o->width),
                                                            n(o->height), text);
        }
    }
    return rows;
}

// The default of 7 records is the number that appears in the expected record-count texts.
QStringList layout(const TGConfigurationContainer &d, const QString &grouping = {}, bool onlySums = false,
                   int records = 7)
{
    return table(*TColumnarReportLayout(d, QStringLiteral("Test"), layoutFields(), grouping, onlySums, records).build());
}

void expectTable(const QStringList &actual, const QStringList &expected)
{
    // The actual table is printed line by line on a failure, so that it can be compared with the
    // expected one, or replace it after a deliberate change of the layout.
    EXPECT_EQ(actual, expected) << "actual:\n" << actual.join(QLatin1Char('\n')).toStdString();
}

// Text heights with the fonts the tests run with (Arial 10: 16.94, Arial 12
// bold: 20.41, each one line of text and the gaps).

TEST(ColumnarLayout, AnEmptyDefinitionGivesThePageFurnitureOnly)
{
    // The width 642.52 is A4 less two margins of 20 mm: 170 * 3.77953. Each band starts 1 below
    // the end of the one before, so the column header is at 1 + 53.34 + 1 = 55.34. Without columns
    // the lines have no width, and the centring puts them at half the page, 321.26.
    auto d = layoutDefinition();
    expectTable(layout(*d), {
        "ReportTitle ReportTitle1 top 1 height 53.34",
        "  Memo1 0 0 642.52 20.41 \"Titul sestavy\"",
        "  Memo2 0 28.41 642.52 16.94 \"Záznamů celkem : 7\"",
        "ColumnHeader ColumnHeader1 top 55.34 height 8",
        "  Line3 321.26 0 0 0 rule 2",
        "  Line4 321.26 7 0 0 rule 2",
        "MasterData MasterDataBand top 64.34 height 5",
        "  Line5 321.26 4.5 0 0 rule 1",
    });
    // Page number and print time at the same place: the time under the number.
    d->currentSetInteger(QStringLiteral("WherePageNumbering"), 2, true);
    // Both settings get the same value, so the two texts share the page header. The second starts
    // at 16.94, the height of the first.
    d->currentSetInteger(QStringLiteral("WhereDateTime"), 2, true);
    // The format contains apostrophes of its own. They come out doubled in the expected
    // expression, because the format stands inside a quoted text there.
    d->currentSetString(QStringLiteral("DatumACas_Format"), QStringLiteral("d.m.yyyy 'v' hh:nn"), true);
    d->currentSetString(QStringLiteral("PocetZaznamu_TextPredCislem"), QString(), true);
    // This value moves the count from the title to the report summary. With an empty text before
    // it the bare number is printed.
    d->currentSetInteger(QStringLiteral("WhereRecordCount"), 6, true);
    // Title, column headers and horizontal rules are switched off one by one. Their bands and
    // lines vanish from the table, and the data band shrinks from 5 to 4 because it no longer has
    // a rule.
    d->currentSetBoolean(QStringLiteral("ShowReportTitle"), false, true);
    d->currentSetBoolean(QStringLiteral("ColumnHeadersPresent"), false, true);
    d->currentSetBoolean(QStringLiteral("HorizontalLines"), false, true);
    expectTable(layout(*d), {
        "PageHeader PageHeader1 top 1 height 49.88",
        "  Memo1 0 0 642.52 16.94 \"Strana [PAGE#]\"",
        "  Memo2 0 16.94 642.52 16.94 \"[FORMATDATETIME('d.m.yyyy ''v'' hh:nn', <DATE>+<TIME>)]\"",
        "MasterData MasterDataBand top 51.88 height 4",
        "ReportSummary ReportSummary1 top 56.88 height 24.94",
        "  Memo3 0 0 642.52 16.94 \"7\"",
    });
}

TEST(ColumnarLayout, GroupsPrintTheirRowsOrOnlyTheirSums)
{
    auto d = layoutDefinition();
    // The line is 120 + 2 + 60 = 182 wide and is centred at (642.52 - 182) / 2 = 230.26. The
    // second cell starts 122 further on, at 352.26.
    addColumn(*d, QStringLiteral("Prijmeni"), ColumnarDefinition::FieldColumn, 120);
    addColumn(*d, QStringLiteral("Hodiny"), ColumnarDefinition::FieldColumn, 60, true);
    // These bands are the same whether the rows are printed or not, so both checks share them.
    // Objects are numbered through the whole report, so the numbers after them go on from 12 in
    // both cases.
    const QStringList head = {
        "ReportTitle ReportTitle1 top 1 height 53.34",
        "  Memo1 0 0 642.52 20.41 \"Titul sestavy\"",
        "  Memo2 0 28.41 642.52 16.94 \"Záznamů celkem : 7\"",
        "ColumnHeader ColumnHeader1 top 55.34 height 28.41",
        "  Memo3 230.26 4 120 20.41 \"Příjmení\"",
        "  Memo4 352.26 4 60 20.41 \"Hodiny\"",
        "  Line5 230.26 0 182 0 rule 2",
        "  Line6 230.26 27.41 182 0 rule 2",
        "GroupHeader GroupHeader1 top 84.75 height 24.41",
        "  Memo7 0 0 642.52 20.41 \"[IntToStr(<MainDataSet.\"Kod\">)]\"",
        "GroupFooter GroupFooter1 top 110.16 height 37",
        "  Memo8 230.26 4 120 16.94 \"\"",
        "  Memo9 352.26 4 60 16.94 \"[FormatFloat('0.00',<SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)>)]\"",
        "  Line10 230.26 0 182 0 rule 2",
        "  Line11 230.26 23.94 182 0 rule 2",
    };
    // With the rows printed, the data band is as high as its text plus 5, 21.94. The summary
    // repeats the expression of the group footer and adds the word "Celkem", which the footer
    // leaves out.
    expectTable(layout(*d, QStringLiteral("Kod")), head + QStringList{
        "MasterData MasterDataBand top 148.16 height 21.94",
        "  Memo12 230.26 2 120 16.94 \"[MainDataSet.\"Prijmeni\"]\"",
        "  Memo13 352.26 2 60 16.94 \"[FormatFloat('0.00',<MainDataSet.\"Hodiny\">)]\"",
        "  Line14 230.26 21.44 182 0 rule 1",
        "ReportSummary ReportSummary1 top 171.09 height 24.94",
        "  Memo15 230.26 4 120 16.94 \"Celkem\"",
        "  Memo16 352.26 4 60 16.94 \"[FormatFloat('0.00',<SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)>)]\"",
        "  Line17 230.26 0 182 0 rule 2",
        "  Line18 230.26 23.94 182 0 rule 2",
    });
    // The data band stays in the report although it is invisible and empty: the sums name
    // MasterDataBand as the band they run over, so it cannot simply be left out.
    expectTable(layout(*d, QStringLiteral("Kod"), true), head + QStringList{
        "MasterData MasterDataBand top 148.16 height 50 invisible",
        "ReportSummary ReportSummary1 top 199.16 height 24.94",
        "  Memo12 230.26 4 120 16.94 \"Celkem\"",
        "  Memo13 352.26 4 60 16.94 \"[FormatFloat('0.00',<SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)>)]\"",
        "  Line14 230.26 0 182 0 rule 2",
        "  Line15 230.26 23.94 182 0 rule 2",
    });
    // Print-only-sums without grouping fields prints the rows.
    EXPECT_FALSE(layout(*d, QString(), true).join(u'\n').contains(QStringLiteral("invisible")));
}

TEST(ColumnarLayout, LineBreaksStartNewLinesAndTakeTheVerticalRulesAway)
{
    auto d = layoutDefinition();
    d->currentSetBoolean(QStringLiteral("ShowReportTitle"), false, true);
    d->currentSetInteger(QStringLiteral("WhereRecordCount"), 0, true);
    d->currentSetBoolean(QStringLiteral("VerticalLines"), true, true);
    d->currentSetInteger(QStringLiteral("VerticalLinesPointWidth"), 2, true);
    d->currentSetBoolean(QStringLiteral("ColumnHeadersPresent"), false, true);
    // The line is 153 wide with its rules, so the first rule is at (642.52 - 153) / 2 = 244.76.
    // From a rule to the next cell it is 3, half the rule and a gap of 2, and the same again
    // behind the cell: 3 + 100 + 3 = 106 for the second rule.
    addColumn(*d, QStringLiteral("Prijmeni"), ColumnarDefinition::FieldColumn, 100);
    addColumn(*d, QStringLiteral("Kod"), ColumnarDefinition::FieldColumn, 40);
    // One line: rules around every cell, 2 points wide; cells 3 and 109 from the
    // first rule, rules at 0, 106 and 152, widest right edge 153.
    expectTable(layout(*d), {
        "MasterData MasterDataBand top 1 height 21.94",
        "  Memo1 247.76 2 100 16.94 \"[MainDataSet.\"Prijmeni\"]\"",
        "  Memo2 353.76 2 40 16.94 \"[MainDataSet.\"Kod\"]\"",
        "  Line3 244.76 0 0 21.94 rule 2",
        "  Line4 350.76 0 0 21.94 rule 2",
        "  Line5 396.76 0 0 21.94 rule 2",
        "  Line6 244.76 21.44 153 0 rule 1",
    });
    // A line break first: the first line is empty and 4 high, the rules are gone.
    auto broken = layoutDefinition();
    broken->currentSetBoolean(QStringLiteral("ShowReportTitle"), false, true);
    broken->currentSetInteger(QStringLiteral("WhereRecordCount"), 0, true);
    broken->currentSetBoolean(QStringLiteral("VerticalLines"), true, true);
    broken->currentSetBoolean(QStringLiteral("ColumnHeadersPresent"), false, true);
    // The name is asked for anew before each break is added. It depends on what the container
    // already holds, so the second break gets another name and does not overwrite the first.
    addColumn(*broken, ColumnarDefinition::newItemName(*broken, ColumnarDefinition::LineBreak),
              ColumnarDefinition::LineBreak);
    addColumn(*broken, QStringLiteral("Prijmeni"), ColumnarDefinition::FieldColumn, 100);
    addColumn(*broken, ColumnarDefinition::newItemName(*broken, ColumnarDefinition::LineBreak),
              ColumnarDefinition::LineBreak);
    addColumn(*broken, ColumnarDefinition::newItemName(*broken, ColumnarDefinition::EmptyColumn),
              ColumnarDefinition::EmptyColumn, 30);
    // The last line is 30 + 2 + 40 = 72 wide, less than the 100 of the line above, so the wider
    // line decides the centring: (642.52 - 100) / 2 = 271.26. Both lines start there. The empty
    // first line takes 4, which puts the first text at 4 + 2 = 6 and the next at 6 + 16.94 + 4 =
    // 26.94.
    addColumn(*broken, QStringLiteral("Kod"), ColumnarDefinition::FieldColumn, 40);
    expectTable(layout(*broken), {
        "MasterData MasterDataBand top 1 height 46.88",
        "  Memo1 271.26 6 100 16.94 \"[MainDataSet.\"Prijmeni\"]\"",
        "  Memo2 271.26 26.94 30 16.94 \"\"",
        "  Memo3 303.26 26.94 40 16.94 \"[MainDataSet.\"Kod\"]\"",
        "  Line4 271.26 46.38 100 0 rule 1",
    });
}

TEST(ColumnarLayout, CentresOnlyOnASinglePageColumn)
{
    auto d = layoutDefinition();
    d->currentSetBoolean(QStringLiteral("ShowReportTitle"), false, true);
    d->currentSetInteger(QStringLiteral("WhereRecordCount"), 0, true);
    d->currentSetBoolean(QStringLiteral("ColumnHeadersPresent"), false, true);
    d->currentSetBoolean(QStringLiteral("PageOrientationIsPortrait"), false, true);
    d->currentSetInteger(QStringLiteral("ReportBorderLeftMm"), 10, true);
    addColumn(*d, QStringLiteral("Prijmeni"), ColumnarDefinition::FieldColumn, 200);
    // Landscape A4 less 10 and 20 mm: (267 * 3.77953 - 200) / 2 = 404.57 to the left.
    expectTable(layout(*d), {
        "MasterData MasterDataBand top 1 height 21.94",
        "  Memo1 404.57 2 200 16.94 \"[MainDataSet.\"Prijmeni\"]\"",
        "  Line2 404.57 21.44 200 0 rule 1",
    });
    // With a second page column the same line starts at 0 instead of 404.57. Its width and height
    // do not change.
    d->currentSetInteger(QStringLiteral("NumberOfPageColumns"), 2, true);
    expectTable(layout(*d), {
        "MasterData MasterDataBand top 1 height 21.94",
        "  Memo1 0 2 200 16.94 \"[MainDataSet.\"Prijmeni\"]\"",
        "  Line2 0 21.44 200 0 rule 1",
    });
}

TEST(ColumnarLayout, WritesTheExpressionsOfEachKindOfField)
{
    // The cases below keep pointers into this list, so it has to live as long as they do.
    const auto f = layoutFields();
    // The display format's apostrophes are doubled, so a format cannot end the text early.
    TColumnarField quoted{"Den", "Den", "dd.mm.yyyy 'h'", "", TFieldType::DateTime};
    // The sum keeps the number and currency formats, while a date is summed without one. With no
    // field description the plain field reference is used, so an unknown name does not fail here.
    // A quotation mark within a name is doubled, as in Pole ""x"".
    const struct { const TColumnarField *field; const char *name; const char *data; const char *sum; } cases[] = {
        {&f[0], "Prijmeni", "[MainDataSet.\"Prijmeni\"]", "[SUM(<MainDataSet.\"Prijmeni\">, MasterDataBand)]"},
        {&f[1], "Kod", "[MainDataSet.\"Kod\"]", "[SUM(<MainDataSet.\"Kod\">, MasterDataBand)]"},
        {&f[2], "Hodiny", "[FormatFloat('0.00',<MainDataSet.\"Hodiny\">)]",
         "[FormatFloat('0.00',<SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)>)]"},
        {&f[3], "Castka", "[NumberToCurrencyStr(<MainDataSet.\"Castka\">)]",
         "[NumberToCurrencyStr(<SUM(<MainDataSet.\"Castka\">, MasterDataBand)>)]"},
        {&f[4], "Datum", "[IIF(<MainDataSet.\"Datum\">=0,'',FormatDateTime('dd.mm.yyyy',<MainDataSet.\"Datum\">))]",
         "[SUM(<MainDataSet.\"Datum\">, MasterDataBand)]"},
        {&quoted, "Den", "[IIF(<MainDataSet.\"Den\">=0,'',FormatDateTime('dd.mm.yyyy ''h''',<MainDataSet.\"Den\">))]",
         "[SUM(<MainDataSet.\"Den\">, MasterDataBand)]"},
        {nullptr, "Chybi", "[MainDataSet.\"Chybi\"]", "[SUM(<MainDataSet.\"Chybi\">, MasterDataBand)]"},
        {nullptr, "Pole \"x\"", "[MainDataSet.\"Pole \"\"x\"\"\"]",
         "[SUM(<MainDataSet.\"Pole \"\"x\"\"\">, MasterDataBand)]"},
    };
    for (const auto &c : cases) {
        // The names and expectations are plain character arrays in UTF-8 and have to be converted
        // before they are compared.
        EXPECT_EQ(TColumnarReportLayout::dataCellText(c.field, QString::fromUtf8(c.name)), QString::fromUtf8(c.data));
        EXPECT_EQ(TColumnarReportLayout::sumCellText(c.field, QString::fromUtf8(c.name)), QString::fromUtf8(c.sum));
    }
}

TEST(ColumnarLayout, GroupsOnTwoFieldsJoinTheirValues)
{
    auto d = layoutDefinition();
    // Names may be separated by a semicolon or a comma, with blanks around them. "Osoba.Prijmeni"
    // is found through the field's second name and leads to the same column as "Prijmeni", so that
    // column appears twice.
    auto report =
        TColumnarReportLayout(*d, QStringLiteral("T"), layoutFields(), QStringLiteral("Prijmeni; Osoba.Prijmeni,Kod"), false, 1)
            .build();
    const TReportBand &header = *report->findBand(QStringLiteral("GroupHeader1"));
    // The condition joins the values directly, while the printed header puts two blanks between
    // them. Kod is a number and goes through IntToStr first, so that + joins texts instead of
    // adding.
    EXPECT_EQ(header.condition,
              QStringLiteral("<MainDataSet.\"Prijmeni\">+<MainDataSet.\"Prijmeni\">+IntToStr(<MainDataSet.\"Kod\">)"));
    EXPECT_EQ(static_cast<const TReportMemo &>(*header.objects.front()).text,
              QStringLiteral("[<MainDataSet.\"Prijmeni\">+'  '+<MainDataSet.\"Prijmeni\">+'  '+IntToStr(<MainDataSet.\"Kod\">)]"));
    // The header names its footer, which is how the two bands of one group are tied together.
    EXPECT_EQ(header.footer, QStringLiteral("GroupFooter1"));
    // No sums: the footer is half the header's height, rounded half to even (24.41 / 2).
    EXPECT_EQ(report->findBand(QStringLiteral("GroupFooter1"))->height, 12);
}

TEST(ColumnarLayout, RecordCountTextsTakeOneBlank)
{
    // The texts differ in their ending: no blank, a blank already there, and nothing at all. The
    // first two both end up with a single blank before the number, the empty one with none.
    const struct { const char *text; const char *shown; } cases[] = {
        {"Záznamů celkem :", "Záznamů celkem : 7"},
        {"Počet: ", "Počet: 7"},
        {"", "7"},
    };
    for (const auto &c : cases) {
        auto d = layoutDefinition();
        d->currentSetString(QStringLiteral("PocetZaznamu_TextPredCislem"), QString::fromUtf8(c.text), true);
        d->currentSetBoolean(QStringLiteral("ShowReportTitle"), false, true);
        EXPECT_EQ(layout(*d).at(1).section(u'"', 1, 1), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST(ColumnarLayout, NamesWhatIsMissing)
{
    // Returns a readable marker when nothing was thrown, so a missing error shows up as a mismatch
    // of texts. Other kinds of exceptions are not caught and fail the test by themselves.
    const auto messageOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const TGException &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    };
    auto d = layoutDefinition();
    // One unknown name is enough for the error, although Kod exists.
    EXPECT_EQ(messageOf([&] { layout(*d, QStringLiteral("Kod,Nikde")); }),
              QStringLiteral("Chyba v metodě TTabReport.BuildGroup !\rNěkteré z grupovaných polí neexistuje ve zdrojovém DataSetu!"));
    addColumn(*d, QStringLiteral("Zmizelo"));
    // The missing field is noticed while the column headers are built. With the headers off the
    // report is built all the same, and the cell refers to the field by its name.
    EXPECT_TRUE(messageOf([&] { layout(*d); }).contains(QStringLiteral("Field 'Zmizelo' not found")));
    d->currentSetBoolean(QStringLiteral("ColumnHeadersPresent"), false, true);
    EXPECT_TRUE(layout(*d).join(u'\n').contains(QStringLiteral("[MainDataSet.\"Zmizelo\"]")));
    // A child that has a width but no type cannot be laid out, and the error names the missing
    // setting.
    TGConfigurationContainer *broken = d->setContext(QStringLiteral("BezTypu"), true);
    broken->currentSetInteger(QStringLiteral("ColumnWidth"), 10, true);
    EXPECT_TRUE(messageOf([&] { layout(*d); }).contains(QStringLiteral("TypeOfReportItem")));
    TBandPrintablesList lines;
    // The list has a single line, so asking for number 2 goes past its end.
    lines.AddLine();
    EXPECT_EQ(messageOf([&] { lines.GetLineList(2); }),
              QStringLiteral("Chyba v metodě TBandPrintablesList.GetLineList !\rPočet řádků v bandu je nižší než požadované číslo řádku!"));
}

// Rows of two columns in memory.
class KeyRows : public TReportDataSource {
public:
    explicit KeyRows(std::vector<QStringList> rows) : m_rows(std::move(rows)) {}
    // The name has to be the one the layout writes into its expressions, as in
    // <MainDataSet."Klic">, or the engine could not match the cells with these rows.
    QString name() const override { return QStringLiteral("MainDataSet"); }
    QStringList fieldNames() const override { return {QStringLiteral("Terminal"), QStringLiteral("Klic")}; }
    // Case does not count, and an unknown field gives -1.
    int fieldIndex(const QString &field) const override
    {
        const QStringList names = fieldNames();
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    TScriptValue value(int field) const override
    {
        // Behind the last row the values of the last row are still returned, so a read at the end
        // stays within the list. At least one row is needed: with none the index would be -1 and
        // at() would throw.
        return TScriptValue(m_rows.at(size_t(qMin(m_row, int(m_rows.size()) - 1))).at(field));
    }
    void first() override { m_row = 0; }
    // The position may go one past the last row, which is what eof() reports, and no further. With
    // two rows it runs 0, 1, 2 and stays at 2; prior() then leads back to row 1.
    void next() override { m_row = qMin(m_row + 1, int(m_rows.size())); }
    void prior() override { m_row = qMax(0, m_row - 1); }
    bool eof() const override { return m_row >= int(m_rows.size()); }

private:
    std::vector<QStringList> m_rows;
    int m_row = 0;
};

TEST(ColumnarLayout, NarrowedColumnsNeitherBreakTitlesInsideWordsNorCutValues)
{
    // Columns narrowed below their titles and their 16-character keys: every
    // title stays one word, every key whole and told apart from the other.
    auto d = layoutDefinition();
    // Both widths are too small for the contents on purpose: 40 for the title "Terminál" and 70
    // for a key of 16 characters.
    addColumn(*d, QStringLiteral("Terminal"), ColumnarDefinition::FieldColumn, 40);
    addColumn(*d, QStringLiteral("Klic"), ColumnarDefinition::FieldColumn, 70);
    // The row numbers add a column of their own with the title "Index", narrowed to 20 in the same
    // way.
    d->currentSetBoolean(QStringLiteral("RecordIndexes"), true, true);
    d->currentSetInteger(QStringLiteral("CislovaniZaznamu_SirkaSloupce"), 20, true);
    const std::vector<TColumnarField> fields = {{"Terminal", "Terminál", "", "", TFieldType::String},
                                                {"Klic", "Klíč karty", "", "", TFieldType::String}};
    auto report = TColumnarReportLayout(*d, QStringLiteral("Karty zaměstnanců"), fields, QString(), false, 2).build();
    // The two keys differ in their last character alone, so a key cut at its end could not be told
    // from the other.
    KeyRows rows({{QStringLiteral("Vrátnice"), QStringLiteral("00000000000A0001")},
                  {QStringLiteral("Vrátnice"), QStringLiteral("00000000000A0002")}});
    TReportEngine engine(*report);
    // The engine is handed the address of the rows, so they are declared before it and outlive it.
    engine.addDataSource(&rows);
    const auto prepared = engine.prepare();
    // The PDF's text is searched for whole words: a title or key broken over two lines would not
    // be found in one piece.
    const QString pdf = pdfOf(*prepared);
    for (const char *whole : {"Terminál", "Index", "00000000000A0001", "00000000000A0002"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(whole))) << whole << " in:\n" << pdf.toStdString();
    // Nothing printed reaches past its cell.
    for (const TPreparedItem *item : prepared->textItems(0)) {
        const QString text = prepared->pages[0].text(*item);
        const TReportFont &font = prepared->font(*item);
        const TPreparedStyle &style = prepared->style(*item);
        // Holds the widest single word. A text may wrap at its blanks, so the words count and not
        // the whole text. The huge width limit keeps the measuring itself from wrapping.
        double widest = 0;
        for (const QString &word : text.split(u' '))
            widest = qMax(widest, ReportText::textSize(word, font, 1e9, false).width());
        // The gap is taken off on both sides of the cell, and 0.01 allows for rounding.
        EXPECT_LE(widest, item->rect.width() - 2 * style.gapX + 0.01) << text.toStdString();
    }
}

TEST(ColumnarPaperFit, MeasuresTheWidestLineAgainstThePaperAndNarrowsEveryColumnAlike)
{
    // A4 with 20 mm margins: 642.52 units upright, 971.34 across.
    const struct {
        const char *name;
        std::vector<int> widths; // 0: a line break
        std::function<void(TGConfigurationContainer &)> settings;
        // The expected width is the sum of the columns plus 2 between neighbours: 3 * 200 + 2 * 2
        // = 604. Row numbers add 42, which makes 646 and is just too much for 642.52. With two
        // page columns the 402 have to fit into half the paper, 321.26 upright or 485.67 across.
        double width;
        // Landscape helps only when the columns don't fit now and would fit on the turned paper.
        // It is therefore false for columns that fit, and also for the last case, whose 1002 units
        // exceed 971.34 on paper already turned.
        bool fits, landscapeHelps;
    } cases[] = {
        {"three columns that fit", {200, 200, 200}, [](TGConfigurationContainer &) {}, 604, true, false},
        {"wider than upright paper", {220, 220, 220}, [](TGConfigurationContainer &) {}, 664, false, true},
        {"row numbers count", {200, 200, 200},
         [](TGConfigurationContainer &d) { d.currentSetBoolean(QStringLiteral("RecordIndexes"), true, true); }, 646,
         false, true},
        {"vertical rules of 3 points", {200, 200, 200},
         [](TGConfigurationContainer &d) {
             // A rule of 3 adds its own width and a gap of 2 on either side of the cell, 207 per
             // column. With 1.5 + 2 in front and the last gap taken off, this gives 622.5, still
             // below 642.52.
             d.currentSetBoolean(QStringLiteral("VerticalLines"), true, true);
             d.currentSetInteger(QStringLiteral("VerticalLinesPointWidth"), 3, true);
         },
         1.5 + 2 + 3 * (200 + 4 + 3) - 2, true, false},
        {"the widest of two lines", {300, 300, 0, 100}, [](TGConfigurationContainer &) {}, 602, true, false},
        {"two page columns halve the room", {200, 200},
         [](TGConfigurationContainer &d) { d.currentSetInteger(QStringLiteral("NumberOfPageColumns"), 2, true); }, 402,
         false, true},
        {"already landscape", {500, 500},
         [](TGConfigurationContainer &d) { d.currentSetBoolean(QStringLiteral("PageOrientationIsPortrait"), false, true); },
         1002, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = layoutDefinition();
        // Breaks and fields share one counter, so their names cannot collide. The widths {300,
        // 300, 0, 100} become Sloupec1, Sloupec2, a break with number 3 and Sloupec4.
        int n = 0;
        for (int w : c.widths)
            if (w == 0)
                addColumn(*d, ColumnarDefinition::lineBreakText() + QString::number(++n), ColumnarDefinition::LineBreak);
            else
                addColumn(*d, QStringLiteral("Sloupec%1").arg(++n), ColumnarDefinition::FieldColumn, w);
        c.settings(*d);
        const TColumnarPaperFit fit = TColumnarPaperFit::of(*d);
        EXPECT_NEAR(fit.linesWidth, c.width, 1e-6);
        EXPECT_EQ(fit.fits(), c.fits);
        EXPECT_EQ(fit.landscapeHelps(), c.landscapeHelps);
        // The warning is empty exactly when the columns fit, so a caller can test the text alone.
        EXPECT_EQ(fit.warning().isEmpty(), c.fits);
        // Changes the widths in the definition itself. The earlier measurement keeps its old
        // numbers, which the comparison below needs, so the definition is measured again
        // afterwards.
        TColumnarPaperFit::narrowColumns(*d);
        const TColumnarPaperFit narrowed = TColumnarPaperFit::of(*d);
        EXPECT_TRUE(narrowed.fits()) << narrowed.linesWidth << " in " << narrowed.room;
        // Columns that already fit must keep exactly the same width. The others must end at most
        // 10 units below the room there is, so narrowing far too much fails as well.
        if (c.fits)
            EXPECT_EQ(narrowed.linesWidth, fit.linesWidth) << "columns that fit keep their widths";
        else
            EXPECT_GT(narrowed.linesWidth, narrowed.room - 10) << "narrowed no more than needed";
    }
}

} // namespace
