// The report generators: variables into templates, columnar definitions from
// grids, designed reports prepared, printed, exported and designed.
#include "GMessags.h"
#include "DBUtils.h"
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "TAbstractReportGenerator.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TColumnarPaperFit.h"
#include "TFastReportGenerator.h"
#include "TPreparedReport.h"
#include "TReportDesignerForm.h"
#include "TReportEngine.h"
#include "TReportRows.h"
#include "ReportUnits.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Flattens the variables to "name = value" in their stored order, so the comparisons below check
// the order and the headings as well as the values.
QStringList variableTable(const TBandReport &report)
{
    QStringList rows;
    for (const TReportVariable &v : report.variables)
        rows << v.name + QStringLiteral(" = ") + v.value;
    return rows;
}

// Each variable's name gets a prefix for its type: S_ for text, B_ for booleans, I_ for integers,
// F_ for floats and for date-times, which travel as plain numbers. Text values are written as
// script literals, in single quotes with inner quotes doubled, so Dílna 'A' becomes 'Dílna ''A'''.
// Headings are entries with an empty value and a name that starts with a space.
TEST(ReportVariables, ReachTheTemplateTypedAndQuoted)
{
    TGConfigurationContainer general;
    general.currentSetString(QStringLiteral("UserName"), QStringLiteral("NOVAK"), true);
    general.currentSetBoolean(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS"), true, true);
    general.currentSetBinaryObject(QStringLiteral("COMPANY_LOGO"), QByteArray("PNG..."), true);
    TGConfigurationContainer callers;
    // An unsorted container keeps the order of insertion, and the expected rows follow it. The
    // general container is left sorted, which is why RIGHT_TO_EDIT_REPORT_PARAMS comes out before
    // UserName although it was added later.
    callers.setIsUnSortedContainer(true);
    callers.currentSetString(QStringLiteral("FILTER_NAME"), QStringLiteral("Dílna 'A'"), true);
    callers.currentSetString(QStringLiteral("EMPTY"), QString(), true);
    callers.currentSetInteger(QStringLiteral("COUNT"), 3, true);
    callers.currentSetFloat(QStringLiteral("RATE"), 1.25, true);
    callers.currentSetDateTime(QStringLiteral("CURR_DATE"), 45000.5, true);
    // The same name as in the general container, with another value. The caller's value must win,
    // yet no second S_UserName row may appear.
    callers.currentSetString(QStringLiteral("UserName"), QStringLiteral("jiný"), true);
    callers.currentSetBinaryObject(QStringLiteral("BYTES"), QByteArray("x"), true);
    // A nested context has no single value to hand over, so it must leave no row in the table.
    callers.setContext(QStringLiteral("Sub"), true);
    TBandReport report;
    QHash<QString, QByteArray> pictures;
    // Binary objects do not become variables: they are collected by name in the pictures hash,
    // from both containers. The report name and the database type are appended after the callers'
    // values.
    TAbstractReportGenerator::setReportVariables(report, &general, &callers, QStringLiteral("Přehled 'X'"), 5, &pictures);
    EXPECT_EQ(variableTable(report), (QStringList{
                                         " APP General = ",
                                         "B_RIGHT_TO_EDIT_REPORT_PARAMS = True",
                                         "S_UserName = 'jiný'", // replaced in place, under its first heading
                                         " APP = ",
                                         "S_FILTER_NAME = 'Dílna ''A'''",
                                         "S_EMPTY = ''",
                                         "I_COUNT = 3",
                                         "F_RATE = 1.25",
                                         "F_CURR_DATE = 45000.5",
                                         "S_ReportName = 'Přehled ''X'''",
                                         "I_DatabaseType = 5",
                                     }));
    EXPECT_EQ(pictures.value(QStringLiteral("COMPANY_LOGO")), QByteArray("PNG..."));
    EXPECT_EQ(pictures.value(QStringLiteral("BYTES")), QByteArray("x"));

    // What the template reads back is the text itself.
    TReportEngine engine(report);
    // One variable is read in angle brackets and the other as a bare name, and both forms must
    // resolve. The doubled quotes have to collapse to single ones when the stored literal is
    // evaluated.
    auto e = TReportExpression::parse(QStringLiteral("<S_FILTER_NAME> + '|' + S_ReportName"));
    e->bind(engine);
    EXPECT_EQ(e->evaluate().toString(), QStringLiteral("Dílna 'A'|Přehled 'X'"));

    // Without containers both headings are still written, followed by the two variables that come
    // from the plain arguments. The pictures argument can be left out.
    TBandReport bare;
    TAbstractReportGenerator::setReportVariables(bare, nullptr, nullptr, QStringLiteral("R"), 2);
    EXPECT_EQ(variableTable(bare), (QStringList{" APP General = ", " APP = ", "S_ReportName = 'R'", "I_DatabaseType = 2"}));
}

TEST(ReportGenerators, TheAbstractOneDoesNothing)
{
    TDataSet ds;
    TGConfigurationContainer body;
    // The class function returns a factory, and the second pair of parentheses calls it to make
    // the generator. Its design methods answer true although nothing is designed, and the body
    // given to them must stay empty.
    auto generator = abstractReportGeneratorClass()();
    EXPECT_TRUE(generator->designReport(ds, QStringLiteral("R"), body, nullptr, false, nullptr, true, {}));
    EXPECT_TRUE(generator->designColumnarReport(ds, QStringLiteral("R"), body, nullptr, false, true, nullptr, true, {}));
    generator->printReport(ds, QStringLiteral("R"), body, nullptr, false, nullptr, true, 0, 1);
    generator->previewColumnarReport(ds, QStringLiteral("R"), body, nullptr, false, true, nullptr, QString(), false);
    EXPECT_EQ(body.currentGetCountOfElements(), 0);
}

// Puts recorders in place of the printer and the message boxes, so the generator can run
// unattended on a real database. A test stores a template in body, calls the generator with ds,
// and then reads what was previewed, printed or asked. The handlers write into the fixture's
// members, so they hold this.
class GeneratorDbTest : public ReportPreviewDbTest {
protected:
    void SetUp() override
    {
        ReportPreviewDbTest::SetUp();
        // A skip or a fatal failure in the base set-up returns from the base method only, so it
        // has to be checked here before anything else is installed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Keeps the page count and the options instead of printing, and reports success to the
        // generator.
        TFastReportGenerator::windows().print = [this](const TPreparedReport &r, const ReportPrinting::Options &o) {
            printedPages = r.pageCount();
            printOptions = o;
            return true;
        };
        // Each message text is appended and answered at once with the current value of answer. A
        // test that wants another reply must set it before the call that asks.
        previousMessages = setMessageHandler([this](const TMessageRequest &request) {
            messages << request.text;
            return std::optional<TMsgButton>(answer);
        });
    }
    void TearDown() override
    {
        // The handler captures this, so it has to be taken out before the fixture object is
        // destroyed.
        setMessageHandler(previousMessages);
        ReportPreviewDbTest::TearDown();
    }
    // A body whose template prints one line per person.
    void setTemplate(const QString &memoText, const QString &script = TBandReport::emptyScript(),
                     const std::vector<TReportQuery> &queries = {})
    {
        // The report is built anew on every call and written over the one stored in body, so a
        // test can change templates between two calls of the generator.
        TBandReport r;
        r.scriptText = script;
        r.queries = queries;
        TReportPage &page = r.addPage();
        TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
        // MainDataSet is the name by which templates address the data set passed to the generator.
        // The band repeats once for each of its records.
        data.dataSet = QStringLiteral("MainDataSet");
        auto memo = std::make_unique<TReportMemo>();
        // Scripts reach the memo by this name, as in Radek.Text, so renaming it breaks the
        // translation test.
        memo->name = QStringLiteral("Radek");
        memo->width = 300;
        memo->height = 20;
        memo->text = memoText;
        data.add(std::move(memo));
        // The generator finds its template as XML under this key of the body, and the designer
        // test reads the saved report back from the same place.
        body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    }
    // Splits the plain text at line breaks; a memo with one line of text gives one entry for each
    // time it prints.
    QStringList texts(const TPreparedReport &r) { return r.plainText().split(u'\n'); }

    TGConfigurationContainer body;
    // Stays at -1 until the print handler runs, which tells "never printed" apart from a report
    // without pages.
    int printedPages = -1;
    ReportPrinting::Options printOptions;
    TMessageHandler previousMessages;
    QStringList messages;
    // Yes by default, so a question is agreed to unless the test says otherwise.
    TMsgButton answer = TMsgButton::Yes;
};

TEST_P(GeneratorDbTest, PrintsTheTranslatedTemplateWithItsVariables)
{
    // The script adds to the memo's text while the report runs, and the brackets it adds must
    // still be expanded afterwards. For the first person "Osoba" is first translated to "Osoba
    // (SK)", the script appends " Hodín [MainDataSet."Hodiny"] [S_UserName]", and the printed line
    // is "Osoba (SK) Hodín 8 NOVAK".
    setTemplate(QStringLiteral("Osoba"), QStringLiteral("begin\n  Radek.Text := Radek.Text + ' ' + _('Hodin') + "
                                                        "' [MainDataSet.\"Hodiny\"] [S_UserName]';\nend."));
    // Translations are kept by language under the body, with the source text as the key. The
    // session language sk_SK selects the SK context, both for memo texts and for the _ function in
    // the script.
    TGConfigurationContainer *sk = body.setUnSortedContext(QStringLiteral("Translations/SK"), true);
    sk->currentSetString(QStringLiteral("Osoba"), QStringLiteral("Osoba (SK)"), true);
    sk->currentSetString(QStringLiteral("Hodin"), QStringLiteral("Hodín"), true);
    session.language = QStringLiteral("sk_SK");
    TFastReportGenerator generator;
    generator.previewReport(*ds, QStringLiteral("R"), body, nullptr, false, nullptr);
    ASSERT_TRUE(shown);
    EXPECT_EQ(texts(*shown), (QStringList{"Osoba (SK) Hodín 8 NOVAK", "Osoba (SK) Hodín 4 NOVAK",
                                          "Osoba (SK) Hodín 6 NOVAK"}));
    // The stored template stays untranslated; _ answers its argument outside a report.
    EXPECT_TRUE(body.currentGetBinaryObjectDefault(QStringLiteral("ReportContents_FR3")).contains("Memo.Text=\"Osoba\""));
    session.language = QStringLiteral("cs");
    // The arguments at the end are the print dialog switch, the printer index and the number of
    // copies, and they must arrive unchanged in the options. The three short lines fit on one
    // page.
    generator.printReport(*ds, QStringLiteral("R"), body, nullptr, false, nullptr, false, 7, 2);
    EXPECT_EQ(printedPages, 1);
    EXPECT_EQ(printOptions.printerIndex, 7);
    EXPECT_EQ(printOptions.copies, 2);
    EXPECT_FALSE(printOptions.showPrintDialog);
}

// A field alone in brackets is printed by its display format, or by its column's decimal places
// when it has none. Once it takes part in a calculation, the result is printed as a plain number.
TEST_P(GeneratorDbTest, PrintsANumberAloneByItsDisplayFormatElseByItsColumnsDecimalPlaces)
{
    conn->execute(QStringLiteral("CREATE TABLE TestPlatba (Kod INTEGER NOT NULL PRIMARY KEY, Castka NUMERIC(12,2), "
                                 "Podil NUMERIC(12,2))"));
    // The missing share in the second row checks that a null prints as empty text, not as zero.
    const struct { int code; QVariant amount, share; } rows[] = {
        {1, -50.0, 0.5}, {2, -27.8, QVariant()}, {3, 1234567.89, 1234.5}};
    for (const auto &r : rows)
        conn->execute(QStringLiteral("INSERT INTO TestPlatba (Kod, Castka, Podil) VALUES (?, ?, ?)"),
                      {r.code, r.amount, r.share});
    TDataSet payments(conn.get());
    payments.setSQL(QStringLiteral("SELECT Kod, Castka, Podil FROM TestPlatba ORDER BY Kod"));
    payments.open();
    // Only Podil gets a format, so Castka falls back on the two places of NUMERIC(12,2).
    payments.fieldByName(QStringLiteral("Podil")).setDisplayFormat(QStringLiteral("0.0"));
    // Alone a field prints in its own form; in an expression it stays a number.
    setTemplate(QStringLiteral("[MainDataSet.\"Kod\"]|[MainDataSet.\"Castka\"]|[<MainDataSet.\"Podil\">]|"
                               "[<MainDataSet.\"Castka\"> * 2]"));
    TFastReportGenerator generator;
    // In the first row Castka alone gives -50.00, while Castka * 2 gives -100 without places.
    // Podil counts as a field alone although it is also in angle brackets, so it prints as 0.5.
    QStringList expected{"1|-50.00|0.5|-100", "2|-27.80||-55.6", "3|1234567.89|1234.5|2469135.78"};
    // The expected texts are written with a point and changed to the separator in force, so the
    // test does not depend on the regional settings. This works because a point occurs in them
    // only as the decimal separator.
    expected.replaceInStrings(QStringLiteral("."), QString(TScriptFormatSettings::defaults().decimalSeparator));
    EXPECT_EQ(texts(*generator.prepareReport(payments, QStringLiteral("R"), body, nullptr, false, nullptr)), expected);
}

TEST_P(GeneratorDbTest, TotalsOfANumberPrintWithItsDecimalPlacesAsTheNumberAlone)
{
    conn->execute(QStringLiteral("CREATE TABLE TestPlatba (Kod INTEGER NOT NULL PRIMARY KEY, Castka NUMERIC(12,2), "
                                 "Podil NUMERIC(12,2), Kusy INTEGER, Popis VARCHAR(10))"));
    // The values tell the totals apart: the amounts sum to -3168.50 and average -1056.1666..., so
    // AVG also shows rounding to two places. The texts are out of order, so MIN has to compare
    // them and cannot just take the first.
    const struct { int code; double amount, share; int pieces; const char *text; } rows[] = {
        {1, -50.0, 0.5, 2, "b"}, {2, -13.37, 1.25, 3, "a"}, {3, -3105.13, 2.0, 5, "c"}};
    for (const auto &r : rows)
        conn->execute(QStringLiteral("INSERT INTO TestPlatba VALUES (?, ?, ?, ?, ?)"),
                      {r.code, r.amount, r.share, r.pieces, QString::fromLatin1(r.text)});
    TDataSet payments(conn.get());
    payments.setSQL(QStringLiteral("SELECT * FROM TestPlatba ORDER BY Kod"));
    payments.open();
    // Three places, more than the column's two, show that a total follows the display format
    // first: 0.5 + 1.25 + 2 prints as 3.750.
    payments.fieldByName(QStringLiteral("Podil")).setDisplayFormat(QStringLiteral("0.000"));
    TBandReport r;
    TReportPage &page = r.addPage();
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    TReportBand &summary = page.addBand(TBandKind::ReportSummary, QStringLiteral("Souhrn"));
    // Adds a named memo to a band. The memo's width leaves room for the long line of totals to
    // stay on one line, which the comparison needs.
    const auto memo = [](TReportBand &band, const QString &name, const QString &text) {
        auto m = std::make_unique<TReportMemo>();
        m->name = name;
        m->width = 600;
        m->height = 20;
        m->text = text;
        band.add(std::move(m));
    };
    memo(data, QStringLiteral("Radek"), QStringLiteral("[MainDataSet.\"Castka\"]"));
    // Every total of a field alone takes the field's form; a count, a total
    // of an expression, of whole numbers or of texts keeps its value's text.
    const QString of = QStringLiteral("(<MainDataSet.\"%1\">, MasterDataBand)");
    // The field names are put into the common argument list first, and the finished lists then
    // replace %1 to %4 here. Since %1 occurs four times, SUM, MIN, MAX and AVG all get the same
    // Castka arguments.
    memo(summary, QStringLiteral("S"),
         QStringLiteral("[SUM%1]|[MIN%1]|[MAX%1]|[AVG%1]|[SUM%2]|[COUNT(MasterDataBand)]|[SUM%3]|[MIN%4]|"
                        "[SUM(<MainDataSet.\"Castka\"> * 2, MasterDataBand)]")
             .arg(of.arg(QStringLiteral("Castka")), of.arg(QStringLiteral("Podil")), of.arg(QStringLiteral("Kusy")),
                  of.arg(QStringLiteral("Popis"))));
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    TFastReportGenerator generator;
    // The first three entries come from the data band and the last from the summary. There COUNT
    // gives 3, the whole-number sum 10, the smallest text a, and the sum of the doubled amounts
    // -6337 without decimal places.
    QStringList expected{"-50.00", "-13.37", "-3105.13", "-3168.50|-3105.13|-13.37|-1056.17|3.750|3|10|a|-6337"};
    expected.replaceInStrings(QStringLiteral("."), QString(TScriptFormatSettings::defaults().decimalSeparator));
    EXPECT_EQ(texts(*generator.prepareReport(payments, QStringLiteral("R"), body, nullptr, false, nullptr)), expected);
}

// Amounts the statement computes (SUM, COALESCE, + 0) print exact, with the
// column's places, though the first group sums to a whole number; so does
// their report total.
TEST_P(GeneratorDbTest, ComputedAmountsPrintExactWithTheirPlaces)
{
    conn->execute(QStringLiteral("CREATE TABLE TestPlatba (Kod INTEGER NOT NULL PRIMARY KEY, Skupina INTEGER, "
                                 "Castka NUMERIC(12,2))"));
    // The amounts are written into the SQL as decimal literals and do not pass through a double.
    // The first group gives 300.50 + 355.50 = 656.00, and the NULL in the third is ignored by the
    // aggregates, leaving 16.75 in all three columns.
    for (const char *row : {"1, 1, 300.50", "2, 1, 355.50", "3, 2, 18.25", "4, 3, 16.75", "5, 3, NULL"})
        conn->execute(QStringLiteral("INSERT INTO TestPlatba VALUES (%1)").arg(QLatin1String(row)));
    TDataSet sums(conn.get());
    // Three kinds of computed column: an aggregate, a function around one, and arithmetic on one.
    // Their number of places has to be found although they are not plain table columns.
    sums.setSQL(QStringLiteral("SELECT Skupina, SUM(Castka) AS Soucet, COALESCE(MAX(Castka), 0) AS Nejvic, "
                               "MIN(Castka) + 0 AS Nejmin FROM TestPlatba GROUP BY Skupina ORDER BY Skupina"));
    sums.open();
    TBandReport r;
    TReportPage &page = r.addPage();
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    TReportBand &summary = page.addBand(TBandKind::ReportSummary, QStringLiteral("Souhrn"));
    const auto memo = [](TReportBand &band, const QString &text) {
        auto m = std::make_unique<TReportMemo>();
        m->name = QStringLiteral("M%1").arg(band.objects.size());
        m->width = 600;
        m->height = 20;
        m->text = text;
        band.add(std::move(m));
    };
    memo(data, QStringLiteral("[MainDataSet.\"Soucet\"]|[MainDataSet.\"Nejvic\"]|[MainDataSet.\"Nejmin\"]"));
    // Adds up the sums of the groups: 656.00 + 18.25 + 16.75 = 691.00, again with both places.
    memo(summary, QStringLiteral("[SUM(<MainDataSet.\"Soucet\">, MasterDataBand)]"));
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    TFastReportGenerator generator;
    QStringList expected{"656.00|355.50|300.50", "18.25|18.25|18.25", "16.75|16.75|16.75", "691.00"};
    expected.replaceInStrings(QStringLiteral("."), QString(TScriptFormatSettings::defaults().decimalSeparator));
    EXPECT_EQ(texts(*generator.prepareReport(sums, QStringLiteral("R"), body, nullptr, false, nullptr)), expected);
}

TEST_P(GeneratorDbTest, ReportsOnlyTheSelectedRowsOrTheCurrentOne)
{
    setTemplate(QStringLiteral("[MainDataSet.\"Prijmeni\"]"));
    TFastReportGenerator generator;
    // Without a grid there is no selection to read, so asking for the selected rows only means the
    // record the data set stands on, here the second.
    ds->setRecNo(2);
    EXPECT_EQ(texts(*generator.prepareReport(*ds, QStringLiteral("R"), body, nullptr, true, nullptr)),
              QStringList{"Svoboda"});

    TDataSetModel model(ds.get());
    QTableView grid;
    grid.setModel(&model);
    // With multiple selection the second selectRow adds to the first instead of replacing it.
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    // The rows are selected last one first, yet the report prints them in the order of the data
    // set.
    grid.selectRow(2);
    grid.selectRow(0);
    EXPECT_EQ(texts(*generator.prepareReport(*ds, QStringLiteral("R"), body, &grid, true, nullptr)),
              (QStringList{"Novák", "Dvořák"}));
    // Whatever moves the data set between two rows, the walk goes on with the next selected one.
    auto walker = ReportRows::makeWalker(*ds, &grid, true);
    EXPECT_EQ(walker->recordCount(), 2);
    // The walk begins at the first selected row. Then last and prior leave the data set on the
    // second record, which is not selected; next must still land on the third, so the walker
    // cannot rely on the data set's own position.
    walker->first();
    ds->last();
    ds->prior();
    walker->next();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Prijmeni")).asString(), QStringLiteral("Dvořák"));
    walker->next();
    EXPECT_TRUE(walker->eof());
    // A grid with nothing selected behaves like no grid at all: the current record is reported.
    grid.clearSelection();
    ds->setRecNo(2);
    EXPECT_EQ(texts(*generator.prepareReport(*ds, QStringLiteral("R"), body, &grid, true, nullptr)),
              QStringList{"Svoboda"});
}

TEST_P(GeneratorDbTest, KeepsTheDataSetsOwnAfterScrollHandler)
{
    setTemplate(QStringLiteral("[MainDataSet.\"Prijmeni\"]"));
    int calls = 0;
    // The generator moves through the data set while it prepares, and the owner's handler must go
    // on being called meanwhile and still be in place afterwards.
    ds->afterScroll = [&](TDataSet &) { ++calls; };
    TFastReportGenerator generator;
    generator.prepareReport(*ds, QStringLiteral("R"), body, nullptr, false, nullptr);
    // At least one call for each of the three records; the walk may scroll more often than that,
    // so the exact number is not fixed.
    EXPECT_GE(calls, 3);
    // An unknown field makes the preparation throw, which checks that the handler also survives a
    // failed run.
    setTemplate(QStringLiteral("[MainDataSet.\"Nikde\"]"));
    EXPECT_THROW(generator.prepareReport(*ds, QStringLiteral("R"), body, nullptr, false, nullptr), EReportError);
    const int before = calls;
    // Exactly one more call shows that the handler is neither lost nor called twice for one move.
    ds->first();
    EXPECT_EQ(calls, before + 1);
}

TEST_P(GeneratorDbTest, ExportsToPdfOnlyWhatPreparedAndAsksBeforeOverwriting)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("r.pdf"));
    TFastReportGenerator generator;
    // A template that fails to prepare must throw before the target is created, so no empty or
    // partial file is left behind.
    setTemplate(QStringLiteral("[MainDataSet.\"Chybi\"]"));
    EXPECT_THROW(generator.exportReportToPDF(file, *ds, QStringLiteral("R"), body, nullptr, false, nullptr), EReportError);
    EXPECT_FALSE(QFile::exists(file));
    setTemplate(QStringLiteral("[MainDataSet.\"Prijmeni\"]"));
    // The file does not exist yet, so it is written without a question.
    EXPECT_TRUE(generator.exportReportToPDF(file, *ds, QStringLiteral("R"), body, nullptr, false, nullptr));
    EXPECT_TRUE(messages.isEmpty());
    const qint64 size = QFile(file).size();
    EXPECT_GT(size, 500);
    // From here the overwriting question is answered with No. The export then returns false and
    // leaves the existing file as it was.
    answer = TMsgButton::No;
    // Printing the name twice changes the content, so a file overwritten by mistake would be
    // likely to show in its size.
    setTemplate(QStringLiteral("[MainDataSet.\"Prijmeni\"] [MainDataSet.\"Prijmeni\"]"));
    EXPECT_FALSE(generator.exportReportToPDF(file, *ds, QStringLiteral("R"), body, nullptr, false, nullptr));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(QFile(file).size(), size);
}

