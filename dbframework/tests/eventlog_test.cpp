/*
 * Writes events to the SYS_LOG table with DB_AddRecordToLog, reads them back with SQL on the same
 * connection and checks what was stored, what was cut and what was left out. The database cases
 * run once on SQLite and once on Firebird; two further tests cover date and password helpers that
 * need no database. The event counter, the clock and the purge threshold are set through calls
 * bound to no connection, so a value set in one case stays in force until something resets it.
 * Events the database refuses are followed into the user's own log file.
 */
#include "DbTestDatabase.h"
#include "DisplayedUserName.h"
#include "EventLog.h"
#include "LogTableWriter.h"
#include "OwnLog.h"
#include "ScopedFullDisk.h"
#include "SystemTableNames.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <thread>

namespace {

// Gives each case an empty SYS_LOG and a counter at a known value, so a case can expect exact
// counter values and row counts.
class EventLogTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the code below would go on to use a connection that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_LOG);
        // The counter is advanced before it is used, so the first event of a case gets 1. Left
        // over from an earlier case, it would break the checks for exact values.
        EventLogDetail::setCounter(0);
    }
    void TearDown() override
    {
        // Zero removes the override and lets each database use its own limit again. The purge case
        // relies on this when it first checks for 50000 or 8000.
        LogTable::setPurgeThreshold(0);
        DbFrameworkTest::TearDown();
    }
    // Adds rows dated at midnight of the given day under the application OTHER, which keeps them
    // apart from the record the purge writes under KVORIX.
    void insertRows(int count, const QDate &day)
    {
        insertLogRows(SystemTableNames::SYS_LOG, count, QDateTime(day, QTime(0, 0)), QStringLiteral("OTHER"));
    }
    // The condition is appended as it stands, so it must bring its own "where"; without one the
    // whole table is counted.
    int count(const QString &where = QString())
    {
        return scalar(QStringLiteral("select count(*) from SYS_LOG ") + where).toInt();
    }
};

TEST_P(EventLogTest, ValuesOfAnEvent)
{
    // The bare event shows what empty texts become: the user turns into the sign ¤, category and
    // comment are null, and the description is blank but not null.
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QString(), QString());
    // Quotes in every text show that they reach the table unchanged and do not end the SQL
    // statement early.
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("O'Neil"), QStringLiteral("it's 'quoted'"),
                      QStringLiteral("Kat'"), QStringLiteral("a ' b"));

    QSqlQuery q(conn->database());
    // The counter runs 1, 2 here, so sorting by it returns the events in the order they were
    // written, even if both share a time stamp.
    ASSERT_TRUE(q.exec(QStringLiteral("select GTimeStampAddValue, UserName, GCategory, GDecription, GComment, "
                                      "GComputerName from SYS_LOG order by GTimeStampAddValue")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("¤"));
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_FALSE(q.value(3).isNull());
    EXPECT_EQ(q.value(3).toString().trimmed(), QString());
    EXPECT_TRUE(q.value(4).isNull());
    EXPECT_EQ(q.value(5).toString(), LogTable::computerName());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Kat'"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("it's 'quoted'"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("a ' b"));
}

TEST_P(EventLogTest, ConnectionStringsLoseTheirPasswords)
{
    // Three spellings of the key are covered, one of them with a quoted value that holds a
    // semicolon. Both the description and the comment have to be filtered.
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"),
                      QStringLiteral("Připojeno: Provider=Firebird;Data Source=h:/d.fdb;User ID=SYSDBA;Password=tajne1"),
                      QStringLiteral("Systém"),
                      QStringLiteral("Parametry databáze:\r\nProvider=SQLite;Pwd=\"tajne;2\";Data Source=/x.db\r\n"
                                     "Jet OLEDB:Database Password=tajne3;Mode=Share"));
    const QString description = scalar(QStringLiteral("select GDecription from SYS_LOG")).toString();
    const QString comment = scalar(QStringLiteral("select GComment from SYS_LOG")).toString();
    // The three values share their beginning, so one search per text is enough to find any of
    // them.
    EXPECT_FALSE(description.contains(QStringLiteral("tajne")));
    EXPECT_TRUE(description.contains(QStringLiteral("User ID=SYSDBA;Password=")));
    EXPECT_FALSE(comment.contains(QStringLiteral("tajne")));
    // This part stands right after the quoted value and must survive, so the removal has to stop
    // at the closing quote.
    EXPECT_TRUE(comment.contains(QStringLiteral("Data Source=/x.db")));
    EXPECT_TRUE(comment.contains(QStringLiteral(";Mode=Share")));
}

