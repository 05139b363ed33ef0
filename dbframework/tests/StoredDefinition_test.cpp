// The definitions kept in SYS_DDEF: each application's row, the merge of the
// definitions of every application of the database, and the tables of old
// databases brought forward before the others.

#include "ContainerBlob.h"
#include "DBCreator.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"
#include "TDataSet.h"

namespace {

// Exercises how several applications share one database through their rows in SYS_DDEF, each with
// its own definition and stamp. The fixture stores a small database for KVORIX under this stamp,
// and otherApplication adds rows for further applications; the tests then load, merge or
// restructure and look at the result. Stamps decide which definition wins, so the tests choose
// dates on either side of 1 January 2011: 2010 is older than the own definition, 2012 newer.
const TDateTime kStoredStamp = EncodeDate(2011, 1, 1);

class StoredDefinition : public RestructuringTest {
protected:
    // Prepares the database that every test here starts from.
    void SetUp() override
    {
        RestructuringTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be asked about before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSmallDatabase(kStoredStamp);
    }

    // Another application's row with one table of the given title.
    void otherApplication(const QString &id, TDateTime stamp, const QString &table, const QString &title)
    {
        // Builds the least a table definition needs here: a number, a title and one required
        // primary key column.
        TGConfigurationContainer structure;
        TGConfigurationContainer *t = structure.setContext(table, true);
        t->currentSetInteger(QStringLiteral("Number"), 900, true);
        t->currentSetString(QStringLiteral("Title"), title, true);
        TGConfigurationContainer *f = t->setUnSortedContext(QStringLiteral("Fields\\Kod"), true);
        f->currentSetString(QStringLiteral("Type"), QStringLiteral("INTEGER"), true);
        f->currentSetBoolean(QStringLiteral("Primary"), true, true);
        f->currentSetBoolean(QStringLiteral("Required"), true, true);
        // setContext above moved the current position into the table; the empty path brings it
        // back to the top before the container is handed on.
        structure.setContext(QString(), false);
        TDatabaseCreator creator(conn.get(), id);
        // Only the definition is stored, under the creator's application. No table is created in
        // the database, so a test that needs rows must create it itself.
        creator.storeDBStructureAndRefIntegrityToDatabase(&structure, nullptr, stamp);
    }

    // A missing table and a table without a title both give an empty text, so the comparison fails
    // plainly instead of going through a null pointer.
    QString mergedTitle(const TGConfigurationContainer &merged, const QString &table)
    {
        const TGConfigurationContainer *t = merged.currentFindElement(table);
        return t ? t->currentGetStringDefault(QStringLiteral("Title"), QString()) : QString();
    }
};

TEST_P(StoredDefinition, StructureAndObjectsAreStoredApart)
{
    TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
    TGConfigurationContainer structure, objects;
    // One call fills both containers and returns the stamp they were stored under.
    EXPECT_DOUBLE_EQ(creator.loadDBStructureAndRefIntegrityFromDatabase(&structure, &objects), kStoredStamp);
    EXPECT_TRUE(structure.currentFindElement(QStringLiteral("Zakaznik")));
    EXPECT_TRUE(objects.currentFindElement(QStringLiteral("V_Zakaznik")));
    // The structure alone leaves the objects as they were; both move the stamp.
    TGConfigurationContainer smaller;
    smaller.setContext(QStringLiteral("Jina"), true)->currentSetInteger(QStringLiteral("Number"), 1, true);
    smaller.setContext(QString(), false);
    creator.storeDBStructureAndRefIntegrityToDatabase(&smaller, nullptr, kStoredStamp + 2);
    // The containers still hold the first load. That Zakaznik is gone from structure therefore
    // also shows that loading replaces the old content and does not add to it.
    EXPECT_DOUBLE_EQ(creator.loadDBStructureAndRefIntegrityFromDatabase(&structure, &objects), kStoredStamp + 2);
    EXPECT_FALSE(structure.currentFindElement(QStringLiteral("Zakaznik")));
    EXPECT_TRUE(objects.currentFindElement(QStringLiteral("V_Zakaznik")));
    // Either container may be null; with both null the call serves just to read the stamp.
    EXPECT_DOUBLE_EQ(creator.loadDBStructureAndRefIntegrityFromDatabase(nullptr, nullptr), kStoredStamp + 2);
    // Without the application's row nothing can be loaded; the reports stamp reads 0.
    TDatabaseCreator stranger(conn.get(), QStringLiteral("JINA"));
    EXPECT_THROW(stranger.loadDBStructureAndRefIntegrityFromDatabase(nullptr, nullptr), EDatabseCreator);
    EXPECT_DOUBLE_EQ(stranger.getReportsTimestampFromDatabase(), 0);
    // JINA has no row yet, so setting the reports stamp has to create one. The count below finds
    // exactly one, with its structure still null, which keeps it distinct from an application that
    // stored a definition.
    stranger.setReportsTimestampFromDatabase(kStoredStamp);
    EXPECT_DOUBLE_EQ(stranger.getReportsTimestampFromDatabase(), kStoredStamp);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_DDEF where applicationID = 'JINA' and "
                                     "DatabaseStructureCCF is null"))
                  .toInt(),
              1);
}