TEST_P(GeneratorDbTest, TemplateQueriesCannotChangeData)
{
    // Queries of a report's own run for an administrator only.
    session.admin = true;
    // The statement would empty the table if it ran. The administrator's right is given above so
    // that the refusal comes from the kind of statement and not from the user's rights.
    setTemplate(QStringLiteral("[MainDataSet.\"Prijmeni\"]"), TBandReport::emptyScript(),
                {{QStringLiteral("Q"), QStringLiteral("DELETE FROM TestOsoba")}});
    TFastReportGenerator generator;
    // The exception is caught by hand because its text is checked too: it must name the query that
    // could not be opened.
    try {
        generator.prepareReport(*ds, QStringLiteral("R"), body, nullptr, false, nullptr);
        ADD_FAILURE() << "the query ran";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba při otevření dotazu Q sestavy:"))) << e.what();
    }
    // The update changes no value but returns the number of rows it touched, so 3 proves that all
    // the persons are still there.
    EXPECT_EQ(session.db->execute(QStringLiteral("UPDATE TestOsoba SET Hodiny = Hodiny")), 3);
}

TEST_P(GeneratorDbTest, DesignerSavesThroughTheBodyAndTheCallbackOrRefuses)
{
    TFastReportGenerator generator;
    int callbacks = 0;
    // Takes the place of showing the designer: the function works with the form as a user would
    // and returns the dialog's result. Saving twice must call the callback twice, not once at
    // closing.
    TFastReportGenerator::windows().designer = [](TReportDesignerForm &form) {
        form.addBand(TBandKind::MasterData);
        form.save();
        form.save();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(generator.designReport(*ds, QStringLiteral("Nová"), body, nullptr, false, nullptr, true,
                                       [&] { ++callbacks; }));
    EXPECT_EQ(callbacks, 2);
    // Reads the stored template back. The single band is the one added in the designer, so a new
    // report starts with a page that has no bands.
    const auto stored = ReportTemplateXml::read(body.currentGetBinaryObjectDefault(QStringLiteral("ReportContents_FR3")));
    EXPECT_EQ(stored->pages.front()->bands.size(), 1u);
    EXPECT_GT(body.currentGetDateTime(QStringLiteral("LastChangeDateTime")), 0);

    TGConfigurationContainer other;
    // The second run is made without the right to save, given by the false near the end of the
    // call below. The save must fail with a message, and the body must not receive even a change
    // time.
    TFastReportGenerator::windows().designer = [](TReportDesignerForm &form) {
        form.addBand(TBandKind::ReportTitle);
        EXPECT_FALSE(form.save());
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(generator.designReport(*ds, QStringLiteral("R"), other, nullptr, false, nullptr, false, {}));
    EXPECT_EQ(messages, QStringList{"Nemáte právo ukládat modifikovanou sestavu!"});
    EXPECT_EQ(other.currentGetCountOfElements(), 0);

    QTemporaryDir out;
    // Saving to a file is a separate path: chooseFile replaces the file dialog, the template goes
    // to the chosen file, and the body stays empty. For the caller the report is then not changed,
    // so designReport answers false.
    TFastReportGenerator::windows().designer = [&](TReportDesignerForm &form) {
        form.chooseFile = [&](const QString &) { return out.filePath(QStringLiteral("t.xml")); };
        EXPECT_TRUE(form.saveAs());
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(generator.designReport(*ds, QStringLiteral("R"), other, nullptr, false, nullptr, true, {}));
    EXPECT_EQ(other.currentGetCountOfElements(), 0);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("t.xml"))));
}