TEST_P(EventLogTest, LongLoginNamesStillWriteTheEvent)
{
    // The login name comes from the environment of the whole process, so the old value is kept and
    // put back before the result is checked.
    const QByteArray saved = qgetenv("USER");
    qputenv("USER", QByteArray(40, 'u'));
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("e"));
    // A null array means the variable was not set at all, which is not the same as set to an empty
    // text, so it is removed again.
    if (saved.isNull())
        qunsetenv("USER");
    else
        qputenv("USER", saved);
    // Of the 40 letters the first 25 are kept, the width of the column; the event itself must not
    // be lost because of a long name.
    EXPECT_EQ(scalar(QStringLiteral("select GNetUser from SYS_LOG")).toString().trimmed(), QString(25, u'u'));
}

// Texts wider than their columns are cut to them on every database (one
// database refuses such a row, another keeps it whole), by characters: a pair
// of surrogates at the edge goes whole or not at all.
TEST_P(EventLogTest, TextsAreCutToTheirColumns)
{
    const QString czech = QStringLiteral("Přihlášení uživatele ");
    QString description;
    // The phrase has 21 characters, so six rounds give 126, which are then cut to exactly 119. The
    // emoji becomes character 120, the last that fits, although it takes two UTF-16 units.
    while (description.size() < 119)
        description += czech;
    description = description.left(119) + QStringLiteral("\U0001F600") + QStringLiteral("konec");
    DB_AddRecordToLog(conn.get(), QStringLiteral("APLIKACE_S_DLOUHYM_ID"), QString(30, u'ř'), description,
                      QString(40, u'k'), QString(5000, u'c'));
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("select applicationID, UserName, GCategory, GDecription, GComment from SYS_LOG")));
    ASSERT_TRUE(q.next()) << "the event was lost";
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("APLIKACE_S_DLOU"));
    EXPECT_EQ(q.value(1).toString(), QString(25, u'ř'));
    EXPECT_EQ(q.value(2).toString(), QString(25, u'k'));
    // The result has 120 characters but 121 UTF-16 units. A cut that counted units would split the
    // surrogate pair and leave half of it behind.
    EXPECT_EQ(q.value(3).toString(), description.left(119) + QStringLiteral("\U0001F600"));
    EXPECT_EQ(q.value(4).toString().size(), 5000); // a memo column has no width
}