TEST_P(StoredDefinition, MergeTakesEachTableFromTheLatestApplication)
{
    // Three definitions of Spolecna compete: A of March 2010, the own one of January 2011 and B of
    // May 2012. They are merged from the oldest to the newest, so the title passes from A through
    // vlastní to B.
    otherApplication(QStringLiteral("APLIKACEA"), EncodeDate(2010, 3, 1), QStringLiteral("Spolecna"), QStringLiteral("A"));
    otherApplication(QStringLiteral("APLIKACEB"), EncodeDate(2012, 5, 1), QStringLiteral("Spolecna"), QStringLiteral("B"));
    TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
    TGConfigurationContainer own;
    TGConfigurationContainer *t = own.setContext(QStringLiteral("Spolecna"), true);
    t->currentSetString(QStringLiteral("Title"), QStringLiteral("vlastní"), true);
    // No other application defines this table, so it must come through the merge whatever the
    // stamps are.
    own.setContext(QStringLiteral("Vlastni"), true);
    own.setContext(QString(), false);
    QStringList log;
    // The own definition and its stamp are passed in. KVORIX also has a stored row, yet the log
    // must list it just once.
    const auto merged = creator.addDBStructuresFromOtherApplications(log, own, kStoredStamp);
    EXPECT_EQ(mergedTitle(*merged, QStringLiteral("Spolecna")), QStringLiteral("B"));
    EXPECT_TRUE(merged->currentFindElement(QStringLiteral("Vlastni")));
    // Heading, rule, three applications and the closing rule make six lines. The size is asserted
    // first because the checks below index into the list.
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], QStringLiteral("Seznam aplikací v pořadí sloučení:"));
    EXPECT_EQ(log[1], QString(74, u'-'));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("APLIKACEA   ->   č.r.: ")));
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("KVORIX   ->   č.r.: ")));
    EXPECT_TRUE(log[3].endsWith(QStringLiteral(" (akt. aplikace)")));
    EXPECT_TRUE(log[4].startsWith(QStringLiteral("APLIKACEB   ->   č.r.: ")));
    EXPECT_EQ(log[5], QStringLiteral("\r") + QString(74, u'-') + QStringLiteral("\r"));

    // An application whose stamp equals the own keeps its table in the merge.
    QStringList again;
    // The own stamp now equals that of APLIKACEA; B is later than both and still supplies the
    // title.
    const auto tie = creator.addDBStructuresFromOtherApplications(again, own, EncodeDate(2010, 3, 1));
    EXPECT_EQ(mergedTitle(*tie, QStringLiteral("Spolecna")), QStringLiteral("B"));
    // With a stamp of 2009 the own definition is the oldest of the three, and the newest one again
    // decides.
    const auto early = creator.addDBStructuresFromOtherApplications(again, own, EncodeDate(2009, 1, 1));
    EXPECT_TRUE(again.join(u'\n').contains(QStringLiteral("KVORIX   ->   č.r.: ")));
    EXPECT_EQ(mergedTitle(*early, QStringLiteral("Spolecna")), QStringLiteral("B"));
}

