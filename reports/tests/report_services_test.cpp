// The reports a list window calls up through the installed services: its
// saved reports listed and previewed over its rows (all, the grid's selected
// ones, or a record form's current one), and the automatic report built from
// the columns of its grid.
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "TDBGrid.h"
#include "TFastReportGenerator.h"
#include "TListReportServices.h"
#include "TPreparedReport.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {


// Binds a grid to the base fixture's data set and installs the browser report services. The tests
// call a service, then read the report text back through lines() or personsShown(), both of which
// take it from the base's shown.
class ReportServicesTest : public ReportPreviewDbTest {
protected:
    void SetUp() override
    {
        // The base comes first because the grid is bound to ds, which the base provides.
        ReportPreviewDbTest::SetUp();
        // GoogleTest's skip and fatal failure only leave the function they occur in, so the base's
        // outcome has to be asked for here before ds is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        installBrowserReportServices();
        grid.setDataSet(ds.get());
        grid.rebuildColumns();
    }
    void TearDown() override
    {
        // GoogleTest runs this even after a skipped or failed SetUp, so nothing here may rely on
        // the grid having been bound.
        TBrowserReportServices::install(nullptr);
        // The grid is a member and outlives TearDown, so it lets go of the data set before the
        // base cleans up.
        grid.setDataSet(nullptr);
        ReportPreviewDbTest::TearDown();
    }
    // Stores a report of type DESIGNED with one memo on one data band, so a preview gives one text
    // line for a printed row.
    void addDesigned(const QString &name, const QString &memoText)
    {
        TBandReport r;
        TReportBand &data = r.addPage().addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
        data.dataSet = QStringLiteral("MainDataSet");
        auto memo = std::make_unique<TReportMemo>();
        memo->name = QStringLiteral("Radek");
        memo->width = 300;
        memo->height = 20;
        memo->text = memoText;
        // The band takes ownership; memo is empty from here on.
        data.add(std::move(memo));
        TGConfigurationContainer report;
        // The type is given twice, inside the container and as an argument of addListReport below;
        // the first test later changes the table's copy alone.
        report.currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("DESIGNED"), true);
        report.setContext(QStringLiteral("ReportSetting"), true)
            ->currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
        addListReport(QStringLiteral("NOVAK"), kBrowser, name, QStringLiteral("DESIGNED"), report);
    }
    // Replaces the selection instead of adding to it. The Rows flag widens the index in column 0
    // to the whole row.
    void select(std::initializer_list<int> rows)
    {
        grid.clearSelection();
        for (int row : rows)
            grid.selectionModel()->select(grid.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The placeholder makes a missing preview fail as a readable comparison instead of a null
    // dereference.
    QStringList lines() const { return shown ? shown->plainText().split(u'\n') : QStringList{"<nothing shown>"}; }
    // The lines of the report that name a person.
    QStringList personsShown() const
    {
        // Names come out in the order of the printed lines, and repeats are kept, so the result
        // shows both which rows were printed and their order.
        QStringList found;
        for (const QString &line : lines())
            for (const char *name : {"Novák", "Svoboda", "Dvořák"})
                if (line.contains(QString::fromUtf8(name)))
                    found << QString::fromUtf8(name);
        return found;
    }

    TDBGrid grid;
};

TEST_P(ReportServicesTest, ASavedReportIsPreviewedOverTheListsRows)
{
    TBrowserReportServices *services = TBrowserReportServices::instance();
    ASSERT_TRUE(services);
    addDesigned(QStringLiteral("Jména"), QStringLiteral("[MainDataSet.\"Prijmeni\"]"));
    // An empty definition is enough, as this report is listed here but not previewed.
    TGConfigurationContainer columnar;
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Sloupce"), QStringLiteral("COLUMNAL"), columnar);
    QStringList names;
    services->getReportNames(kBrowser, names, false);
    // Sorted because the order in which the service returns names is not part of the check.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Jména", "Sloupce"}));
    names.clear();
    // With true the list is narrowed to the designed report; the columnar one drops out.
    services->getReportNames(kBrowser, names, true);
    EXPECT_EQ(names, QStringList{"Jména"});

    services->previewReport(kBrowser, QStringLiteral("Jména"), *ds, &grid, false, nullptr);
    EXPECT_EQ(lines(), (QStringList{"Novák", "Svoboda", "Dvořák"}));
    // Rows are selected as 2, 0, yet the expected print is row 0 and then row 2: the data order
    // counts, not the order of selection.
    select({2, 0});
    services->previewReport(kBrowser, QStringLiteral("Jména"), *ds, &grid, true, nullptr);
    EXPECT_EQ(lines(), (QStringList{"Novák", "Dvořák"}));
    // A record form has no grid: its current row alone.
    ds->setRecNo(2);
    // The record number counts from 1, so 2 is Svoboda, the second row.
    services->previewReport(kBrowser, QStringLiteral("Jména"), *ds, nullptr, true, nullptr);
    EXPECT_EQ(lines(), QStringList{"Svoboda"});

    // The stored container still says DESIGNED; changing the TypeCode column alone is enough to
    // make the preview refuse the report.
    conn->execute(QStringLiteral("UPDATE SYS_RPT SET TypeCode = 'OTHER' WHERE ReportName = 'Jména'"));
    try {
        services->previewReport(kBrowser, QStringLiteral("Jména"), *ds, &grid, false, nullptr);
        ADD_FAILURE() << "an unknown type runs";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nelze rozeznat typ sestavy !"));
    }
}

TEST_P(ReportServicesTest, TheAutomaticReportFollowsTheGridsColumnsAndSelection)
{
    TBrowserReportServices *services = TBrowserReportServices::instance();
    ASSERT_TRUE(services);
    // The grid shows the surname and the hours only; the surname is wider.
    grid.setColumnHidden(0, true);
    // With 0, 2 and 4 hidden, columns 1 and 3 remain, the surname and the hours.
    grid.setColumnHidden(2, true);
    grid.setColumnHidden(4, true);
    grid.horizontalHeader()->resizeSection(1, 150);
    auto definition = services->createReportCCFFromGrid(QStringLiteral("Osoby - Implicitní"), &grid);
    ASSERT_TRUE(definition);
    QStringList columns;
    // The definition holds plain values such as ReportTitle beside its columns; the columns are
    // the elements that are containers themselves. Upper case makes the comparison independent of
    // the case of the field names.
    for (int i = 0; i < definition->currentGetCountOfElements(); ++i)
        if (definition->currentGetElement(i)->isContainer())
            columns << definition->currentGetNameOfElement(i).toUpper();
    EXPECT_EQ(columns, (QStringList{"PRIJMENI", "HODINY"}));
    // The 150 set on the header section above comes back as the width of the first column.
    EXPECT_EQ(definition->currentGetElement(0)->currentGetInteger(QStringLiteral("ColumnWidth")), 150);
    EXPECT_EQ(definition->currentGetString(QStringLiteral("ReportTitle")), QStringLiteral("Osoby - Implicitní"));

    services->previewColumnarReport(*ds, QStringLiteral("Automaticky gen. sestava podle nast. sloupců"), nullptr,
                                    &grid, false, *definition);
    // The heading printed is the ReportTitle of the definition, though a different caption is
    // passed to the call.
    EXPECT_TRUE(lines().contains(QStringLiteral("Osoby - Implicitní")));
    // A columnar line carries the hours as well as the surname, so names are searched for within
    // lines instead of comparing whole lines.
    EXPECT_EQ(personsShown(), (QStringList{"Novák", "Svoboda", "Dvořák"}));
    select({0, 2});
    services->previewColumnarReport(*ds, QStringLiteral("Automaticky gen. sestava podle nast. sloupců"), nullptr,
                                    &grid, true, *definition);
    EXPECT_EQ(personsShown(), (QStringList{"Novák", "Dvořák"}));
}

REPORTS_DB_TEST_SUITE(ReportServicesTest);

} // namespace