TEST_P(GeneratorDbTest, ColumnarDefinitionsComeFromTheGridsColumns)
{
    // Without a grid there are no columns to read, and the answer is a null pointer, not an empty
    // definition.
    EXPECT_EQ(TAbstractReportGenerator::createReportCCFFromGrid(QStringLiteral("T"), nullptr), nullptr);
    TDataSetModel model(ds.get());
    QTableView grid;
    grid.setModel(&model);
    // The sections are the columns of the data set: 1 is Prijmeni and 4 is Nastup. The first is
    // widened and moved to the front, the last is hidden, so the definition must follow what the
    // user sees and not the order of the SELECT.
    grid.horizontalHeader()->resizeSection(1, 140);
    grid.horizontalHeader()->moveSection(1, 0);
    grid.horizontalHeader()->hideSection(4);
    auto d = TAbstractReportGenerator::createReportCCFFromGrid(QStringLiteral("Osoby"), &grid);
    ASSERT_TRUE(d);
    // The order of the elements is the order of the printed columns, so a container that sorts by
    // name would lose it.
    EXPECT_TRUE(d->IsUnSortedContainer());
    QStringList names; // Firebird names its columns in capitals
    for (int i = 0; i < d->currentGetCountOfElements(); ++i)
        names << d->currentGetNameOfElement(i).toUpper();
    // The title is set after the first column, so it stands second.
    EXPECT_EQ(names, (QStringList{"PRIJMENI", "REPORTTITLE", "KOD", "STREDISKO", "HODINY"}));
    // On Firebird the element's name is in capitals, so this also relies on a lookup that ignores
    // letter case.
    EXPECT_EQ(d->currentFindElement(QStringLiteral("Prijmeni"))->currentGetInteger(QStringLiteral("ColumnWidth")), 140);
    EXPECT_EQ(d->currentGetString(QStringLiteral("ReportTitle")), QStringLiteral("Osoby"));

    TFastReportGenerator generator;
    // The definition made from the grid is used as it is, which checks that the two steps fit
    // together.
    generator.previewColumnarReport(*ds, QStringLiteral("Osoby"), *d, &grid, false, true, nullptr, QString(), false);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->plainText().contains(QStringLiteral("Dvořák")));
}

