// The columnar reports shipped in kvorix.rdf build over the fields of the
// queries they print, and print.
#include "KeptPicture.h"
#include "ReportsTestSupport.h"
#include "TConnection.h"
#include "TPreparedReport.h"
#include "TReportRenderer.h"
#include "TTab_FastReport_Generator.h"

#include <QDir>

namespace {

// Makes field descriptions without a database. The type is derived from the name: DatumNastupu
// starts with "Datum" and becomes DateTime, while RC becomes String. The prefix is matched with
// its case. The name also fills the second member, and the two after it stay empty.
std::vector<TColumnarField> fieldsOf(const QStringList &names)
{
    std::vector<TColumnarField> fields;
    for (const QString &n : names)
        fields.push_back({n, n, QString(), QString(),
                          n.startsWith(QLatin1String("Datum")) ? TFieldType::DateTime : TFieldType::String});
    return fields;
}

// Serves both the persons' list reports and the reports of the Dochazka category in the test
// below.
const QStringList kPersonsQuery{"RC", "Titul", "Jmeno", "Prijmeni", "OsobniCislo", "DatumNastupu", "DatumUkonceni",
                                "KodKarty"};

// Walks two places of the configuration file where reports are kept, the list windows' FormReports
// and one category of the report manager, and builds a layout from each definition found. No
// database is needed, since building takes field descriptions alone.
TEST(ShippedReports, BuildOverTheFieldsOfTheirQueries)
{
    TGConfigurationContainer rdf;
    rdf.loadFromFile(QStringLiteral(KVORIX_BUILD_PROGRAM_DIR "/kvorix.rdf"));
    // Maps a list window to the fields of its query. A window added to FormReports in the file
    // needs an entry here.
    const QHash<QString, QStringList> lists{
        {"TCSB_Osoba", kPersonsQuery},
        {"TCSB_PuvDochazka",
         {"DatumCasOperace", "RC", "OsobniCislo", "DatumNastupu", "KodOperace", "OperacePopis", "Terminal", "Karta",
          "VlozenoManualne", "ManualneVlozenoPopis", "Uzivatel", "jmeno", "prijmeni", "titul", "Poznamka"}},
        {"TCSB_OperaceTerminalu", {"Kod", "Popis", "PopisProDochazku", "PopisTlacitkaTerminalu"}},
    };
    const TGConfigurationContainer *forms = rdf.currentFindElement(QStringLiteral("FormReports"));
    int built = 0;
    for (int c = 0; c < forms->currentGetCountOfElements(); ++c) {
        const QString browser = forms->currentGetNameOfElement(c);
        // Stops the test for an unlisted window; value() below would otherwise hand back an empty
        // field list and the build would fail for a misleading reason.
        ASSERT_TRUE(lists.contains(browser)) << browser.toStdString();
        const TGConfigurationContainer *reports = forms->currentGetElement(c);
        for (int r = 0; r < reports->currentGetCountOfElements(); ++r) {
            const TGConfigurationContainer &setting =
                *reports->currentGetElement(r)->currentFindElement(QStringLiteral("ReportSetting"));
            // Construction and build() are both inside the check, so an exception from either is
            // reported with the window's name and the loop goes on to the next report.
            EXPECT_NO_THROW(TColumnarReportLayout(setting, reports->currentGetNameOfElement(r),
                                                  fieldsOf(lists.value(browser)), QString(), false, 1)
                                .build())
                << browser.toStdString();
            // Counts reports tried, including one whose build has just failed.
            ++built;
        }
    }
    // The path goes through the first element of the structure by position, and through the rest
    // by name.
    const TGConfigurationContainer *category = rdf.currentFindElement(QStringLiteral("ReportManagerStructure"))
                                                   ->currentGetElement(0)
                                                   ->currentFindElement(QStringLiteral("Categories"))
                                                   ->currentFindElement(QStringLiteral("Dochazka"))
                                                   ->currentFindElement(QStringLiteral("Reports"));
    for (int r = 0; r < category->currentGetCountOfElements(); ++r) {
        // In the report manager the definition lies under Contents/ReportCCF, not under
        // ReportSetting as in the list windows.
        const TGConfigurationContainer &contents =
            *category->currentGetElement(r)->currentFindElement(QStringLiteral("Contents"));
        EXPECT_EQ(contents.currentGetString(QStringLiteral("ContainerType")), QStringLiteral("RM_REPORT"));
        const TGConfigurationContainer &definition = *contents.currentFindElement(QStringLiteral("ReportCCF"));
        // The definition has to come back from the file as an unsorted container.
        EXPECT_TRUE(definition.IsUnSortedContainer());
        EXPECT_NO_THROW(
            TColumnarReportLayout(definition, QStringLiteral("R"), fieldsOf(kPersonsQuery), QString(), false, 1).build());
        ++built;
    }
    // The total over both loops. It catches a file whose sections are empty, where the loops would
    // pass without building anything, and it has to be changed when reports are added or removed.
    EXPECT_EQ(built, 5);
}

// Adds nothing to its base; TEST_P and the instantiation at the end need a suite name of their
// own.
class ShippedReportsDbTest : public ReportsDbTest {};

// The persons' list report printed over a few rows; the page is kept as
// kvorix-shipped-persons.png to be looked at.
TEST_P(ShippedReportsDbTest, ThePersonsListReportPrints)
{
    TGConfigurationContainer rdf;
    rdf.loadFromFile(QStringLiteral(KVORIX_BUILD_PROGRAM_DIR "/kvorix.rdf"));
    // A reference into rdf, which therefore has to stay alive until the report is prepared.
    TGConfigurationContainer &setting = *rdf.currentFindElement(QStringLiteral("FormReports"))
                                             ->currentFindElement(QStringLiteral("TCSB_Osoba"))
                                             ->currentFindElement(QStringLiteral("Seznam osob"))
                                             ->currentFindElement(QStringLiteral("ReportSetting"));
    TConnection &c = *session.db;
    // arg() replaces both occurrences of %1, so the two date columns get the same type. The table
    // has six of the eight fields in kPersonsQuery; Titul and OsobniCislo are left out, and the
    // report has to print without them.
    c.execute(QStringLiteral("CREATE TABLE P (RC VARCHAR(15), Jmeno VARCHAR(30), Prijmeni VARCHAR(30), "
                             "DatumNastupu %1, DatumUkonceni %1, KodKarty VARCHAR(20))")
                  .arg(dateTimeType()));
    const QStringList surnames{"Novák", "Svobodová", "Dvořák", "Černá", "Procházka"};
    // For i = 2 the row is 800102/1234, Jméno 3, Dvořák, started 1 March 2023, with card
    // 009122A4F. That row alone has a null end date, so the print also meets an empty date.
    for (int i = 0; i < surnames.size(); ++i)
        c.execute(QStringLiteral("INSERT INTO P VALUES (?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("80010%1/1234").arg(i), QStringLiteral("Jméno %1").arg(i + 1), surnames.at(i),
                   QDateTime(QDate(2023, i + 1, 1), QTime(0, 0)),
                   i == 2 ? QVariant() : QVariant(QDateTime(QDate(2025, 12, 31), QTime(0, 0))),
                   QStringLiteral("00%1A4F").arg(9120 + i)});
    TDataSet rows(session.db);
    rows.setSQL(QStringLiteral("SELECT * FROM P ORDER BY Prijmeni"));
    rows.open();
    // Set on the fields of the opened query; the expected text 01.03.2023 below depends on this
    // format.
    rows.fieldByName(QStringLiteral("DatumNastupu")).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    rows.fieldByName(QStringLiteral("DatumUkonceni")).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    TTab_FastReport_Generator builder(rows, QStringLiteral("Seznam osob"), setting, nullptr, false, nullptr, QString(),
                                      false);
    const auto prepared = builder.prepare();
    // Fatal on purpose: page 0 is rendered further down and has to exist.
    ASSERT_EQ(prepared->pageCount(), 1);
    const QString text = prepared->plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Černá"))) << text.toStdString();
    // The start date of Dvořák, the row whose end date is null.
    EXPECT_TRUE(text.contains(QStringLiteral("01.03.2023")));
    // The summary counts all five rows inserted, the one with the null date included.
    EXPECT_TRUE(text.contains(QStringLiteral("Záznamů celkem : 5")));
    keepPicture(TReportRenderer::pageImage(*prepared, 0, 100), QStringLiteral("kvorix-shipped-persons.png"));
}

REPORTS_SQLITE_TEST_SUITE(ShippedReportsDbTest);

} // namespace