TEST_P(StoredDefinition, AnotherApplicationsTablesAndRowsStay)
{
    // The table of another application of the database, with rows.
    otherApplication(QStringLiteral("JINA"), EncodeDate(2010, 3, 1), QStringLiteral("Cizi"), QStringLiteral("cizí"));
    // The constraint's name carries the table's number, 900, as otherApplication stored it.
    conn->executeDirect(QStringLiteral("create table Cizi (Kod integer not null, constraint PK900_Cizi primary key (Kod))"));
    conn->execute(QStringLiteral("insert into Cizi (Kod) values (7)"));
    TestDefinition v2 = smallDefinitionV2(kStoredStamp + 1);
    const TRestructuringResult result = restructure(v2, QStringLiteral("v2.sdf"), 2, false);
    // A full restructuring rebuilds it with the rest and keeps its rows.
    EXPECT_FALSE(result.changedTables.contains(QStringLiteral("Cizi")));
    EXPECT_EQ(rows(QStringLiteral("Cizi"), QStringLiteral("Kod")), QStringList{"7"});
    // The log names JINA because its stored definition was merged in, which is how the
    // restructuring knows of a table that v2 lacks.
    EXPECT_TRUE(result.log.join(u'\n').contains(QStringLiteral("JINA   ->   č.r.: ")));
    auto s = structure(path(QStringLiteral("v2.sdf")));
    // The rows of KVORIX and JINA now stand side by side in SYS_DDEF.
    EXPECT_FALSE(s->isOnlyApplicationInDatabase());
}

TEST_P(StoredDefinition, ReportTablesOfOldDatabasesComeFirst)
{
    // A database stored on 22 January 2007 whose list reports nobody changed.
    conn->execute(QStringLiteral("insert into SYS_RPT (applicationID, UserName, BrowserClassName, ReportName, GSystem) "
                                 "values ('KVORIX', '¤', 'TB', 'R', 0)"));
    // This row is marked as modified, in contrast to the report above, and must keep its GSystem
    // of 0.
    conn->execute(QStringLiteral("insert into SYS_RMRC (applicationID, ManagerNumber, CategoryName, OwnerName, GSystem, "
                                 "GModified) values ('KVORIX', 1, 'K', '¤', 0, 1)"));
    // The stamp is written straight into the row, since the fixture stored the database under a
    // date in 2011.
    conn->execute(QStringLiteral("update SYS_DDEF set VersionTimeStamp = ? where applicationID = 'KVORIX'"),
                  {QDateTime(QDate(2007, 1, 22), QTime(0, 0))});
    TestDefinition v2 = smallDefinition(kStoredStamp + 1);
    restructure(v2, QStringLiteral("v2.sdf"), 0, true);
    // Only the report changes from 0 to 1; the category row checked next stays as inserted.
    EXPECT_EQ(rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName"), {"GSystem"}), QStringList{"1"});
    EXPECT_EQ(rows(QStringLiteral("SYS_RMRC"), QStringLiteral("CategoryName"), {"GSystem"}), QStringList{"0"});
    // From 23 January 2007 on nothing is marked.
    conn->execute(QStringLiteral("update SYS_RPT set GSystem = 0"));
    // The first run marked the report and moved the database on to v2, so both the mark and the
    // stamp are set back. One day later than before is the first day on which the mark must stay
    // 0.
    conn->execute(QStringLiteral("update SYS_DDEF set VersionTimeStamp = ? where applicationID = 'KVORIX'"),
                  {QDateTime(QDate(2007, 1, 23), QTime(0, 0))});
    restructure(v2, QStringLiteral("v2.sdf"), 0, true);
    EXPECT_EQ(rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName"), {"GSystem"}), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(Db, StoredDefinition, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