TEST_P(GeneratorDbTest, ColumnsWiderThanThePaperAreTurnedOrNarrowedAsTheUserChooses)
{
    // Three columns of 300 units: 906 with the gaps, wider than A4 upright (642.5), narrower than across (971).
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    // Only Hodiny is summed, which is enough for the report to print a totals row labelled Celkem.
    for (const char *name : {"Prijmeni", "Stredisko", "Hodiny"}) {
        TGConfigurationContainer *item = d->setContext(QString::fromLatin1(name), true);
        item->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), 300, true);
        item->currentSetBoolean(QStringLiteral("ColumnSum"), QByteArray(name) == "Hodiny", true);
    }
    // Works from the definition alone, before any data is read. The 170 mm that fit are the 210 mm
    // of the upright page less 20 mm at each side; turned, the page offers 257 mm, enough for the
    // 239 mm of columns.
    const TColumnarPaperFit fit = TColumnarPaperFit::of(*d);
    EXPECT_FALSE(fit.fits());
    EXPECT_TRUE(fit.landscapeHelps());
    EXPECT_EQ(fit.warning(), QStringLiteral("Sloupce sestavy jsou široké 239 mm, na papír se vejde 170 mm: sloupce za "
                                            "okrajem papíru se nevytisknou."));
    using Answer = TFastReportGenerator::TColumnsTooWide;
    const struct { Answer answer; double paperWidth; bool fitsThePaper; } cases[] = {
        {Answer::Landscape, 297, true},
        {Answer::Narrow, 210, true},
        {Answer::AsIs, 210, false},
    };
    TFastReportGenerator generator;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        int asked = 0;
        // Replaces the question put to the user. It is counted because each preview must ask
        // exactly once, and the measure it receives must be the one that does not fit.
        TFastReportGenerator::windows().columnsTooWide = [&](const TColumnarPaperFit &f) {
            ++asked;
            EXPECT_FALSE(f.fits());
            return c.answer;
        };
        // Clears the preview of the previous pass, which would otherwise satisfy the check below
        // even if nothing new was shown.
        shown.reset();
        generator.previewColumnarReport(*ds, QStringLiteral("Široká"), *d, nullptr, false, true, nullptr, QString(),
                                        false);
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(shown);
        const TPreparedPage &page = shown->pages.front();
        EXPECT_EQ(page.widthMm, c.paperWidth);
        double right = 0;
        for (const TPreparedItem &item : page.items)
            right = qMax(right, item.rect.right());
        // Positions are measured from the edge of the paper, so the limit is its width less the 20
        // mm right margin, with half a unit for rounding. Upright that is 190 mm: narrowed columns
        // end before it, while columns left as they are run past it.
        EXPECT_EQ(right <= ReportUnits::fromMm(c.paperWidth - 20) + 0.5, c.fitsThePaper) << right;
        EXPECT_TRUE(shown->plainText().contains(QStringLiteral("Celkem")));
    }
    // The definition itself stays as it was: the editor is where it changes for good.
    EXPECT_FALSE(TColumnarPaperFit::of(*d).fits());
    shown.reset();
    // Cancelling the question must stop the preview altogether, so shown, cleared just above,
    // stays empty.
    TFastReportGenerator::windows().columnsTooWide = [](const TColumnarPaperFit &) { return Answer::Cancel; };
    generator.previewColumnarReport(*ds, QStringLiteral("Široká"), *d, nullptr, false, true, nullptr, QString(), false);
    EXPECT_FALSE(shown);
}

