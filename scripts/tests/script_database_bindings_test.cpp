// The database routines of scripts on a real database: commands, counts,
// serial numbers, SQL literals, public variables and the event log.
#include "ScriptDbFixture.h"
#include "ScriptsTestUtil.h"

#include <QElapsedTimer>
#include <atomic>
#include <future>
#include <limits>
#include <thread>

namespace {

// The fixture gives each test the empty table Karty and runs script sources in an engine that
// knows the test's connection under the name connection. The lines a script writes come back as
// one text joined by |, and the tables are then read directly to check what the script left
// behind.
class DatabaseBindingsTest : public ScriptDbTest {
protected:
    void SetUp() override
    {
        ScriptDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so control comes
        // back here. Without the check the CREATE TABLE would run although the base had not
        // finished its work.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(u"CREATE TABLE Karty (Poradi INTEGER NOT NULL PRIMARY KEY, Skupina INTEGER)"_qs);
    }
    QString run(const QString &source)
    {
        // The callback prepares the engine before the source runs. It hands over a plain pointer,
        // so conn stays with the fixture.
        return scriptstest::run(source, [this](TScriptEngine &e) { e.addObject(u"connection"_qs, conn.get()); });
    }
};

TEST_P(DatabaseBindingsTest, CommandsReportFailuresInTheirResult)
{
    // The variable e starts with a text of its own, to show that a successful command leaves it as
    // it was. The second command names a missing table: it returns False and fills e instead of
    // raising. Only e <> '' is checked, as the wording comes from the database.
    EXPECT_EQ(run(u"var e: String; begin e := 'beze změny'; "
                  "WriteLn(BoolToStr(executeSQLCommand(connection, 'INSERT INTO Karty (Poradi, Skupina) VALUES (5, 1)', e), True) + ' ' + e); "
                  "WriteLn(BoolToStr(executeSQLCommand(connection, 'INSERT INTO Neni (X) VALUES (1)', e), True)); "
                  "WriteLn(BoolToStr(e <> '', True)); end."_qs),
              u"True beze změny|False|True"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Karty"_qs).toInt(), 1);
}

TEST_P(DatabaseBindingsTest, CountsAndSerialNumbers)
{
    // The table is still empty here, and numbering starts at 1.
    EXPECT_EQ(run(u"begin WriteLn(IntToStr(getNextRecordSerialNumber(connection, 'Karty', 'Poradi'))); end."_qs), u"1"_qs);
    conn->execute(u"INSERT INTO Karty (Poradi, Skupina) VALUES (7, 1)"_qs);
    conn->execute(u"INSERT INTO Karty (Poradi, Skupina) VALUES (3, 2)"_qs);
    // The next number is the highest plus one, not the count plus one: with 7 and 3 stored the
    // whole table gives 8, and the condition Skupina = 2 sees only 3 and gives 4. The count for
    // Skupina = 1 is 1, and a query that cannot run counts as -1 instead of raising.
    EXPECT_EQ(run(u"var q: TADOQuery; begin "
                  "WriteLn(IntToStr(getNextRecordSerialNumber(connection, 'Karty', 'Poradi'))); "
                  "WriteLn(IntToStr(getNextRecordSerialNumber(connection, 'Karty', 'Poradi', 'WHERE Skupina = 2'))); "
                  "q := TADOQuery.Create(nil); q.Connection := connection; q.SQL.Text := 'SELECT * FROM Karty WHERE Skupina = 1'; "
                  "WriteLn(IntToStr(getRecordCountFromQuery(q))); q.SQL.Text := 'SELECT * FROM Neni'; "
                  "WriteLn(IntToStr(getRecordCountFromQuery(q))); q.Free; end."_qs),
              u"8|4|1|-1"_qs);
}

TEST_P(DatabaseBindingsTest, LiteralsOfThePlatform)
{
    // An empty text becomes NULL unless the third argument is False, a quote inside a text is
    // doubled, and a number stays bare. The date 0 is Delphi's day zero, 1899-12-30, and is
    // written as a real date, not as NULL.
    EXPECT_EQ(run(u"begin WriteLn(DB_VariantToSQLConst(nil, '')); WriteLn(DB_VariantToSQLConst(nil, '', False)); "
                  "WriteLn(DB_VariantToSQLConst(nil, 'O''Brien')); WriteLn(DB_VariantToSQLConst(nil, 12)); "
                  "WriteLn(DB_DateTimeToSQLConst(connection, EncodeDate(2024, 3, 1) + EncodeTime(10, 20, 30, 0))); "
                  "WriteLn(DB_DateTimeToSQLConst(connection, 0)); end."_qs),
              u"NULL|''|'O''Brien'|12|'2024-03-01 10:20:30.000'|'1899-12-30 00:00:00.000'"_qs);
    EXPECT_EQ(run(u"begin WriteLn(SQL_StrConcatOperator(connection)); end."_qs), u"||"_qs);
}

TEST_P(DatabaseBindingsTest, PublicVariablesAndTheLog)
{
    // An unset variable gives the caller's default. Setting 10 against the default 0 is read back
    // as 10; setting 0 against the default 0 leaves nothing to read, so the next call returns its
    // own default, pryč. A nil connection gives the default too.
    EXPECT_EQ(run(u"begin WriteLn(GetPublicVarValueDefault(connection, 'KVORIX', 'Neni', 'výchozí')); "
                  "SetPublicVarValueDefault(connection, 'KVORIX', 'Mez', '10', '0', 'mez'); "
                  "WriteLn(GetPublicVarValueDefault(connection, 'KVORIX', 'Mez', '0')); "
                  "SetPublicVarValueDefault(connection, 'KVORIX', 'Mez', '0', '0'); "
                  "WriteLn(GetPublicVarValueDefault(connection, 'KVORIX', 'Mez', 'pryč')); "
                  "WriteLn(GetPublicVarValueDefault(nil, 'KVORIX', 'Mez', 'bez spojení')); "
                  "DB_AddRecordToLog(connection, 'KVORIX', 'novak', 'ze skriptu'); end."_qs),
              u"výchozí|10|pryč|bez spojení"_qs);
    // The script named no category for its log entry, so the row is found by a NULL GCategory.
    EXPECT_EQ(scalar(u"SELECT GDecription FROM SYS_LOG WHERE GCategory IS NULL"_qs).toString(), u"ze skriptu"_qs);
}

// A script's own statement that never ends (a recursive WITH, a cross join
// of the system tables) is stopped by the Storno within a second, whichever
// way the script runs it, a finally part's too; the connection serves on.
TEST_P(DatabaseBindingsTest, TheScriptsOwnEndlessStatementEndsAtStorno)
{
    // Both texts carry their own Pascal quotes, as they are pasted into a script's source. The
    // count needs all rows before it can return its first, so Open blocks inside the database.
    const QString endless =
        firebird() ? u"'select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d'"_qs
                   : u"'with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n'"_qs;
    // On Firebird a select works only as its rows are read: a command never ends so.
    const QString command = firebird()
                                ? u"'execute block as declare i integer = 0; begin while (1 = 1) do i = i + 1; end'"_qs
                                : endless;
    const QString query = u"q := TADOQuery.Create(nil); q.Connection := connection; q.SQL.Text := "_qs + endless + u"; "_qs;
    // Each body calls Started just before the blocking part, so the stop arrives while the script
    // is busy. In the last case the stop ends the loop first and the endless Open begins only
    // afterwards, in the finally part; it has to end as well.
    struct Case {
        const char *what;
        QString body;
    } cases[] = {
        {"a query's Open", query + u"Started; q.Open;"_qs},
        {"the connection's Execute", u"Started; connection.Execute("_qs + command + u");"_qs},
        {"a command of the program's routines", u"Started; executeSQLCommand(connection, "_qs + command + u", e);"_qs},
        {"a statement in a finally part", query + u"try Started; while True do ; finally q.Open; end;"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A promise can be set only once, so each case needs a new one.
        std::promise<void> started;
        // The value -1 means that no stop was requested. It is atomic because the stopper thread
        // writes it.
        std::atomic<qint64> stoppedAt{-1};
        QElapsedTimer clock;
        clock.start();
        TScriptEngine *running = nullptr;
        // The run blocks the test's own thread until the script ends, so the stop has to come from
        // another one.
        std::thread stopper([&] {
            // The time limit lets the thread end, and the join below return, when a script fails
            // before it reaches Started. Waiting on the promise also makes the pointer in running
            // visible to this thread.
            if (started.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready)
                return;
            // The pause gives the script time to get from Started into its statement.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            stoppedAt = clock.elapsed();
            running->requestStop();
        });
        // A statement that came to its end by itself would let the script write finished, and the
        // result would differ from the stop's error.
        const QString result = scriptstest::run(
            u"var q: TADOQuery; e: String; begin "_qs + c.body + u" WriteLn('finished'); end."_qs,
            [&](TScriptEngine &engine) {
                running = &engine;
                // With the limit out of reach, the endless loop can end only by the stop and not
                // by its count of steps.
                engine.setStepLimit(std::numeric_limits<qint64>::max());
                engine.addObject(u"connection"_qs, conn.get());
                engine.unit().addFunction(u"procedure Started"_qs, [&](TScriptCall &) {
                    started.set_value();
                    return TScriptValue();
                });
            });
        const qint64 ended = clock.elapsed();
        // The join comes before the checks: ASSERT_GE may leave the function, and destroying a
        // thread not yet joined ends the whole program.
        stopper.join();
        EXPECT_EQ(result, u"error: Script stopped"_qs);
        ASSERT_GE(stoppedAt.load(), 0);
        // Within a second; the check allows for a machine three times as busy.
        EXPECT_LT(ended - stoppedAt, 3000);
        // The same connection answers a new query after the stop. No case inserts a row, so the
        // count is 0.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Karty"_qs).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseBindingsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