// Two programs count on their own: a second one that starts while the first
// writes in the same millisecond takes the next free counter value.
TEST_P(EventLogTest, AKeyAnotherProgramTookGivesTheNextCounterValue)
{
    // With the time held still all five rows carry the same time stamp, so only the counter can
    // tell their keys apart.
    const QDateTime fixed(QDate(2026, 3, 2), QTime(10, 0, 0, 123));
    LogTable::setClock([fixed] { return fixed; });
    std::unique_ptr<TConnection> other = newConnection();
    for (int i = 0; i < 3; ++i)
        DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("first"));
    // The first program has used 1, 2 and 3. Starting again from 0, the second one meets those
    // taken keys and must move on to 4 and 5, hence the maximum of 5 below.
    EventLogDetail::setCounter(0); // the other program starts
    for (int i = 0; i < 2; ++i)
        DB_AddRecordToLog(other.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("second"));
    // The fixed clock is dropped before the checks, as it would otherwise stay in force for the
    // cases that follow.
    LogTable::setClock({});
    EXPECT_EQ(count(QStringLiteral("where GDecription = 'second'")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select max(GTimeStampAddValue) from SYS_LOG")).toInt(), 5);
}

// A row raised inside a transaction waits for its end and so outlives a rollback;
// closing a connection rolls back too.
TEST_P(EventLogTest, EventsOutliveTheCallersRollback)
{
    // This table only supplies an ordinary row that the rollback must remove, as proof that the
    // transaction really was undone while the event stayed.
    createSystemTable(SystemTableNames::SYS_DDEF);
    conn->beginTransaction();
    conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('ZRUSENO')"));
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("v transakci"));
    conn->rollback();
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("po ní"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_DDEF")).toInt(), 0);
    EXPECT_EQ(count(), 2);

    // The transaction is left open on purpose: close() undoes it, and the waiting event must still
    // be written by then, since the count runs on the reopened connection.
    conn->beginTransaction();
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("zavřeno"));
    conn->close();
    conn->open();
    EXPECT_EQ(count(QStringLiteral("where GDecription = 'zavřeno'")), 1);

    conn->beginTransaction();
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("potvrzeno"));
    conn->commit();
    // Two events from the first part, one from the close and one from the commit make four.
    EXPECT_EQ(count(), 4);
}

TEST_P(EventLogTest, CounterRunsToTenThousandAndOneThenStartsAtZero)
{
    // The next three events get 10001, 0 and 1: the counter passes ten thousand by one before it
    // wraps.
    EventLogDetail::setCounter(10000);
    for (int i = 0; i < 3; ++i)
        DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("e"));
    // Events of one millisecond share their time stamp, so the order is
    // checked by the time stamps of the three counter values.
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.exec(QStringLiteral("select GTimeStampAddValue, GTimeStamp from SYS_LOG")));
    QMap<int, QDateTime> stamps;
    while (q.next())
        stamps.insert(q.value(0).toInt(), q.value(1).toDateTime());
    // QMap sorts its keys, so the list is 0, 1, 10001 whatever order the rows came in. It is an
    // ASSERT because the lookups below would add empty entries for missing keys.
    ASSERT_EQ(stamps.keys(), (QList<int>{0, 1, 10001}));
    ASSERT_TRUE(stamps[0].isValid());
    EXPECT_LE(stamps[10001], stamps[0]);
    EXPECT_LE(stamps[0], stamps[1]);
}

TEST_P(EventLogTest, AFailedWriteIsSwallowed)
{
    // SQLite creates a missing file but not a missing directory, so this connection cannot be
    // opened.
    TConnection closed(QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("none/x.db"))));
    EXPECT_NO_THROW(DB_AddRecordToLog(&closed, QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("e")));
    EXPECT_NO_THROW(DB_AddRecordToLog(nullptr, QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("e")));
    // The counter advanced all the same.
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("e"));
    // The two failed calls used up 1 and 2, so the only stored row carries 3.
    EXPECT_EQ(scalar(QStringLiteral("select GTimeStampAddValue from SYS_LOG")).toInt(), 3);
}

