// Favourite reports and favourite lists: the caption, what is stored, names
// compared as stored, copies, the query built from the kept choices, lists
// renamed and deleted with their favourites, and the window's settings row.

#include "CzechOrderKey.h"
#include "DatabaseCollation.h"
#include "FavouriteLists.h"
#include "ReportActionRules.h"
#include "ReportManagerSettings.h"
#include "ReportManagerTestSupport.h"
#include "TDataSet.h"

namespace {

// Checks favourites from their caption to their printing, along with the rules that enable actions
// and the stored window settings. The first two tests build a manager, category and reports in
// memory, while the FavouritesDb tests store rows and read them back. Dialogs are replaced by the
// test services: inputs are the names typed in turn, answerYes is the reply to a question, and
// errors and log collect what was reported. They must therefore be set before the call that asks.
TFavouriteChoice choice(const QString &filterName, const QString &orderName)
{
    TFavouriteChoice c;
    c.filterName = filterName;
    c.orderName = orderName;
    return c;
}

TEST(FavouriteCaption, ShowsCopiesAndTheKeptNames)
{
    // Declared before the manager, so it is destroyed after it and is there for the manager's
    // whole life.
    TTestReportSession session;
    TReportManager manager(0, TReport::reportClass(), nullptr);
    TReportCategory *category = TReportCategory::Create(&manager, false, false, QStringLiteral("Osoby"),
                                                        QStringLiteral("Osoby"), QStringLiteral("NOVAK"), false,
                                                        nullptr, QStringLiteral("select * from TestOsoba"));
    TReport *report = TReport::Create(TReport::reportClass(), category, false, false, TReport::kColumnal,
                                      QStringLiteral("Prehled"), QStringLiteral("Přehled"), QStringLiteral("NOVAK"),
                                      false, false, QString());
    // Copies are shown from two up, and a part without a name is left out with its separator. The
    // last case fills the fifth and sixth members, the grouping's name and its column, and the
    // caption takes the name, Středisko. The report appears as Prehled, its name, not as its title
    // Přehled.
    struct Case {
        TFavouriteChoice choice;
        int copies;
        const char *caption;
    } cases[] = {
        {choice(QStringLiteral("Aktivní"), QStringLiteral("Příjmení")), 2,
         "Měsíc  -  2x  [Fl: Aktivní / Řz: Příjmení / Sest:Prehled]"},
        {{}, 1, "Měsíc  -  [Sest:Prehled]"},
        {{QString(), QString(), QString(), QString(), QStringLiteral("Středisko"), QStringLiteral("Stredisko")}, 1,
         "Měsíc  -  [Sk: Středisko / Sest:Prehled]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFavouriteReport(QStringLiteral("Měsíc"), QStringLiteral("L"), report, c.choice, false, c.copies)
                      .getDisplayCaption(),
                  QString::fromUtf8(c.caption));
    // Defaults are not stored; fewer than one copy is refused.
    TFavouriteReport plain(QStringLiteral("Měsíc"), QStringLiteral("L"), report, {}, false, 1);
    // One copy and no sums-only printing are the defaults, so a favourite with nothing else set
    // keeps its settings empty.
    EXPECT_EQ(plain.settings().currentGetCountOfElements(), 0);
    EXPECT_THROW(plain.setNumberOfCopies(0), TGException);
    EXPECT_THROW(plain.setNumberOfCopies(-3), TGException);
    // The refused values 0 and -3 must not have been kept before the exception was thrown.
    EXPECT_EQ(plain.numberOfCopies(), 1);
}

TEST(ReportActionRules, FollowTheNodeAndTheSwitch)
{
    TTestReportSession session;
    TReportManager manager(0, TReport::reportClass(), nullptr);
    TReportCategory *category = TReportCategory::Create(&manager, false, true, QStringLiteral("Sys"),
                                                        QStringLiteral("Sys"), QStringLiteral("NOVAK"), false, nullptr,
                                                        QStringLiteral("select * from TestOsoba"));
    // The fixed flag goes into the name, so the two designed reports of this one category get
    // different names, ending in 0 and 1.
    const auto report = [&](const QString &type, bool fixed, bool system) {
        TReport *r = TReport::Create(TReport::reportClass(), category, false, system, type,
                                     type + QString::number(fixed), type, QStringLiteral("NOVAK"), false, false,
                                     QString());
        r->setFixed(fixed);
        return r;
    };
    // With nothing selected only the actions that need no node remain, such as making or loading a
    // report.
    TReportActionStates none = reportActionStates(nullptr, nullptr, false);
    EXPECT_TRUE(none.newReport && none.load);
    EXPECT_FALSE(none.newFromCopy || none.edit || none.save || none.print || none.setOrder || none.orderPanel);

    EXPECT_FALSE(reportActionStates(category, nullptr, false).rename); // a system category
    // The same category with the switch on: renaming is released, while printing stays off because
    // a category alone is no report.
    EXPECT_TRUE(reportActionStates(category, nullptr, true).rename);
    EXPECT_FALSE(reportActionStates(category, nullptr, true).print);

    TReportActionStates columnar = reportActionStates(nullptr, report(TReport::kColumnal, false, false), false);
    EXPECT_TRUE(columnar.setGrouping && columnar.preview && columnar.print && columnar.addToFavourites);
    EXPECT_FALSE(columnar.exportMode);
    // An export has no pages to show, so preview and grouping are off although print stays on.
    TReportActionStates exported = reportActionStates(nullptr, report(QStringLiteral("export"), false, false), false);
    EXPECT_TRUE(exported.exportMode && exported.print);
    EXPECT_FALSE(exported.preview || exported.setGrouping);
    // With the switch off a system report cannot be edited or renamed, but its properties and
    // removal stay available.
    TReportActionStates system = reportActionStates(nullptr, report(TReport::kDesigned, false, true), false);
    EXPECT_FALSE(system.edit || system.rename);
    EXPECT_TRUE(system.properties && system.remove);
    // The switch is on here and still releases nothing: being fixed outweighs it, and printing
    // remains.
    TReportActionStates fixed = reportActionStates(nullptr, report(TReport::kDesigned, true, false), true);
    EXPECT_FALSE(fixed.newFromCopy || fixed.edit || fixed.rename || fixed.properties || fixed.remove || fixed.save);
    EXPECT_TRUE(fixed.print);

    TFavouriteActionStates empty = favouriteActionStates(QString(), false, false, QString(), false);
    EXPECT_TRUE(empty.listNew);
    EXPECT_FALSE(empty.listRename || empty.listPrint || empty.print || empty.printCategory);
    // The type is in capitals here and in small letters in the report above, and both must count
    // as an export.
    TFavouriteActionStates fav = favouriteActionStates(QStringLiteral("L"), true, true, QStringLiteral("EXPORT"), false);
    EXPECT_TRUE(fav.listRename && fav.listPrint && fav.print && fav.exportMode);
    EXPECT_FALSE(fav.preview || fav.printCategory);
}

class FavouritesDb : public ReportManagerDbTest {
protected:
    void SetUp() override
    {
        ReportManagerDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        category = addCategory(QStringLiteral("Osoby"));
        report = addReport(category, QStringLiteral("Přehled"));
        lists = std::make_unique<TFavouriteLists>(0);
        // Inserted directly, without asking for a name. The tests store their favourites under
        // this list.
        lists->insertRow(QStringLiteral("Měsíční"));
    }
    // Counts by the exact list name, so a favourite left under an old name after a rename would be
    // noticed.
    int favourites(const QString &list)
    {
        return scalar(QStringLiteral("select count(*) from SYS_RMFR where ListName = ?"), {list}).toInt();
    }

    TReportCategory *category = nullptr;
    TReport *report = nullptr;
    std::unique_ptr<TFavouriteLists> lists;
};

TEST_P(FavouritesDb, StoredNamesAreComparedAsStoredAndRenamesRefuseDuplicates)
{
    TFavouriteReport a(QStringLiteral("Výplaty"), QStringLiteral("Měsíční"), report, {}, false, 1);
    a.storeToDatabase();
    // The changed number makes the second store a real update, and the value 3 is looked for again
    // when the row is loaded.
    a.setNumberOfCopies(3);
    a.storeToDatabase(); // the same row again
    EXPECT_EQ(favourites(QStringLiteral("Měsíční")), 1);
    EXPECT_TRUE(TFavouriteReport::existsInDatabase(0, QStringLiteral("Měsíční"), QStringLiteral("Výplaty")));
    EXPECT_FALSE(TFavouriteReport::existsInDatabase(0, QStringLiteral("Měsíční"), QStringLiteral("VÝPLATY")));
    // The first argument separates the managers: the same list and name under number 1 is another
    // favourite.
    EXPECT_FALSE(TFavouriteReport::existsInDatabase(1, QStringLiteral("Měsíční"), QStringLiteral("Výplaty")));

    TFavouriteReport b(QStringLiteral("Druhá"), QStringLiteral("Měsíční"), report, {}, false, 1);
    b.storeToDatabase();
    // A taken name is refused and asked again; an unchanged one changes nothing.
    services.inputs = {QStringLiteral("Výplaty"), QString(), QStringLiteral("O'Neil")};
    // Three answers are used up in one call: Výplaty is taken, the empty name is refused, and
    // O'Neil is accepted, hence two errors. The apostrophe also shows that the name gets into the
    // statements unharmed.
    EXPECT_TRUE(b.rename());
    EXPECT_EQ(services.errors.size(), 2);
    EXPECT_EQ(b.favouriteReportName(), QStringLiteral("O'Neil"));
    EXPECT_TRUE(TFavouriteReport::existsInDatabase(0, QStringLiteral("Měsíční"), QStringLiteral("O'Neil")));
    services.inputs = {QStringLiteral("O'Neil")};
    EXPECT_FALSE(b.rename());

    // Loaded back with its settings.
    auto ds = std::make_unique<TDataSet>(conn.get());
    ds->setSQL(QStringLiteral("select * from SYS_RMFR where FavouriteReportName = 'Výplaty'"));
    ds->open();
    // The favourite is built from the data set's current record, so the data set has to be open
    // and on a row.
    auto loaded = TFavouriteReport::LoadFromDataSetRecord(report, *ds);
    EXPECT_EQ(loaded->numberOfCopies(), 3);
    EXPECT_EQ(loaded->listName(), QStringLiteral("Měsíční"));

    services.answerYes = false;
    // A declined question must leave the row in place, or the confirmed deletion after it would
    // have nothing to delete.
    EXPECT_FALSE(loaded->deleteFromDatabase());
    services.answerYes = true;
    EXPECT_TRUE(loaded->deleteFromDatabase());
    // The one left is the favourite renamed to O'Neil.
    EXPECT_EQ(favourites(QStringLiteral("Měsíční")), 1);
}

TEST_P(FavouritesDb, QueryUsesTheKeptFilterOrderingAndGroupingAndTheRestriction)
{
    // The favourite carries the texts of its filter, ordering and grouping itself, so no saved
    // setting of the category is needed to build the query.
    TFavouriteChoice c;
    c.filterName = QStringLiteral("Osm");
    c.filter = QStringLiteral("(Hodiny >= :Od)");
    c.orderName = QStringLiteral("Jméno");
    c.order = QStringLiteral("Prijmeni desc");
    c.grouping = QStringLiteral("Stredisko");
    TFavouriteReport favourite(QStringLiteral("F"), QStringLiteral("Měsíční"), report, c, true, 2);
    services.restrictRows(QStringLiteral("TestOsoba"), QStringLiteral("(TestOsoba.Kod <> 2)"), *conn);
    TGConfigurationContainer variables;
    // The filter's :Od is filled from the report variables, so the value must be there before
    // prepareQuery.
    variables.currentSetInteger(QStringLiteral("Od"), 5, true);
    favourite.setReportVariables(variables);
    // The variable holds the filter as kept, with :Od still in it and not the number 5.
    EXPECT_EQ(variables.currentGetString(QStringLiteral("FILTER")), c.filter);
    favourite.prepareQuery(variables);
    // Asserted, because the loops below use the query without testing it again.
    ASSERT_TRUE(favourite.query() && favourite.query()->active());
    // Novák 8 and Dvořák 6 reach 5 hours; Svoboda (4) is filtered out, Kod 2 restricted anyway.
    QStringList names;
    for (favourite.query()->first(); !favourite.query()->eof(); favourite.query()->next())
        names << favourite.query()->fieldByName(QStringLiteral("Prijmeni")).asString().trimmed();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Novák"), QStringLiteral("Dvořák")}));
    const auto item = [&](const QString &column, int length) {
        return conn->isFirebird() ? czechOrderKeySQL(column, length) : nameOrderItem(*conn, column);
    };
    // Grouping first, then the surname descending, as in a category's own statement. The
    // comparison minds the case of letters.
    EXPECT_TRUE(favourite.query()->sql().contains(item(QStringLiteral("Stredisko"), 10) + QStringLiteral(", ")
                                                  + item(QStringLiteral("Prijmeni"), 30) + QStringLiteral(" desc")));

    // Printing runs the report over the favourite's own query with its grouping.
    favourite.print(variables, false, 1, favourite.numberOfCopies());
    // The list of calls is static and may hold earlier entries, so only the last one is compared.
    // The x2 is the favourite's number of copies.
    EXPECT_EQ(TRecordingGenerator::calls.last(), QStringLiteral("print Přehled [Stredisko] x2"));
    // Two rows show that the generator ran over the filtered query and not over the whole table.
    EXPECT_EQ(TRecordingGenerator::rowsSeen, 2);
    // The category's own data set is not touched.
    EXPECT_FALSE(category->dataSet().sql().contains(QStringLiteral("Hodiny >=")));
}

TEST_P(FavouritesDb, ListsRenameAndDeleteWithTheirFavourites)
{
    // The objects are temporary and gone after the statement. What the test works with later are
    // their rows.
    TFavouriteReport(QStringLiteral("A"), QStringLiteral("Měsíční"), report, {}, false, 1).storeToDatabase();
    TFavouriteReport(QStringLiteral("B"), QStringLiteral("Měsíční"), report, {}, false, 1).storeToDatabase();
    // Empty and taken names are asked again.
    services.inputs = {QString(), QStringLiteral("Měsíční"), QStringLiteral("Roční")};
    // One call goes on asking until a name is usable, so the empty and the taken name give two
    // errors and Roční is returned.
    EXPECT_EQ(lists->createList(), QStringLiteral("Roční"));
    EXPECT_EQ(services.errors.size(), 2);
    EXPECT_EQ(lists->names(), (QStringList{QStringLiteral("Měsíční"), QStringLiteral("Roční")}));

    services.inputs = {QStringLiteral("Týdenní")};
    EXPECT_EQ(lists->renameList(QStringLiteral("Měsíční")), QStringLiteral("Týdenní"));
    // The favourites refer to their list by name, so both rows must follow the rename or they
    // would belong to no list.
    EXPECT_EQ(favourites(QStringLiteral("Týdenní")), 2);
    EXPECT_EQ(favourites(QStringLiteral("Měsíční")), 0);

    services.answerYes = true;
    EXPECT_TRUE(lists->deleteList(QStringLiteral("Týdenní")));
    // The whole table is counted, so favourites left under either the old or the new name would be
    // found.
    EXPECT_EQ(count(QStringLiteral("SYS_RMFR")), 0);
    EXPECT_EQ(lists->names(), QStringList{QStringLiteral("Roční")});
    // Only completed changes are logged: the refused names left no entry, nor did the list
    // inserted in SetUp.
    EXPECT_EQ(services.log,
              (QStringList{QStringLiteral("Vytvořen seznam oblíbených sestav: Roční"),
                           QStringLiteral("Změněn název seznamu oblíbených sestav: Měsíční --> Týdenní"),
                           QStringLiteral("Zrušen seznam oblíbených sestav: Týdenní")}));
}

TEST_P(FavouritesDb, WindowSettingsAreOneRowPerUser)
{
    TGConfigurationContainer settings;
    // With no row stored yet the settings stay empty, and asRead remembers that state for the
    // first store.
    TRowAsRead asRead = ReportManagerSettings::load(settings, 0);
    EXPECT_EQ(settings.currentGetCountOfElements(), 0);
    settings.currentSetString(QStringLiteral("CurrFavouriteList"), QStringLiteral("Měsíční"), true);
    ReportManagerSettings::store(settings, 0, asRead);
    settings.currentSetString(QStringLiteral("SavingDestDir"), QStringLiteral("/tmp"), true);
    // The first store made the row, so asRead must have moved on with it. Otherwise this second
    // store would be refused as a change by another program.
    ReportManagerSettings::store(settings, 0, asRead);
    EXPECT_EQ(count(QStringLiteral("SYS_RMCC")), 1);
    // The row is found by the session's user, so changing the user is enough to see none of these
    // settings.
    session.user = QStringLiteral("DVORAK");
    TGConfigurationContainer other;
    ReportManagerSettings::load(other, 0);
    EXPECT_EQ(other.currentGetCountOfElements(), 0);
    session.user = QStringLiteral("NOVAK");
    TGConfigurationContainer again;
    ReportManagerSettings::load(again, 0);
    EXPECT_EQ(again.currentGetString(QStringLiteral("SavingDestDir")), QStringLiteral("/tmp"));
    // The container is still filled from number 0. Loading number 1, which has no row, must empty
    // it, or one manager would take over the settings of another.
    ReportManagerSettings::load(again, 1);
    EXPECT_EQ(again.currentGetCountOfElements(), 0);
}

REPORTS_DB_TEST_SUITE(FavouritesDb);

} // namespace
