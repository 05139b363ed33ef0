// The SQL terminal's runner and named commands, on SQLite and Firebird.
#include "DbTestDatabase.h"
#include "FieldValueFiles.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TSQLCommands.h"
#include "TSQLTerminalRunner.h"

#include <QFile>

namespace {

// Drives the terminal's runner against a real database and checks what it leaves behind. The
// fixture starts with a table Pokus holding one row and an empty change log; a test sends a text
// through prepare or run, then compares the result, the rows left in Pokus and the order of event
// types in SYS_DB_LOG. The database tests share one connection per test, so expected counts and
// log offsets build on the steps before them. They are parameterised over SQLite and Firebird and
// branch or skip where the two differ. The closing test for named commands needs only a settings
// container.
class SQLTerminalRunnerTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A return or skip inside the base SetUp does not stop this one, so the state is asked for
        // before the connection is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The runner writes its log rows over this same connection, so the log table has to exist
        // before the first run.
        createSystemTable(SystemTableNames::SYS_DB_LOG);
        // The blob column is declared in each database's own words; only the field value test uses
        // it, and it stays NULL until then.
        conn->execute(QStringLiteral("create table Pokus (Kod integer not null primary key, Nazev varchar(40), Data %1)")
                          .arg(firebird() ? QStringLiteral("blob sub_type 0") : QStringLiteral("blob")));
        // This row is the baseline of the tests: an undone text brings the count back to 1, and
        // inserting Kod 1 again is the standard way to fail while running.
        conn->execute(QStringLiteral("insert into Pokus (Kod, Nazev) values (1, 'jedna')"));
        // The runner keeps a reference to the connection, not a copy, so it can only be made once
        // the base class has opened it.
        runner = std::make_unique<TSQLTerminalRunner>(*conn, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"),
                                                      QStringLiteral("SQL Terminal <TSQLTerminalNMForm>"));
    }
    // The change log's event types, oldest first.
    QStringList logged()
    {
        QStringList types;
        TDataSet q(conn.get());
        // GTimeStampAddValue settles the order of rows that share a timestamp; without it START
        // and the row after it could come back swapped.
        q.setSQL(QStringLiteral("select GEventType from SYS_DB_LOG order by GTimeStamp, GTimeStampAddValue"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            types << q.field(0)->asString().trimmed();
        return types;
    }
    int count(const QString &table)
    {
        return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }

    std::unique_ptr<TSQLTerminalRunner> runner;
};

// Statements are only prepared here, not run, so the update and delete texts leave Pokus alone.
// The table must exist all the same, because preparing resolves its name.
TEST_P(SQLTerminalRunnerTest, ThePreparedStatementDecidesWhetherRowsComeBack)
{
    struct Case {
        const char *sql;
        bool rows;
        bool sqliteOnly;
    };
    const Case cases[] = {
        {"select * from Pokus", true, false},
        {"SeLeCt Kod from Pokus", true, false},
        {"-- the codes\nselect Kod from Pokus", true, false},
        {"/* a comment */ select Kod from Pokus", true, false},
        {"with x as (select Kod from Pokus) select Kod from x", true, false},
        {"update Pokus set Nazev = 'dva' where Kod = 2", false, false},
        {"delete from Pokus where Kod = 3", false, false},
        {"pragma table_info(Pokus)", true, true},
        {"pragma user_version = 0", false, true},
        {"with x as (select 2 as Kod) delete from Pokus where Kod in (select Kod from x)", false, true},
        {"execute block returns (n integer) as begin n = 1; suspend; end", true, false},
    };
    for (const Case &c : cases) {
        if (firebird() && c.sqliteOnly)
            continue;
        QString sql = QString::fromUtf8(c.sql);
        // Case has a flag only for SQLite's statements, so the one Firebird statement is
        // recognised by its opening words.
        if (!firebird() && sql.startsWith(u"execute block"))
            continue;
        SCOPED_TRACE(c.sql);
        const QList<TSQLTerminalStatement> statements = runner->prepare(sql);
        // An assertion that ends the test, because the next line reads element 0.
        ASSERT_EQ(statements.size(), 1);
        EXPECT_EQ(statements[0].returnsRows, c.rows);
    }
}

// The offsets into the log add up over the test: the insert writes rows 0 and 1, the select 2 and
// 3, the unknown table 4, the duplicate key 5 and 6. A run added in between shifts the offsets
// after it.
TEST_P(SQLTerminalRunnerTest, RunsCommandsAndShowsTheRowsOfTheLastStatement)
{
    TDataSet query(conn.get());
    // ':dva' looks like a named parameter inside a literal. It must reach the table as typed,
    // which the read of the last row below confirms.
    auto result = runner->run(QStringLiteral("insert into Pokus (Kod, Nazev) values (2, ':dva')"), query);
    EXPECT_EQ(result.commands, 1);
    EXPECT_FALSE(result.rowsShown);
    EXPECT_EQ(logged(), (QStringList{"START", "INSERT"}));

    result = runner->run(QStringLiteral("\n-- all of them\nselect Kod, Nazev from Pokus where Nazev <> ':x' order by Kod"),
                         query);
    EXPECT_TRUE(result.rowsShown);
    ASSERT_TRUE(query.active());
    // Both rows differ from ':x', so 'jedna' and ':dva' come back; ordered by Kod, the inserted
    // one is last.
    EXPECT_EQ(query.recordCount(), 2);
    query.last();
    EXPECT_EQ(query.fieldByName(QStringLiteral("Nazev")).asString(), QStringLiteral(":dva"));
    EXPECT_EQ(logged().mid(2), (QStringList{"START", "SELECT"})); // past the leading comment

    // Table Nic does not exist, so the statement fails while being prepared, before a START row is
    // written.
    EXPECT_THROW(runner->run(QStringLiteral("update Nic set x = 1"), query), TGException);
    EXPECT_EQ(logged().mid(4), QStringList{"ERROR"}); // it never ran
    // This one prepares well and fails on the primary key while running, so START is already in
    // the log when ERROR follows.
    EXPECT_THROW(runner->run(QStringLiteral("insert into Pokus (Kod) values (1)"), query), TGException);
    EXPECT_EQ(logged().mid(5), (QStringList{"START", "ERROR"}));
    // The rows of the earlier select must not stay in the grid's query after a later text has
    // failed.
    EXPECT_FALSE(query.active());
    // Blanks and a comment make no statement at all, and a text without statements is an error
    // rather than a run of nothing.
    EXPECT_THROW(runner->run(QStringLiteral("  \n -- nothing\n"), query), ESQLTerminalError);
}

TEST_P(SQLTerminalRunnerTest, RunsEveryStatementOfATextOrNone)
{
    if (firebird()) {
        // Firebird prepares one statement: a second one is an error, and nothing runs.
        TDataSet query(conn.get());
        EXPECT_THROW(runner->run(QStringLiteral("delete from Pokus; delete from Pokus"), query), TGException);
        // Still the single row of SetUp: the first delete did not run on its own.
        EXPECT_EQ(count(QStringLiteral("Pokus")), 1);
        return;
    }
    TDataSet query(conn.get());
    auto result = runner->run(QStringLiteral("insert into Pokus (Kod) values (2);\ninsert into Pokus (Kod) values (3);\n"
                                             "select count(*) as Pocet from Pokus; -- done"),
                              query);
    // Two inserts count as commands and the select does not. The comment after the last semicolon
    // is no statement, so the select still comes last and may show rows: 1 + 2 = 3.
    EXPECT_EQ(result.commands, 2);
    ASSERT_TRUE(result.rowsShown);
    EXPECT_EQ(query.field(0)->asInteger(), 3);

    // A query in the middle is refused, and so is a statement that does not
    // prepare: what ran before them is undone.
    EXPECT_THROW(runner->run(QStringLiteral("delete from Pokus; select * from Pokus; delete from Pokus"), query),
                 ESQLTerminalError);
    // The misspelt statement is prepared only when its turn comes, after the delete has run, so
    // the 3 rows counted next prove a rollback and not an early refusal.
    EXPECT_THROW(runner->run(QStringLiteral("delete from Pokus; selec * from Pokus"), query), ESQLTerminalError);
    EXPECT_EQ(count(QStringLiteral("Pokus")), 3);

    // A statement uses what an earlier one of the text created, a trigger's
    // body stays whole.
    result = runner->run(QStringLiteral("create table T2 (a integer);\n"
                                        "create trigger T2_copy after insert on T2 begin\n"
                                        "  insert into Pokus (Kod, Nazev) values (new.a, 'z T2');\n"
                                        "end;\n"
                                        "insert into T2 values (10);\n"
                                        "select Nazev from Pokus where Kod = 10"),
                         query);
    // Create table, create trigger and insert make three; the semicolon inside the trigger's body
    // does not split it. The insert of 10 fires the trigger, which adds a fourth row to Pokus.
    EXPECT_EQ(result.commands, 3);
    ASSERT_TRUE(result.rowsShown);
    EXPECT_EQ(query.field(0)->asString(), QStringLiteral("z T2"));

    // A failure in the middle undoes the statements before it, and says which failed.
    const QStringList before = logged();
    // Caught by hand instead of with EXPECT_THROW, because the wording of the message is under
    // test.
    try {
        // The update succeeds, the insert hits the existing key 1, and the delete is not reached:
        // statement 2 of 3.
        runner->run(QStringLiteral("update Pokus set Nazev = 'nove'; insert into Pokus (Kod) values (1); "
                                   "delete from Pokus"),
                    query);
        ADD_FAILURE() << "a duplicate key ran";
    } catch (const ESQLTerminalError &e) {
        // Only the start is compared, since the database's own message follows and is worded by
        // the database.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba při provedení SQL dotazu/příkazu!\rPříkaz 2 z 3 "
                                                          "textu selhal, žádný z příkazů textu nebyl proveden.")))
            << e.message().toStdString();
    }
    // Three rows plus the one the trigger added. A delete that had run would give 0, and an update
    // that had stayed would show in the next count.
    EXPECT_EQ(count(QStringLiteral("Pokus")), 4);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Pokus where Nazev = 'nove'")).toInt(), 0);
    // The error row has to be written after the rollback; written before it, the row would be
    // undone with the text.
    EXPECT_EQ(logged().last(), QStringLiteral("ERROR")) << "the failure stays logged";
    EXPECT_GT(scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GEventType = 'ERROR' and "
                                    "GComment like '%nebyl proveden%'"))
                  .toInt(),
              0);
    EXPECT_FALSE(conn->inTransaction());
}

