// List reports: which rows a user runs, how a report runs by its type, the
// old columnar form, ".rst" files and the script procedures.
#include "GMessags.h"
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "TDataSet.h"
#include "TFastReportGenerator.h"
#include "TPreparedReport.h"
#include "TScriptEngine.h"
#include "TUsrRepLs_Browser.h"

#include <QTemporaryDir>

namespace {


// Builds a columnar definition with a single item, Prijmeni, in one of two shapes. The old form is
// the bare definition with no ReportTypeCode; the current form puts ReportTypeCode at the top and
// the same definition under ReportSetting.
TGConfigurationContainer::Ptr columnarReport(const QString &title, bool oldForm = false)
{
    auto definition = TGConfigurationContainer::Create();
    // The flag is set on the definition alone, never on the outer container, so the tests below
    // can tell from it which of the two shapes they got back.
    definition->setIsUnSortedContainer(true);
    definition->setContext(QStringLiteral("Prijmeni"), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    definition->currentSetString(QStringLiteral("ReportTitle"), title, true);
    if (oldForm)
        return definition;
    auto container = TGConfigurationContainer::Create();
    container->currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("COLUMNAL"), true);
    // Ownership of the definition passes to the container here, so it must not be used after this
    // line.
    container->currentAddItem(QStringLiteral("ReportSetting"), std::move(definition));
    return container;
}

// Builds a template with one page and one MasterData band over MainDataSet. The band holds a
// single memo, so the text is printed once per row, with expressions such as [MainDataSet."Kod"]
// evaluated for that row.
TGConfigurationContainer::Ptr designedReport(const QString &text)
{
    TBandReport r;
    TReportBand &band = r.addPage().addBand(TBandKind::MasterData, QStringLiteral("D"));
    band.dataSet = QStringLiteral("MainDataSet");
    auto memo = std::make_unique<TReportMemo>();
    memo->name = QStringLiteral("M");
    memo->width = 300;
    memo->height = 20;
    memo->text = text;
    band.add(std::move(memo));
    auto container = TGConfigurationContainer::Create();
    container->currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("DESIGNED"), true);
    // The template is stored as serialized XML, so it has to be complete before this call; later
    // changes to r would not reach the container.
    container->setContext(QStringLiteral("ReportSetting"), true)
        ->currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
    return container;
}

class ListReportsTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked again before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        fillPersons();
        // The windows are shared by the whole program, and the hooks below capture this fixture.
        // The previous ones are kept so that TearDown can put them back before the fixture is
        // gone.
        saved = TFastReportGenerator::windows();
        TFastReportGenerator::windows().preview = [this](std::shared_ptr<TPreparedReport> r) { shown = r; };
        TFastReportGenerator::windows().print = [this](const TPreparedReport &r, const ReportPrinting::Options &) {
            // The print hook receives only a reference, so the report is copied to outlive the
            // call; the preview hook can simply share the pointer.
            shown = std::make_shared<TPreparedReport>(r);
            return true;
        };
    }
    void TearDown() override
    {
        TFastReportGenerator::windows() = saved;
        ReportsDbTest::TearDown();
    }
    // Returns the listed names sorted, so expectations do not depend on database order. The
    // placeholder put in first checks that getReportNames keeps what the list already holds: if it
    // cleared the list, removeFirst would drop a real name and the comparison would fail.
    QStringList names(bool designedOnly = false)
    {
        QStringList list{QStringLiteral("< first >")};
        TUsrRepLs_Browser::getReportNames(kBrowser, list, designedOnly);
        list.removeFirst();
        std::sort(list.begin(), list.end());
        return list;
    }
    TFastReportGenerator::Windows saved;
    std::shared_ptr<TPreparedReport> shown;
};