// An event the database refuses (a full disk, a database out of reach) is
// kept in the user's own log with the reason.
TEST_P(EventLogTest, AnEventTheDatabaseRefusesStaysInTheOwnLog)
{
    QTemporaryDir state;
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    // Moves the own log into a temporary directory, so the case starts with no lines and leaves
    // the user's real log alone.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    // The guard also runs when a failed ASSERT leaves the case early. It is declared after the
    // directory and so runs before the directory is deleted.
    const auto restoreState = qScopeGuard([&] { qputenv("XDG_STATE_HOME", savedState); });
    // Reads the file anew at each call, so every check sees the lines written so far. Empty parts
    // are skipped because the line end after the last entry would count as one more line.
    const auto ownLines = [] {
        QFile f(ownLogFile());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    TConnection closed(QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("none/x.db"))));
    DB_AddRecordToLog(&closed, QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("Smazána osoba"),
                      QStringLiteral("Osoby"), QStringLiteral("Novák"));
    ASSERT_EQ(ownLines().size(), 1);
    // With a comment present, the reason follows it after a slash. The full disk event further
    // down has no comment, so there the reason takes that place alone.
    EXPECT_TRUE(ownLines()[0].contains(
        QStringLiteral(" | KVORIX | U | Smazána osoba | Novák / Záznam do log tabulky databáze nebyl zapsán: ")))
        << ownLines()[0].toStdString();

    if (GetParam() == TestBackend::SQLite) {
        // The next write begins the emptied journal and needs more room than the disk has.
        QSqlQuery(conn->database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        {
            // The inner block limits the full disk to this one write. The count and the last event
            // below need a database that can write again.
            const ScopedFullDisk full(3000);
            DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("Přihlášení"));
        }
        EXPECT_EQ(count(), 0);
        ASSERT_EQ(ownLines().size(), 2);
        EXPECT_TRUE(ownLines()[1].contains(QStringLiteral(" | Přihlášení | Záznam do log tabulky databáze nebyl zapsán: ")))
            << ownLines()[1].toStdString();
    }
    // Events the database takes stay out of the own log.
    DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("Odhlášení"));
    EXPECT_EQ(count(), 1);
    // SQLite has one line from the closed connection and one from the full disk; Firebird skips
    // the disk part and has only the first.
    const qsizetype lines = GetParam() == TestBackend::SQLite ? 2 : 1;
    EXPECT_EQ(ownLines().size(), lines);

    // The implicit user of a database without named users is written as the
    // computer's user, as the windows show him.
    appendToOwnLog(QStringLiteral("KVORIX"), QStringLiteral("¤"), QStringLiteral("Záloha databáze"), QString());
    ASSERT_EQ(ownLines().size(), lines + 1);
    EXPECT_TRUE(ownLines().last().contains(
        QStringLiteral(" | KVORIX | %1 | Záloha databáze").arg(displayedUserName(QStringLiteral("¤")))))
        << ownLines().last().toStdString();
    EXPECT_FALSE(ownLines().last().contains(QStringLiteral("¤")));
}

// Eight threads, each with its own connection, write at once: every event is
// stored, every counter value once, and the counter follows the time stamps.
TEST_P(EventLogTest, EightWritingThreadsLoseNothing)
{
    constexpr int threads = 8, perThread = 60;
    std::vector<std::thread> writers;
    // The thread number is captured by value, because the loop changes it while the threads are
    // already running.
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([this, t] {
            // Qt allows a database connection to be used only in the thread that created it, so
            // each writer opens its own here and not before the start.
            std::unique_ptr<TConnection> own = newConnection();
            for (int i = 0; i < perThread; ++i)
                DB_AddRecordToLog(own.get(), QStringLiteral("KVORIX"), QStringLiteral("T%1").arg(t),
                                  QStringLiteral("event %1").arg(i));
        });
    for (std::thread &w : writers)
        w.join();

    QSqlQuery q(conn->database());
    // The 480 events stay far below the wrap of the counter, so sorting by it gives the order of
    // writing and the time stamps may never step back.
    ASSERT_TRUE(q.exec(QStringLiteral("select GTimeStampAddValue, GTimeStamp from SYS_LOG order by GTimeStampAddValue")));
    int expected = 1;
    QDateTime previous;
    while (q.next()) {
        // Comparing with a running number finds both a gap and a value used twice.
        EXPECT_EQ(q.value(0).toInt(), expected++);
        // Depending on the database, the driver returns the time stamp as text or as a date, and
        // text needs the parser of the connection class.
        const QDateTime stamp = q.value(1).type() == QVariant::String ? TConnection::parseDateTimeText(q.value(1).toString())
                                                                      : q.value(1).toDateTime();
        EXPECT_TRUE(!previous.isValid() || previous <= stamp);
        previous = stamp;
    }
    // The running number began at 1, so one less is the number of rows read: 8 times 60, or 480.
    EXPECT_EQ(expected - 1, threads * perThread);
}