TEST_P(SQLTerminalRunnerTest, RefusesWhatReachesBeyondTheDatabase)
{
    if (firebird())
        GTEST_SKIP() << "SQLite's statements";
    // Named by both the attach and the vacuum texts; the file must not appear, which is checked
    // after the loop.
    const QString other = dir.filePath(QStringLiteral("other.db"));
    const char *refused[] = {
        "attach database '%1' as other",
        "delete from Pokus; detach database other",
        "select load_extension('/tmp/x.so')",
        "pragma writable_schema = 1",
        "delete from Pokus; pragma writable_schema",
        "vacuum into '%1'",
    };
    TDataSet query(conn.get());
    for (const char *sql : refused) {
        SCOPED_TRACE(sql);
        try {
            // Only some texts hold %1; for the others arg() returns the text unchanged, with no
            // more than a Qt warning on the console.
            runner->run(QString::fromUtf8(sql).arg(other), query);
            ADD_FAILURE() << "not refused";
        } catch (const ESQLTerminalError &e) {
            // In the terminal's words, not SQLite's ("authorization denied").
            EXPECT_TRUE(e.message().contains(QStringLiteral("není v SQL terminálu povolen"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(count(QStringLiteral("Pokus")), 1);
    EXPECT_FALSE(QFile::exists(other));
    // The connection is itself again afterwards: the program may attach.
    conn->executeDirect(QStringLiteral("attach database '%1' as other").arg(other));
    // Detach is on the refused list as well, so its success here shows that the refusal ends with
    // the run.
    conn->executeDirect(QStringLiteral("detach database other"));
}

// A statement that runs long is asked about while it runs; a stop undoes the
// whole text, is logged, and leaves the connection as it was. Asked and not
// stopped, it runs through.
TEST_P(SQLTerminalRunnerTest, AStatementStoppedWhileItRunsUndoesTheText)
{
    if (firebird())
        GTEST_SKIP() << "Firebird runs each statement in one piece";
    // The delete comes first so that an undo can be seen in the table; the recursive query then
    // counts up to %1, which sets how long the second statement takes.
    const QString longText = QStringLiteral(
        "delete from Pokus;\n"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select count(*) as Pocet from n");
    TDataSet query(conn.get());
    int asked = 0;
    // The lambda returns the error's message, or an empty string when nothing was raised, so a run
    // that was not stopped fails the comparison below.
    const QString message = [&] {
        try {
            // The first question is answered false and the second true, so the statement must
            // survive one question before it is stopped. The large bound keeps it running until
            // then.
            runner->run(longText.arg(100000000), query, [&] { return ++asked == 2; });
        } catch (const ESQLTerminalError &e) {
            return e.message();
        }
        return QString();
    }();
    // Exactly 2: once the answer was true, the callback is not asked again.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(message, QStringLiteral("Chyba při provedení SQL dotazu/příkazu!\rPříkaz 2 z 2 textu selhal, žádný "
                                      "z příkazů textu nebyl proveden.\rSQL příkaz přerušen uživatelem!"));
    EXPECT_EQ(count(QStringLiteral("Pokus")), 1);
    EXPECT_FALSE(query.active());
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_GT(scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GEventType = 'ERROR' and "
                                    "GComment like '%přerušen uživatelem%'"))
                  .toInt(),
              0);

    asked = 0;
    // The counter is never below 0, so this callback counts the questions without stopping. The
    // bound must stay high enough for the query to outlast one interval, or asked would remain 0.
    const auto result = runner->run(longText.arg(1000000), query, [&] { return ++asked < 0; });
    ASSERT_TRUE(result.rowsShown);
    EXPECT_EQ(query.field(0)->asInteger(), 1000000);
    EXPECT_GT(asked, 0);
    // The same delete that was undone above now stays, because the text ran through.
    EXPECT_EQ(count(QStringLiteral("Pokus")), 0);
}

TEST_P(SQLTerminalRunnerTest, FieldValuesGoToFilesAndBack)
{
    TDataSet query(conn.get());
    // No query has been opened yet, so there is no row to work on.
    EXPECT_THROW(FieldValueFiles::checkRow(&query), TGException);
    runner->run(QStringLiteral("select Kod, Nazev, Data from Pokus where Kod = 1"), query);
    TField &name = query.fieldByName(QStringLiteral("Nazev"));
    TField &data = query.fieldByName(QStringLiteral("Data"));
    EXPECT_THROW(FieldValueFiles::checkSaveValue(&query, &data), TGException); // NULL
    EXPECT_THROW(FieldValueFiles::checkLoadValue(&query, &name), TGException); // not a blob

    const QString bytesFile = dir.filePath(QStringLiteral("value.bin"));
    QFile out(bytesFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end: 3 bytes and the 6 of "binary" make 9. The literal is split after \xff because "b" is a
    // hex digit and would be read into the escape.
    out.write(QByteArray("\x00\x01\xff" "binary", 9));
    // Closing flushes the buffer; loadValue opens the file by its path and has to find all 9
    // bytes.
    out.close();
    FieldValueFiles::checkLoadValue(&query, &data);
    FieldValueFiles::loadValue(query, data, bytesFile);
    // Read with a separate select, so the bytes are proven to be in the table and not just in the
    // open query.
    EXPECT_EQ(scalar(QStringLiteral("select Data from Pokus where Kod = 1")).toByteArray(),
              QByteArray("\x00\x01\xff" "binary", 9));

    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    FieldValueFiles::saveValue(data, copy);
    QFile in(copy);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("\x00\x01\xff" "binary", 9));
    const QString text = dir.filePath(QStringLiteral("name.txt"));
    FieldValueFiles::saveValue(name, text);
    QFile line(text);
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    // A text value is written with a line end after it, whereas the blob above came out byte for
    // byte.
    EXPECT_EQ(line.readAll(), QByteArray("jedna\n"));
}

INSTANTIATE_TEST_SUITE_P(Db, SQLTerminalRunnerTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

TEST(SQLCommandsTest, KeepsNamedCommandsWithOneAlwaysThere)
{
    TGConfigurationContainer settings;
    TSQLCommands commands(settings);
    // Empty settings already give one command, so the terminal has a tab to show from the start.
    EXPECT_EQ(commands.names(), QStringList{"SQL 1"});
    EXPECT_EQ(commands.proposedName(), QStringLiteral("SQL 2"));
    commands.add(QStringLiteral("Osoby"), QStringLiteral("select * from Osoba"));
    // Names are compared without regard to case: "osoby" collides with "Osoby".
    EXPECT_EQ(commands.newNameError(QStringLiteral("osoby")), QStringLiteral("SQL příkaz s takovým názvem již existuje!"));
    EXPECT_EQ(commands.newNameError(QStringLiteral(" ")), QStringLiteral("Název SQL příkazu musí být zadán!"));
    // The case-blind comparison covers the command's own name too, so changing only its case is
    // refused; the next line shows that the identical name is accepted as no change.
    EXPECT_THROW(commands.rename(QStringLiteral("Osoby"), QStringLiteral("OSOBY")), TGException);
    commands.rename(QStringLiteral("Osoby"), QStringLiteral("Osoby"));
    commands.rename(QStringLiteral("Osoby"), QStringLiteral("Lidé"));
    EXPECT_EQ(commands.names(), (QStringList{"SQL 1", "Lidé"})); // insertion order
    EXPECT_EQ(commands.text(QStringLiteral("lidé")), QStringLiteral("select * from Osoba"));

    commands.add(QStringLiteral("dotaz.sql"), QString());
    // Only the file's name counts, not its folder. "dotaz.sql" is taken, so (2) is proposed, and
    // once that is added too, the same name from another folder gets (3).
    EXPECT_EQ(commands.nameForFile(QStringLiteral("/tmp/dotaz.sql")), QStringLiteral("dotaz.sql (2)"));
    commands.add(commands.nameForFile(QStringLiteral("/tmp/dotaz.sql")), QString());
    EXPECT_EQ(commands.nameForFile(QStringLiteral("/home/x/dotaz.sql")), QStringLiteral("dotaz.sql (3)"));

    for (const QString &name : commands.names())
        commands.remove(name);
    // Four commands were removed, "SQL 1" among them, and one empty "SQL 1" is there afterwards.
    EXPECT_EQ(commands.names(), QStringList{"SQL 1"});
    EXPECT_TRUE(commands.text(QStringLiteral("SQL 1")).isEmpty());

    EXPECT_EQ(TSQLCommands::resultPanelHeight(settings), 160);
    TSQLCommands::setResultPanelHeight(settings, 160);
    // 160 is the height used when nothing is stored, and setting it leaves no entry behind; 220
    // differs and is kept.
    EXPECT_EQ(settings.currentIndexOf(QStringLiteral("P_DBGrid.Height")), -1);
    TSQLCommands::setResultPanelHeight(settings, 220);
    EXPECT_EQ(TSQLCommands::resultPanelHeight(settings), 220);
}

} // namespace