TEST_P(ListReportsTest, UsersSeeTheirOwnAndPublicReports)
{
    addListReport(kImplicit, kBrowser, QStringLiteral("Systémová"), QStringLiteral("COLUMNAL"), *columnarReport("S"), 0, 1);
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Moje"), QStringLiteral("DESIGNED"), *designedReport("x"));
    addListReport(QStringLiteral("DVORAK"), kBrowser, QStringLiteral("Cizí"), QStringLiteral("COLUMNAL"), *columnarReport("C"));
    // Another user's report, listed for NOVAK because of the public flag 1. Its type is NULL, so
    // it drops out when only designed reports are asked for.
    addListReport(QStringLiteral("DVORAK"), kBrowser, QStringLiteral("Sdílená"), QVariant(), *columnarReport("P"), 1);
    // Belongs to NOVAK but to another browser, so it must be missing from every list below, the
    // administrator's included.
    addListReport(QStringLiteral("NOVAK"), QStringLiteral("TJinyBrowser"), QStringLiteral("Jinde"), QStringLiteral("DESIGNED"),
                  *designedReport("y"));
    EXPECT_EQ(names(), (QStringList{"Moje", "Sdílená"}));
    EXPECT_EQ(names(true), QStringList{"Moje"});
    session.admin = true;
    EXPECT_EQ(names(), (QStringList{"Cizí", "Moje", "Sdílená", "Systémová"}));
    session.admin = false;
    // At this level only the report stored with a final argument of 1 remains; even the user's own
    // disappear.
    session.security = 1;
    EXPECT_EQ(names(), QStringList{"Systémová"});
    session.security = 0;
    // Loading by name is refused too, even for a report the first call listed.
    EXPECT_THROW(
        {
            TGConfigurationContainer c;
            QString type;
            TUsrRepLs_Browser::loadReport(kBrowser, QStringLiteral("Moje"), c, type);
        },
        TGException);
}

TEST_P(ListReportsTest, TheUsersOwnReportWinsOverAPublicOneOfTheSameName)
{
    // The two public namesakes belong to owners sorting before and after NOVAK, so taking simply
    // the first or the last match by owner would pick a wrong report and fail the test.
    addListReport(QStringLiteral("ADAM"), kBrowser, QStringLiteral("Přehled"), QStringLiteral("DESIGNED"),
                  *designedReport("cizí [MainDataSet.\"Kod\"]"), 1);
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Přehled"), QStringLiteral("DESIGNED"),
                  *designedReport("moje [MainDataSet.\"Kod\"]"));
    addListReport(QStringLiteral("ZUZANA"), kBrowser, QStringLiteral("Přehled"), QStringLiteral("DESIGNED"),
                  *designedReport("jiná [MainDataSet.\"Kod\"]"), 1);
    auto ds = persons();
    TUsrRepLs_Browser::previewReport(kBrowser, QStringLiteral("Přehled"), *ds, nullptr, false,
                                     TFastReportGenerator::generatorClass(), nullptr);
    ASSERT_TRUE(shown);
    // The memo's expression gives the Kod of the first row, hence "moje 1".
    EXPECT_TRUE(shown->plainText().startsWith(QStringLiteral("moje 1"))) << shown->plainText().toStdString();
    try {
        TUsrRepLs_Browser::previewReport(kBrowser, QStringLiteral("Nic"), *ds, nullptr, false,
                                         TFastReportGenerator::generatorClass(), nullptr);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sestava: 'Nic' nebyla nalezena!"));
    }
}

TEST_P(ListReportsTest, RunsEachReportByItsType)
{
    // The three rows differ in the stored type: NULL and empty both run as columnar, while
    // lower-case "columnal" is rejected. That last container holds a correct COLUMNAL inside, so
    // the row's own type decides and its case matters.
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Stará"), QVariant(), *columnarReport("Starý titul", true));
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Prázdný typ"), QString(), *columnarReport("Prázdný"));
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Divná"), QStringLiteral("columnal"), *columnarReport("D"));
    auto ds = persons();
    TUsrRepLs_Browser::previewReport(kBrowser, QStringLiteral("Stará"), *ds, nullptr, false,
                                     TFastReportGenerator::generatorClass(), nullptr);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->plainText().startsWith(QStringLiteral("Starý titul\nZáznamů celkem : 3")));
    // Running it changed nothing stored.
    TGConfigurationContainer stored;
    QString type;
    TUsrRepLs_Browser::loadReport(kBrowser, QStringLiteral("Stará"), stored, type);
    // The flag at the top level shows that the stored report is still the bare old definition, not
    // one wrapped under ReportSetting.
    EXPECT_TRUE(stored.IsUnSortedContainer());
    // Without the reset, the checks after printing could pass on the report left by the preview.
    shown.reset();
    TUsrRepLs_Browser::printReport(kBrowser, QStringLiteral("Prázdný typ"), *ds, nullptr, false,
                                   TFastReportGenerator::generatorClass(), nullptr, false, 0, 1);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->plainText().contains(QStringLiteral("Dvořák")));
    try {
        TUsrRepLs_Browser::previewReport(kBrowser, QStringLiteral("Divná"), *ds, nullptr, false,
                                         TFastReportGenerator::generatorClass(), nullptr);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nelze rozeznat typ sestavy !"));
    }
}