TEST_P(EventLogTest, PurgeAboveTheThresholdOnly)
{
    // The file database of the first start keeps the small limit, the server the large one;
    // the purge is shown across a small one, which a few rows cross.
    EXPECT_EQ(LogTable::purgeThreshold(*conn), firebird() ? 50000 : 8000);
    const int limit = 40;
    LogTable::setPurgeThreshold(limit);
    const QDate today(2026, 5, 31);
    // Twenty rows lie one day before the horizon of 28 February and twenty exactly on it. Together
    // they equal the limit of 40, which must not start a purge yet.
    insertRows(limit / 2, QDate(2026, 2, 27));
    insertRows(limit / 2, QDate(2026, 2, 28));
    DB_DeleteOldLogRecords(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"), today);
    EXPECT_EQ(count(), limit); // not above the limit

    // Row 41 crosses the limit. The rows of 27 February go, while the twenty of 28 February and
    // this one stay, which gives 21.
    insertRows(1, QDate(2026, 3, 1));
    DB_DeleteOldLogRecords(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"), today);
    EXPECT_EQ(count(QStringLiteral("where applicationID = 'OTHER'")), limit / 2 + 1);
    // A single record shows that the purge logs itself and that the earlier call, which deleted
    // nothing, wrote none.
    EXPECT_EQ(count(QStringLiteral("where applicationID = 'KVORIX'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select GCategory from SYS_LOG where applicationID = 'KVORIX'")).toString(),
              QStringLiteral("Systém"));
    EXPECT_TRUE(scalar(QStringLiteral("select GDecription from SYS_LOG where applicationID = 'KVORIX'"))
                    .toString()
                    .startsWith(QStringLiteral("Proběhlo čištění log tabulky. Byly vymazány záznamy s datem starším než: ")));
}

// Runs each TEST_P of the fixture once per database; GetParam() tells a case which one it is on.
INSTANTIATE_TEST_SUITE_P(Backends, EventLogTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

TEST(LogPurge, HorizonMovesBackByCalendarMonths)
{
    // Three months before 31 May would be 31 February, so the last day of that month is taken: the
    // 28th, or the 29th in the leap year 2024 below.
    EXPECT_EQ(LogTable::purgeHorizon(QDate(2026, 5, 31), 3), QDate(2026, 2, 28));
    EXPECT_EQ(LogTable::purgeHorizon(QDate(2024, 5, 31), 3), QDate(2024, 2, 29));
    EXPECT_EQ(LogTable::purgeHorizon(QDate(2026, 8, 31), 6), QDate(2026, 2, 28));
    EXPECT_EQ(LogTable::purgeHorizon(QDate(2026, 1, 15), 3), QDate(2025, 10, 15));
}

TEST(LogPasswords, OnlyPasswordValuesGo)
{
    // Pairs of input and expected text. A value ends at a semicolon or a line end, quotes go
    // together with what they enclose, and blanks around a quoted value stay, which leaves two of
    // them in the third result.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Provider=SQLite;Data Source=/a.db", "Provider=SQLite;Data Source=/a.db"},
        {"Provider=Firebird;Password=x;User ID=u", "Provider=Firebird;Password=;User ID=u"},
        {"pwd = 'a;b' ;Data Source=d", "pwd =  ;Data Source=d"},
        {"Jet OLEDB:Database Password=abc", "Jet OLEDB:Database Password="},
        {"line\r\nPassword=abc\r\nnext", "line\r\nPassword=\r\nnext"},
        {"Heslo nezměněno", "Heslo nezměněno"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogTable::withoutPasswords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
