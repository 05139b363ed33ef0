/*
 * Checks the log of SQL commands kept in SYS_DB_LOG: how the table name is taken from a statement,
 * what a written row holds, and how rows fare under rollback, parallel writers and purging. The
 * statement test needs no database; the others use a fixture that runs on SQLite and Firebird.
 * That fixture also creates SYS_LOG, because the purge reports there and one test compares the
 * counters of both logs. Rows are written through the DBLog functions and read back with plain
 * SQL, mostly on the same connection.
 */
#include "DBLog.h"
#include "DBPlatform.h"
#include "DbTestDatabase.h"
#include "EventLog.h"
#include "LogTableWriter.h"
#include "SystemTableNames.h"

#include <QSqlQuery>
#include <thread>

namespace {

TEST(DBLogStatements, TableOfAStatement)
{
    // INTO and FROM may be missing, comments are skipped, a FROM inside brackets does not count,
    // and an alias or a closing semicolon is cut off. A schema prefix stays, as in dbo.Osoba. A
    // statement that names no table, such as exec p, gives an empty string.
    struct Case {
        const char *sql, *table;
    } cases[] = {
        {"insert into Osoba(Jmeno) values ('a')", "Osoba"},
        {"INSERT Osoba (Jmeno) values ('a')", "Osoba"},
        {"   delete from Osoba where Kod = 5", "Osoba"},
        {"DELETE Osoba WHERE Kod = 5", "Osoba"},
        {"delete from Osoba;", "Osoba"},
        {"-- from Karta\ndelete /* x */ from dbo.Osoba", "dbo.Osoba"},
        {"update Osoba\nset Jmeno = 'b'", "Osoba"},
        {"update Osoba set Jmeno = 'b'", "Osoba"},
        {"select (select max(ID) from Karta) from Osoba o", "Osoba"},
        {"select a\nfrom\tTerminal t where 1 = 1", "Terminal"},
        {"exec p", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DBLog_statementTableName(QString::fromLatin1(c.sql), dbpSQLServer), QString::fromLatin1(c.table)) << c.sql;
}

class DBLogTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base set-up only leaves that method, so it has to be
        // asked for here before a connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DB_LOG);
        createSystemTable(SystemTableNames::SYS_LOG);
    }
    void TearDown() override
    {
        // The threshold is shared by the whole process; the low one set by the purge test must not
        // reach the tests after it.
        LogTable::setPurgeThreshold(0);
        DbFrameworkTest::TearDown();
    }
    struct Row {
        QString table, type, source, comment;
        // Kept apart because toString gives an empty string for NULL as well, and a command
        // without a table must store NULL.
        bool tableNull;
    };
    QList<Row> rows()
    {
        QSqlQuery q(conn->database());
        // Rows may share a time stamp; the added counter then keeps them in the order they were
        // written, on which the indexed checks rely.
        EXPECT_TRUE(q.exec(QStringLiteral("select GTableName, GEventType, GSrcDescription, GComment from SYS_DB_LOG "
                                          "order by GTimeStamp, GTimeStampAddValue")));
        QList<Row> out;
        while (q.next())
            out << Row{q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toString(),
                       q.value(3).toString(), q.value(0).isNull()};
        return out;
    }
};

TEST_P(DBLogTest, CommandsAndErrors)
{
    DBLog_SQLCommand(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"),
                     QStringLiteral("  delete from Osoba where RC = 'O''Neil'"), QStringLiteral("Osoby <TBRF_Osoba>"));
    DBLog_SQLCommand(conn.get(), QStringLiteral("KVORIX"), QString(), QStringLiteral("exec p"), QString());
    // An error row still takes its table from the statement. Its comment joins the message and the
    // statement with two carriage returns.
    DBLog_SQLError(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("update Karta set Kod = 1"),
                   QStringLiteral("porušen klíč"), QStringLiteral("src"));
    DBLog_SQLCommand(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("Select 1 from Terminal"),
                     QStringLiteral("s"));

    const QList<Row> r = rows();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].type, QStringLiteral("DELETE"));
    EXPECT_EQ(r[0].table, QStringLiteral("Osoba"));
    EXPECT_EQ(r[0].source, QStringLiteral("Osoby <TBRF_Osoba>"));
    EXPECT_EQ(r[0].comment, QStringLiteral("  delete from Osoba where RC = 'O''Neil'"));
    EXPECT_EQ(r[1].type, QStringLiteral("EXECUTE"));
    EXPECT_TRUE(r[1].tableNull);
    EXPECT_EQ(r[2].type, QStringLiteral("ERROR"));
    EXPECT_EQ(r[2].table, QStringLiteral("Karta"));
    EXPECT_EQ(r[2].comment, QStringLiteral("porušen klíč\r\rupdate Karta set Kod = 1"));
    EXPECT_EQ(r[3].type, QStringLiteral("SELECT"));
    // This command was logged with an empty user name, for which the log puts the sign ¤.
    EXPECT_EQ(scalar(QStringLiteral("select UserName from SYS_DB_LOG where GEventType = 'EXECUTE'")).toString(),
              QStringLiteral("¤"));
}