// A memo of the band's name and "M", a line wide, with the text.
void addBandMemo(TReportBand &band, const QString &text)
{
    auto m = std::make_unique<TReportMemo>();
    // The name is derived from the band, GH giving GHM, so memos in differently named bands do not
    // clash.
    m->name = band.name + QStringLiteral("M");
    m->width = 400;
    m->height = 20;
    m->text = text;
    band.add(std::move(m));
}

TEST_P(GeneratorDbTest, GroupFootersShowTheGroupTheyClose)
{
    // A designed report over the real data set: footers name their group and sum it.
    TBandReport r;
    TReportPage &page = r.addPage();
    TReportBand &header = page.addBand(TBandKind::GroupHeader, QStringLiteral("GH"));
    // A new group starts whenever the value of this expression differs from that of the record
    // before.
    header.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    TReportBand &footer = page.addBand(TBandKind::GroupFooter, QStringLiteral("GF"));
    addBandMemo(header, QStringLiteral("Středisko [MainDataSet.\"Stredisko\"]"));
    addBandMemo(data, QStringLiteral("[MainDataSet.\"Kod\"]"));
    // A footer prints only once the group is known to have ended, when the data may already have
    // moved on. Its field must still show the centre being closed, and the sum must start again
    // for every group.
    addBandMemo(footer, QStringLiteral("Součet střediska [MainDataSet.\"Stredisko\"]: [SUM(<MainDataSet.\"Hodiny\">, "
                                       "MasterDataBand)]"));
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    conn->execute(QStringLiteral("DELETE FROM TestOsoba"));
    fillPersons(9);
    // The data set is opened again after the table is refilled, ordered by centre first. Groups
    // break on change, so an unordered centre would appear as several groups.
    ds = persons(QStringLiteral("Stredisko, Kod"));
    TFastReportGenerator generator;
    generator.previewReport(*ds, QStringLiteral("Střediska"), body, nullptr, false, nullptr);
    ASSERT_TRUE(shown);
    // Hours: 8, 4, 6, 3 | 4, 5, 6, 7 | 8.
    EXPECT_EQ(texts(*shown), (QStringList{"Středisko S0", "1", "2", "3", "4", "Součet střediska S0: 21",
                                          "Středisko S1", "5", "6", "7", "8", "Součet střediska S1: 22",
                                          "Středisko S2", "9", "Součet střediska S2: 8"}));
}

