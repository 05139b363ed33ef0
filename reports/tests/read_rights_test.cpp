// A column the user may not read reaches him through no report and no export:
// a clerk without the read right on Osoba.Prijmeni prints the list's stored
// columnar report from the print button, the automatic report of the grid and
// a designed report with a query of its own, and exports the list as text and
// as XML; the rights are the program's security object's.
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "ShippedDefinition.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TFastReportGenerator.h"
#include "TListReportServices.h"
#include "TPreparedReport.h"
#include "TXMLRowset.h"

#include <QFile>
#include <QTableView>

namespace {

class ReadRightsTest : public ReportPreviewDbTest {
protected:
    void SetUp() override
    {
        ReportPreviewDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createTable(shippedStructure(), QStringLiteral("Osoba"));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('001', 'Jan', 'Novák')"));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('002', 'Eva', 'Svobodová')"));
        TFastReportGenerator::windows().print = [this](const TPreparedReport &r, const ReportPrinting::Options &) {
            shown = std::make_shared<TPreparedReport>(r);
            return true;
        };
    }
    QString shownText()
    {
        const QString text = shown ? shown->plainText() : QStringLiteral("<nothing shown>");
        shown.reset();
        return text;
    }
    static QString fileText(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
    }
};

TEST_P(ReadRightsTest, AColumnTheUserMayNotReadReachesNoReportAndNoExport)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Prijmeni, Jmeno from Osoba order by RC"));
    persons.open();
    TDataSetModel model(&persons);
    QTableView grid;
    grid.setModel(&model);

    // The list's stored columnar report, as the print button runs it.
    auto stored = TGConfigurationContainer::Create();
    stored->currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("COLUMNAL"), true);
    auto columns = TGConfigurationContainer::Create();
    columns->setIsUnSortedContainer(true);
    for (const char *field : {"RC", "Prijmeni", "Jmeno"})
        columns->setContext(QLatin1String(field), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    columns->setContext(QStringLiteral("Prijmeni"), false)
        ->currentSetString(QStringLiteral("TitleLabel"), QStringLiteral("Příjmení"), true);
    columns->currentSetString(QStringLiteral("ReportTitle"), QStringLiteral("Seznam osob"), true);
    stored->currentAddItem(QStringLiteral("ReportSetting"), std::move(columns));
    addListReport(session.user, QStringLiteral("TCSB_Osoba"), QStringLiteral("Seznam osob"),
                  QStringLiteral("COLUMNAL"), *stored, 1);
    // A designed report printing the field, and the same column through a query of its own.
    TBandReport designed;
    designed.queries = {{QStringLiteral("Q"), QStringLiteral("select Prijmeni from Osoba")}};
    TReportPage &page = designed.addPage();
    const auto memo = [](TReportBand &band, const QString &text) {
        auto m = std::make_unique<TReportMemo>();
        m->name = band.name + QStringLiteral("M");
        m->width = 400;
        m->height = 20;
        m->text = text;
        band.add(std::move(m));
    };
    TReportBand &main = page.addBand(TBandKind::MasterData, QStringLiteral("Osoby"));
    main.dataSet = QStringLiteral("MainDataSet");
    memo(main, QStringLiteral("[MainDataSet.\"Jmeno\"] [MainDataSet.\"Prijmeni\"]"));
    TReportBand &own = page.addBand(TBandKind::MasterData, QStringLiteral("Dotaz"));
    own.top = 100;
    own.dataSet = QStringLiteral("Q");
    memo(own, QStringLiteral("Q: [Q.\"Prijmeni\"]"));
    TGConfigurationContainer body;
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(designed), true);

    TClerkWithoutSurname clerk(*conn, session);
    TListReportServices reports;
    TDataSetMover mover(&persons, nullptr);
    TExportWriter writer(persons, mover, true);
    auto exported = TGConfigurationContainer::Create();
    exported->setIsUnSortedContainer(true);
    for (const char *field : {"RC", "Prijmeni", "Jmeno"})
        exported->setContext(QLatin1String(field), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    const struct {
        const char *path;
        std::function<QString()> run;
    } paths[] = {
        {"stored columnar report from the print button",
         [&] {
             reports.printReport(QStringLiteral("TCSB_Osoba"), QStringLiteral("Seznam osob"), persons, &grid, false,
                                 nullptr, false, 0, 1);
             return shownText();
         }},
        {"the grid's automatic report",
         [&] {
             auto definition = reports.createReportCCFFromGrid(QStringLiteral("Osoby"), &grid);
             reports.previewColumnarReport(persons, QStringLiteral("Osoby"), nullptr, &grid, false, *definition);
             return shownText();
         }},
        {"designed report and its own query",
         [&] {
             return TFastReportGenerator().prepareReport(persons, QStringLiteral("R"), body, nullptr, false, nullptr)
                 ->plainText();
         }},
        {"text export",
         [&] {
             writer.writeTextFile(*exported, dir.filePath(QStringLiteral("osoby.txt")));
             return fileText(dir.filePath(QStringLiteral("osoby.txt")));
         }},
        {"XML export",
         [&] {
             saveDataSetToXML(persons, dir.filePath(QStringLiteral("osoby.xml")));
             return fileText(dir.filePath(QStringLiteral("osoby.xml")));
         }},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.path);
        const QString text = p.run();
        EXPECT_TRUE(text.contains(QStringLiteral("Jan")) && text.contains(QStringLiteral("Eva"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Novák")) || text.contains(QStringLiteral("Svobodová"))
                     || text.contains(QStringLiteral("Příjmení")))
            << text.toStdString();
    }
}

REPORTS_DB_TEST_SUITE(ReadRightsTest);

} // namespace
