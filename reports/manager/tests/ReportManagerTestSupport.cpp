/*
 * Lets the report manager be tested without a user: the generator notes its calls instead of
 * designing or printing, and the services answer from values set beforehand. A test sets those
 * values, acts through the manager and then reads the recorded calls. The calls and the design
 * answer are static, so SetUp resets them for each database test. The database fixture also makes
 * the tables, users and persons before the manager is created.
 */
#include "ReportManagerTestSupport.h"

#include "ReportManagerDialogs.h"
#include "TConnection.h"
#include "TDataSet.h"

bool TRecordingGenerator::designColumnarReport(TDataSet &, const QString &, TGConfigurationContainer &definition,
                                               QTableView *, bool, bool, const TGConfigurationContainer *, bool,
                                               TSavedCallback saved)
{
    calls << QStringLiteral("design");
    // The definition is marked even when the design is not saved, so a test can tell whether the
    // caller keeps or drops unsaved edits.
    definition.currentSetString(QStringLiteral("Edited"), QStringLiteral("yes"), true);
    if (designSaves && saved)
        saved();
    return designSaves;
}

void TRecordingGenerator::printColumnarReport(TDataSet &dataSet, const QString &name, TGConfigurationContainer &,
                                              QTableView *, bool, bool, const TGConfigurationContainer *,
                                              const QString &grouping, bool, bool, int, int copies)
{
    calls << QStringLiteral("print %1 [%2] x%3").arg(name, grouping).arg(copies);
    // -1 means the data set was not open, which keeps it apart from an open one with 0 rows.
    rowsSeen = dataSet.active() ? dataSet.recordCount() : -1;
}

bool TTestManagerServices::editCategorySQL(TReportCategory &category, const TGConfigurationContainer *)
{
    // An empty statement plays the cancelled dialog: the category stays as it was. Zero copies do
    // the same for favourites below.
    if (categorySQL.isEmpty())
        return false;
    category.setOriginalSQLText(categorySQL);
    return true;
}

bool TTestManagerServices::editFavouriteProperties(TFavouriteReport &favourite)
{
    if (favouriteCopies == 0)
        return false;
    favourite.setNumberOfCopies(favouriteCopies);
    return true;
}

void TTestManagerServices::runExport(TDataSet &dataSet, const TGConfigurationContainer &definition)
{
    TWindowReportManagerServices().runExport(dataSet, definition);
}

void ReportManagerDbTest::SetUp()
{
    ReportsDbTest::SetUp();
    // A skip or fatal failure in the base only leaves the base's own function, so it has to be
    // checked here.
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const char *table : {"SYS_RMRC", "SYS_RMRE", "SYS_RMCS", "SYS_RMCF", "SYS_RMCC", "SYS_RMFL", "SYS_RMFR"})
        createSystemTable(QString::fromLatin1(table));
    for (const char *user : {"¤", "NOVAK", "DVORAK"})
        addUser(QString::fromUtf8(user));
    fillPersons(3);
    TRecordingGenerator::calls.clear();
    TRecordingGenerator::designSaves = false;
    manager = std::make_unique<TReportManager>(0, TRecordingReport::cls(), nullptr);
}

void ReportManagerDbTest::TearDown()
{
    // The manager goes before the base cleans up; after a skipped set-up it is null and this does
    // nothing.
    manager.reset();
    ReportsDbTest::TearDown();
}

TReportCategory *ReportManagerDbTest::addCategory(const QString &title, const QString &owner, const QString &sql)
{
    TReportCategory *c = TReportCategory::Create(manager.get(), false, false, TReport::titleToName(title), title,
                                                 owner, false, nullptr, sql);
    c->storeToDatabase();
    return c;
}

TReport *ReportManagerDbTest::addReport(TReportCategory *category, const QString &title, const QString &owner,
                                        const QString &type)
{
    TReport *r = TReport::Create(TRecordingReport::cls(), category, false, false, type, TReport::titleToName(title),
                                 title, owner, false, true, QString());
    // The body has to be set before storing to be part of what is written.
    r->getReportCCF().currentSetString(QStringLiteral("Body"), title, true);
    r->storeToDatabase();
    return r;
}

int ReportManagerDbTest::count(const QString &table)
{
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}