TEST_P(GeneratorDbTest, SpellingsOfOneCentreInLetterCaseMakeOneGroupEach)
{
    // "Sklad", "SKLAD" and "sklad" by turns, each person after the one before:
    // ordered by centre and name as the lists compose it, each spelling
    // comes as one run, and the group that breaks at each new text prints once.
    TBandReport r;
    TReportPage &page = r.addPage();
    TReportBand &header = page.addBand(TBandKind::GroupHeader, QStringLiteral("GH"));
    header.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    addBandMemo(header, QStringLiteral("Středisko [MainDataSet.\"Stredisko\"]"));
    // The data band has no memo, so only the group headers leave text in the output.
    page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand")).dataSet = QStringLiteral("MainDataSet");
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    conn->execute(QStringLiteral("DELETE FROM TestOsoba"));
    const QStringList spellings{"Sklad", "SKLAD", "sklad"};
    conn->beginTransaction();
    // The spelling changes with each person, and the numbers are padded to two digits so that the
    // names sort as 00, 01, 02. If the order treated the three spellings as equal, the names would
    // decide and the header could print up to 30 times.
    for (int i = 0; i < 30; ++i)
        conn->execute(QStringLiteral("INSERT INTO TestOsoba (Kod, Prijmeni, Stredisko, Hodiny) VALUES (?, ?, ?, 1)"),
                      {i + 1, QStringLiteral("Novák %1").arg(i, 2, 10, QLatin1Char('0')), spellings[i % 3]});
    conn->commit();
    const QString sql = QStringLiteral("SELECT Kod, Prijmeni, Stredisko, Hodiny, Nastup FROM TestOsoba");
    ds = std::make_unique<TDataSet>(conn.get());
    ds->setSQL(sql);
    // The order is composed for this data set's own connection, so the data set needs its
    // statement first; the clause is then appended to the same statement.
    const QString order = collateNameOrder(QStringLiteral("Stredisko, Prijmeni"), *ds);
    ds->setSQL(sql + QStringLiteral(" ORDER BY ") + order);
    ds->open();
    TFastReportGenerator generator;
    generator.previewReport(*ds, QStringLiteral("Střediska"), body, nullptr, false, nullptr);
    ASSERT_TRUE(shown);
    // The order used is printed on failure, since it can differ from one database to another.
    EXPECT_EQ(texts(*shown), (QStringList{"Středisko SKLAD", "Středisko Sklad", "Středisko sklad"}))
        << order.toStdString();
}