TEST_P(DBLogTest, TextsAreCutToTheirColumns)
{
    // Of 30 letters 25 are kept for the table and the type, of 130 for the source 120. The letter
    // š takes two bytes in UTF-8, so the limit counts characters. Uncut, Firebird would refuse the
    // row.
    DBLog_AddRecord(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QString(30, u'T'), QString(30, u'E'),
                    QString(130, u'š'), QStringLiteral("c"));
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("select GTableName, GEventType, GSrcDescription from SYS_DB_LOG")));
    ASSERT_TRUE(q.next()) << "the change was lost";
    EXPECT_EQ(q.value(0).toString(), QString(25, u'T'));
    EXPECT_EQ(q.value(1).toString(), QString(25, u'E'));
    EXPECT_EQ(q.value(2).toString(), QString(120, u'š'));
}

// The error row of a failed command inside a transaction outlives its rollback.
TEST_P(DBLogTest, RowsOutliveTheCallersRollback)
{
    conn->beginTransaction();
    DBLog_SQLCommand(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("delete from Osoba"),
                     QString());
    DBLog_SQLError(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("delete from Osoba"),
                   QStringLiteral("chyba"), QString());
    // Not yet written: a second connection sees nothing and is not kept waiting.
    std::unique_ptr<TConnection> other = newConnection();
    QSqlQuery seen(other->database());
    ASSERT_TRUE(seen.exec(QStringLiteral("select count(*) from SYS_DB_LOG")) && seen.next());
    EXPECT_EQ(seen.value(0).toInt(), 0);
    // Ends the read, as an open one on the second connection could hold a SQLite lock against the
    // rows written after the rollback.
    seen.finish();
    conn->rollback();
    const QList<Row> r = rows();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].type, QStringLiteral("DELETE"));
    EXPECT_EQ(r[1].type, QStringLiteral("ERROR"));
}

TEST_P(DBLogTest, ItsCounterIsItsOwn)
{
    // With the event log's counter at 500 its next row must get 501. Were the counter shared, the
    // SQL log row written first would take 501 and leave 502.
    EventLogDetail::setCounter(500);
    DBLog_AddRecord(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("Osoba"),
                    QStringLiteral("INSERT"), QString(), QString());
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("e"));
    EXPECT_EQ(scalar(QStringLiteral("select GTimeStampAddValue from SYS_LOG")).toInt(), 501);
    EXPECT_NE(scalar(QStringLiteral("select GTimeStampAddValue from SYS_DB_LOG")).toInt(), 501);
}

TEST_P(DBLogTest, EightWritingThreadsLoseNothing)
{
    const int before = scalar(QStringLiteral("select count(*) from SYS_DB_LOG")).toInt();
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([this, t] {
            // A Qt database connection may be used only in the thread that created it, so each
            // writer opens its own.
            std::unique_ptr<TConnection> own = newConnection();
            for (int i = 0; i < 40; ++i)
                DBLog_SQLCommand(own.get(), QStringLiteral("KVORIX"), QStringLiteral("T%1").arg(t),
                                 QStringLiteral("update Osoba set Jmeno = 'x%1'").arg(i), QString());
        });
    for (std::thread &w : writers)
        w.join();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_DB_LOG")).toInt() - before, 320);
    // Eight threads with 40 commands each make 320 rows. As many distinct counter values mean that
    // no two threads were given the same one.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct GTimeStampAddValue) from SYS_DB_LOG")).toInt(), before + 320);
}

TEST_P(DBLogTest, PurgeKeepsSixMonthsAndReportsInTheEventLog)
{
    // Crossing the threshold is what starts the purge: a small one takes a few rows.
    const int threshold = 20;
    LogTable::setPurgeThreshold(threshold);
    // Twenty old rows and one newer make 21, just over the threshold. Six months before 31 August
    // 2026 is the end of February, so the rows of December go and the one of 1 March stays.
    insertLogRows(SystemTableNames::SYS_DB_LOG, threshold, QDateTime(QDate(2025, 12, 1), QTime(0, 0)),
                  QStringLiteral("KVORIX"));
    insertLogRows(SystemTableNames::SYS_DB_LOG, 1, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QStringLiteral("KVORIX"));
    DBLog_DeleteOldRecords(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"), QDate(2026, 8, 31));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_DB_LOG")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("select GDecription from SYS_LOG"))
                    .toString()
                    .startsWith(QStringLiteral("Proběhlo čištění db log tabulky. Byly vymazány záznamy s datem starším "
                                               "než: ")));
}

INSTANTIATE_TEST_SUITE_P(Backends, DBLogTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
