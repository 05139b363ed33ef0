// The copy of an interrupted rebuild, in each state a rebuild can leave it
// (also by another program): the rows the table lacks come back before the
// copy goes, and a copy that cannot be judged stays.

#include "DBCreator.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"

namespace {

const TDateTime kRebuildStamp = EncodeDate(2026, 3, 1);

class RebuildRecovery : public RestructuringTest {
protected:
    void SetUp() override
    {
        RestructuringTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSmallDatabase(kRebuildStamp, 20);
        customers = rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"));
        definition.sdf().currentFindElement(QStringLiteral("DatabaseStructure"))
            ->currentFindElement(QStringLiteral("Zakaznik"))
            ->currentCopyTo(table, true);
        // The keys would hold the details back while the copies are made by hand.
        if (firebird())
            conn->executeDirect(QStringLiteral("ALTER TABLE Objednavka DROP CONSTRAINT FK501_PatriZakaznikovi"));
        else
            conn->executeDirect(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }

    // The copy a rebuild makes: the table's rows in tmp_Zakaznik.
    void copyTable()
    {
        conn->executeDirect(QStringLiteral("create table tmp_Zakaznik (Id integer not null primary key, Jmeno varchar(30) "
                                           "not null, Poznamka %1, Narozen timestamp, Castka float, Foto %2)")
                                .arg(firebird() ? QStringLiteral("blob sub_type 1") : QStringLiteral("text"),
                                     firebird() ? QStringLiteral("blob sub_type 0") : QStringLiteral("blob")));
        conn->execute(QStringLiteral("insert into tmp_Zakaznik select * from Zakaznik"));
    }

    bool recover()
    {
        TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
        return creator.recoverInterruptedRebuild(QStringLiteral("Zakaznik"), table);
    }

    TestDefinition definition = smallDefinition(kRebuildStamp);
    TGConfigurationContainer table;
    QStringList customers;
};

TEST_P(RebuildRecovery, NoCopyNothingToDo)
{
    EXPECT_FALSE(recover());
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), customers);
}

TEST_P(RebuildRecovery, TableDroppedRowsOnlyInTheCopy)
{
    copyTable();
    conn->executeDirect(QStringLiteral("drop view V_Zakaznik"));
    conn->executeDirect(QStringLiteral("drop table Zakaznik"));
    EXPECT_TRUE(recover());
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), customers);
    EXPECT_FALSE(tableExists(QStringLiteral("tmp_Zakaznik")));
}

TEST_P(RebuildRecovery, TableHalfFilledFromTheCopy)
{
    copyTable();
    conn->executeDirect(QStringLiteral("delete from Zakaznik where Id > 7"));
    EXPECT_TRUE(recover());
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), customers);
    EXPECT_FALSE(tableExists(QStringLiteral("tmp_Zakaznik")));
}

TEST_P(RebuildRecovery, CopyHalfMadeFromTheTable)
{
    copyTable();
    conn->executeDirect(QStringLiteral("delete from tmp_Zakaznik where Id > 7"));
    EXPECT_TRUE(recover());
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), customers);
    EXPECT_FALSE(tableExists(QStringLiteral("tmp_Zakaznik")));
}

TEST_P(RebuildRecovery, ACopyThatCannotBeJudgedStays)
{
    // A copy without the table's key column and with more rows than the table:
    // its rows cannot be matched, so both tables stay as they are.
    conn->executeDirect(QStringLiteral("create table tmp_Zakaznik (Cislo integer, Jmeno varchar(30))"));
    for (int i = 0; i < 30; ++i)
        conn->execute(QStringLiteral("insert into tmp_Zakaznik values (?, 'x')"), {i});
    EXPECT_THROW(recover(), EDatabseCreator);
    EXPECT_EQ(count(QStringLiteral("tmp_Zakaznik")), 30);
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), customers);
    // With fewer rows than the table it is a copy that was never finished.
    conn->executeDirect(QStringLiteral("delete from tmp_Zakaznik where Cislo > 3"));
    EXPECT_TRUE(recover());
    EXPECT_FALSE(tableExists(QStringLiteral("tmp_Zakaznik")));
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), customers);
}

INSTANTIATE_TEST_SUITE_P(Db, RebuildRecovery, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