TEST_P(GeneratorDbTest, TotalsOnAPageOfTheirOwnKeepTheColumnTitlesAndALabel)
{
    // Enough rows that the totals move to a page of their own.
    conn->execute(QStringLiteral("DELETE FROM TestOsoba"));
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    d->currentSetInteger(QStringLiteral("WhereRecordCount"), 0, true);
    for (const char *name : {"Prijmeni", "Hodiny"}) {
        TGConfigurationContainer *item = d->setContext(QString::fromLatin1(name), true);
        item->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), 150, true);
        item->currentSetBoolean(QStringLiteral("ColumnSum"), QByteArray(name) == "Hodiny", true);
    }
    // All 80 persons are inserted once, and each pass of the loop takes only the first ones by
    // Kod.
    fillPersons(80);
    TFastReportGenerator generator;
    // The row count at which the totals no longer fit depends on the heights of the rows and the
    // page, so it is searched for instead of being fixed. Trying 50 counts in a row passes through
    // more than one filling of the page.
    for (int rows = 30; rows < 80; ++rows) {
        ds = std::make_unique<TDataSet>(conn.get());
        ds->setSQL(QStringLiteral("SELECT Kod, Prijmeni, Stredisko, Hodiny, Nastup FROM TestOsoba WHERE Kod <= %1 "
                                  "ORDER BY Kod")
                       .arg(rows));
        ds->open();
        shown.reset();
        generator.previewColumnarReport(*ds, QStringLiteral("Součty"), *d, nullptr, false, true, nullptr, QString(),
                                        false);
        ASSERT_TRUE(shown);
        const int last = shown->pageCount() - 1;
        // A report of a single page gives an empty list, which the check below skips, because its
        // totals cannot stand apart from the rows.
        const QStringList lastPage = shown->pageCount() > 1 ? [&] {
            QStringList t;
            for (const TPreparedItem *item : shown->textItems(last))
                t << shown->pages[size_t(last)].text(*item);
            return t;
        }()
                                                          : QStringList();
        // If the last person is on the last page, the totals share it with data rows, and the next
        // count is tried.
        if (lastPage.isEmpty() || lastPage.contains(QStringLiteral("Osoba %1").arg(rows)))
            continue;
        // The totals alone on the last page: under the column titles, named.
        EXPECT_TRUE(lastPage.mid(0, 2).join(u'|').compare(QStringLiteral("Prijmeni|Hodiny"), Qt::CaseInsensitive) == 0)
            << lastPage.join(u'|').toStdString();
        EXPECT_TRUE(lastPage.contains(QStringLiteral("Celkem"))) << lastPage.join(u'|').toStdString();
        // The first such page settles the matter; further counts would only repeat the check.
        return;
    }
    // Getting here means the checks above never ran, so the test must fail and not pass in
    // silence.
    ADD_FAILURE() << "no row count put the totals on a page of their own";
}

// Tests written with TEST_P run only when their suite is instantiated with parameters, so the
// tests of this fixture depend on this line.
REPORTS_DB_TEST_SUITE(GeneratorDbTest);

} // namespace