TEST_P(ListReportsTest, ScriptProceduresRunAColumnarReportAsColumnar)
{
    // The script calls these procedures by name, so they must be registered before it executes.
    TReportingUtilsRTTIModule::registerProcedures();
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Sloupce"), QStringLiteral("COLUMNAL"),
                  *columnarReport("Sloupcová"));
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Navržená"), QStringLiteral("DESIGNED"),
                  *designedReport("navržená [MainDataSet.\"Prijmeni\"]"));
    auto ds = persons();
    // The columnar report called from the script covers just the current record: with the second
    // row current, the count is 1 and Svoboda appears without Novák, whereas the direct preview in
    // the test above counts 3.
    ds->setRecNo(2);
    TScriptEngine engine;
    // The engine gets a raw pointer, so the data set must outlive the script runs.
    engine.addObject(QStringLiteral("Rows"), ds.get());
    // The browser name is spelled out in the script and must match kBrowser, under which the
    // reports were stored.
    engine.setSource(QStringLiteral("begin PreviewFormReport(nil, 'TOsobyBrowser', 'Sloupce', Rows); end."));
    engine.execute();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->plainText().startsWith(QStringLiteral("Sloupcová\nZáznamů celkem : 1")));
    EXPECT_TRUE(shown->plainText().contains(QStringLiteral("Svoboda")));
    EXPECT_FALSE(shown->plainText().contains(QStringLiteral("Novák")));

    QTemporaryDir out;
    engine.clear();
    engine.addObject(QStringLiteral("Rows"), ds.get());
    engine.setSource(QStringLiteral("begin ExportFormReportToPDF(nil, 'TOsobyBrowser', 'Navržená', Rows, '%1'); end.")
                         .arg(out.filePath(QStringLiteral("r.pdf"))));
    engine.execute();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("r.pdf"))));
}

TEST_P(ListReportsTest, RstFilesCarryTheirListAndType)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("a.rst"));
    // Saving starts from the old form, which has no type of its own, yet loading must yield
    // COLUMNAL and a definition under ReportSetting.
    auto old = columnarReport("Starý", true);
    TUsrRepLs_Browser::saveReportToFile(file, *old, kBrowser, 1);
    TGConfigurationContainer loaded;
    QString type;
    // Starts at 0 so that the 1 expected below can only come from the file.
    int isPublic = 0;
    TUsrRepLs_Browser::loadReportFromFile(file, kBrowser, loaded, type, isPublic);
    EXPECT_EQ(type, QStringLiteral("COLUMNAL"));
    EXPECT_EQ(isPublic, 1);
    // A negative index means the item is absent: the browser name serves to check the file and is
    // not left in the loaded report.
    EXPECT_LT(loaded.currentIndexOf(QStringLiteral("BrowserClassName")), 0);
    EXPECT_TRUE(loaded.currentFindElement(QStringLiteral("ReportSetting"))->IsUnSortedContainer());
    try {
        TUsrRepLs_Browser::loadReportFromFile(file, QStringLiteral("TJiny"), loaded, type, isPublic);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sestava nepatří k této kategorii dat !"));
    }
    // Overwrites the file with one that names the right browser but has no type, so it passes the
    // category check and fails on the type.
    TGConfigurationContainer untyped;
    untyped.currentSetString(QStringLiteral("BrowserClassName"), kBrowser, true);
    untyped.saveToFile(file);
    try {
        TUsrRepLs_Browser::loadReportFromFile(file, kBrowser, loaded, type, isPublic);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nelze rozeznat typ sestavy !"));
    }
}

// The TEST_P bodies above do not run until the suite is instantiated.
REPORTS_DB_TEST_SUITE(ListReportsTest);

} // namespace
