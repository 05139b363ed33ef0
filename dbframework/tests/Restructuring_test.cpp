// Creating and upgrading a database on SQLite and Firebird with definitions
// built in code: what arrives, what stays, what is refused before anything
// changes, and that no row is lost when a rebuild fails at any of its steps.

#include "DBCreator.h"
#include "ConnectionRows.h"
#include "PublicVariables.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>

#include <csignal>
#include <thread>

namespace {

// A fixed moment instead of the clock. Stamps count days, so adding 1 gives a definition one day
// newer, and 1/86400 is one second.
const TDateTime kRestructureStamp = EncodeDate(2026, 3, 1) + EncodeTime(12, 0, 0, 0);
const TDateTime kOneSecond = 1.0 / 86400;

// Naming the columns lets rows read before and after an upgrade be compared, although the second
// version adds Aktivni.
const QStringList kV1Columns{"Id", "Jmeno", "Poznamka", "Narozen", "Castka", "Foto"};

// A suite of its own, so these tests start from an empty database while RebuildFaults below starts
// from a filled one.
class SmallRestructuring : public RestructuringTest {};

TEST_P(SmallRestructuring, NewDatabaseGetsEveryTableTheDefaultRecordsAndTheStoredDefinition)
{
    TestDefinition v1 = smallDefinition(kRestructureStamp);
    // Adding type 1 is the one for a new database, so default records marked to skip upgrades are
    // inserted too.
    const TRestructuringResult result = restructure(v1, QStringLiteral("v1.sdf"), 1, false);
    EXPECT_FALSE(result.hasErrors());
    // Two tables of the definition and four system tables that the definition does not mention;
    // the run has to create both kinds.
    for (const char *table : {"Zakaznik", "Objednavka", "SYS_DDEF", "SYS_USR", "SYS_LOG", "SYS_RMFR"}) {
        EXPECT_TRUE(result.changedTables.contains(QLatin1String(table))) << table;
        EXPECT_TRUE(tableExists(QLatin1String(table))) << table;
    }
    // The record of the future waits; the others arrive with the system rows.
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), {"Id", "Jmeno"}), QStringList{"1000|Výchozí"});
    // A new database gets two users for the application: the administrator, with GAdmin 1, and "¤"
    // without that right.
    EXPECT_EQ(rows(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), {"applicationID", "UserName", "GAdmin"}),
              (QStringList{"KVORIX|SPRÁVCE|1", "KVORIX|¤|0"}));
    EXPECT_EQ(rows(QStringLiteral("SYS_GRP"), QStringLiteral("GroupName"), {"GroupName"}), QStringList{"VŠICHNI"});
    // The view shows the single row of Zakaznik, which proves it was created and can be read.
    EXPECT_EQ(count(QStringLiteral("V_Zakaznik")), 1);
    // The name is made of I, the table's number 501 and the name of the index in the definition.
    EXPECT_TRUE(indexExists(QStringLiteral("I501_Zakaznik")));
    EXPECT_TRUE(foreignKeyExists(QStringLiteral("Objednavka"), QStringLiteral("Zakaznik")));
    EXPECT_TRUE(flag().isEmpty());
    EXPECT_EQ(logRows(QStringLiteral("Restrukturalizace databáze")), 1);

    // A fresh object that has to learn the structure from the database, not from what the run left
    // in memory.
    auto s = structure(path(QStringLiteral("v1.sdf")));
    s->loadFromDatabase();
    // Compared with the tolerance of a double, since the stamp has been stored and read back.
    EXPECT_DOUBLE_EQ(s->databaseVersionTimeStamp(), kRestructureStamp);
    EXPECT_TRUE(s->tableExists(QStringLiteral("Zakaznik")));
    EXPECT_TRUE(s->tableExists(QStringLiteral("SYS_USR")));
    EXPECT_EQ(s->getRestructuringUncompletedState(), 0);
    EXPECT_TRUE(s->isOnlyApplicationInDatabase());
}

TEST_P(SmallRestructuring, UpgradeKeepsEveryRowAndWhatUsersChanged)
{
    createSmallDatabase(kRestructureStamp, 30);
    // Users changed a default row and removed the administrator and "¤".
    conn->execute(QStringLiteral("update Zakaznik set Jmeno = 'Můj výchozí' where Id = 1000"));
    // No user is called 'nikdo', so this removes all of them.
    conn->execute(QStringLiteral("delete from SYS_USR where UserName <> 'nikdo'"));
    // Read after the users' changes and before the upgrade: this is what must come through
    // unaltered.
    const QStringList customers = rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), kV1Columns);
    const QStringList orders = rows(QStringLiteral("Objednavka"), QStringLiteral("Id"));

    TestDefinition v2 = smallDefinitionV2(kRestructureStamp + 1);
    const TRestructuringResult result = restructure(v2, QStringLiteral("v2.sdf"), 2, true);
    // Zakaznik changes in its columns, Objednavka only in its indexes, and both are reported.
    EXPECT_EQ(result.changedTables, (QStringList{"Objednavka", "Zakaznik"}));
    EXPECT_FALSE(result.hasErrors()) << result.refusedRecords.join(u'\n').toStdString();

    QStringList expected = customers;
    // Only 1002 is new. Row 1000 keeps the user's text, as its record is neither marked for update
    // nor inserted on upgrade, and 1001 is still in the future.
    expected << QStringLiteral("1002|Nový|NULL|NULL|NULL|NULL");
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), kV1Columns), expected);
    // The new required column holds its default in every old row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Zakaznik where Aktivni = 1")).toInt(), 32);
    // Objednavka is the detail of the rebuilt table; a cascade fired while Zakaznik is dropped
    // would show here as missing rows.
    EXPECT_EQ(rows(QStringLiteral("Objednavka"), QStringLiteral("Id")), orders);
    EXPECT_FALSE(indexExists(QStringLiteral("I501_Zakaznik")));
    EXPECT_TRUE(indexExists(QStringLiteral("I501_Popis")));
    EXPECT_TRUE(foreignKeyExists(QStringLiteral("Objednavka"), QStringLiteral("Zakaznik")));
    // 30 filled rows, the default row 1000 and the new 1002 make 32.
    EXPECT_EQ(count(QStringLiteral("V_Zakaznik")), 32);
    // An upgrade brings "¤" back, never the administrator.
    EXPECT_EQ(rows(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), {"UserName"}), QStringList{"¤"});
    EXPECT_TRUE(flag().isEmpty());
    EXPECT_TRUE(tableExists(QStringLiteral("Zakaznik")));
    // tmp_Zakaznik is the copy that holds the rows during the rebuild; a finished run leaves none.
    EXPECT_FALSE(tableExists(QStringLiteral("tmp_Zakaznik")));

    // The cascade of the foreign key is back and acts.
    conn->execute(QStringLiteral("delete from Zakaznik where Id = 1"));
    // 30 masters had 60 details, and deleting one master took its two.
    EXPECT_EQ(count(QStringLiteral("Objednavka")), 58);
}

TEST_P(SmallRestructuring, UpdateMarkedRecordsChangeOnlyWhatDiffers)
{
    createSmallDatabase(kRestructureStamp);
    conn->execute(QStringLiteral("update Zakaznik set Jmeno = 'Můj' where Id = 1000"));
    // The same tables as before, with only a newer stamp, so whatever changes comes from the
    // records.
    TestDefinition v2 = smallDefinition(kRestructureStamp + 1);
    // A second record for Id 1000, this time marked to update the existing row. The amount is
    // written with a decimal comma and must arrive as 1.5.
    v2.record(QStringLiteral("Zakaznik"), {{"Id", "1000"}, {"Jmeno", "Výchozí zákazník"}, {"Castka", "1,5"}}, true);
    TRestructuringResult result = restructure(v2, QStringLiteral("v2.sdf"), 2, true);
    // One row was overwritten, so one entry is expected, naming the table and key first and then
    // each changed column with its former value.
    ASSERT_EQ(result.overwrittenRecords.size(), 1);
    EXPECT_TRUE(result.overwrittenRecords[0].startsWith(QStringLiteral("Tabulka: Zakaznik (Id:1000)\r")));
    EXPECT_TRUE(result.overwrittenRecords[0].contains(QStringLiteral("Jmeno: Výchozí zákazník <original: Můj>\r")));
    // A former NULL is shown as nothing after "original:".
    EXPECT_TRUE(result.overwrittenRecords[0].contains(QStringLiteral("Castka: 1,5 <original: >\r")));
    EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), {"Id", "Jmeno", "Castka"}),
              QStringList{"1000|Výchozí zákazník|1.5"});
    // Once equal, the record posts nothing and logs nothing.
    result = restructure(v2, QStringLiteral("v2.sdf"), 2, true);
    // The second run uses the same stamp, which is accepted, as only an older one is refused. The
    // values now match, so nothing is written.
    EXPECT_TRUE(result.overwrittenRecords.isEmpty());
    EXPECT_TRUE(result.changedTables.isEmpty());
}

TEST_P(SmallRestructuring, RefusedDefaultRecordIsReportedNotDropped)
{
    TestDefinition v1 = smallDefinition(kRestructureStamp);
    v1.record(QStringLiteral("Zakaznik"), {{"Id", "7"}}); // lacks the required name
    const TRestructuringResult result = restructure(v1, QStringLiteral("v1.sdf"), 1, false);
    // A refused record does not throw. The caller learns of it from hasErrors(), the list of
    // refused records and the log.
    ASSERT_TRUE(result.hasErrors());
    ASSERT_EQ(result.refusedRecords.size(), 1);
    EXPECT_TRUE(result.refusedRecords[0].startsWith(QStringLiteral("Tabulka: Zakaznik (Id:7)\r")));
    EXPECT_TRUE(result.log.join(u'\n').contains(QStringLiteral("Odmítnuté implicitní záznamy")));
    // The other records and the rest of the run went through.
    EXPECT_EQ(count(QStringLiteral("Zakaznik")), 1);
    // The run counts as finished despite the refused record.
    EXPECT_TRUE(flag().isEmpty());

    // A record naming a column the table lacks stops the run.
    TestDefinition v2 = smallDefinition(kRestructureStamp + 1);
    // Neni is not a column of Zakaznik. That is an error of the definition itself, not of one row,
    // so here the run throws.
    v2.record(QStringLiteral("Zakaznik"), {{"Id", "8"}, {"Jmeno", "X"}, {"Neni", "1"}});
    try {
        restructure(v2, QStringLiteral("v2.sdf"), 2, true);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("hodnota pole s názvem: Neni, které v dané tabulce neexistuje!")));
    }
    // The records are inserted after the run has marked the database, so the mark stays when one
    // of them stops it.
    EXPECT_EQ(flag(), QStringLiteral("1"));
}

TEST_P(SmallRestructuring, NamesThatCollideOnceCutAreRefusedBeforeAnyChange)
{
    createSmallDatabase(kRestructureStamp, 3);
    TestDefinition v2 = smallDefinitionV2(kRestructureStamp + 1);
    // The names differ only in the final B. With the prefix FK501_ they are 31 and 32 characters
    // long, so cut to 31 or fewer they become the same.
    for (const char *name : {"PatriZakaznikoviPrvniKlic", "PatriZakaznikoviPrvniKlicB"})
        v2.foreignKey(QStringLiteral("Objednavka"), QLatin1String(name), QStringLiteral("Zakaznik"), QStringLiteral("Id"),
                      QStringLiteral("ZakaznikId"), 0, 0);
    try {
        restructure(v2, QStringLiteral("v2.sdf"), 2, true);
        ADD_FAILURE() << "not refused";
    } catch (const EDatabseCreator &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("FK501_PATRIZAKAZNIKOVIPRV"))) << e.message().toStdString();
    }
    EXPECT_TRUE(flag().isEmpty());
    // The second version drops this index, so finding it shows that the check came before the
    // first change.
    EXPECT_TRUE(indexExists(QStringLiteral("I501_Zakaznik")));
}

TEST_P(SmallRestructuring, RowsWithoutTheirMasterFailTheRunOnSQLiteAndStay)
{
    // SQLite's keys, not enforced while its tables are rebuilt, are checked at
    // the end of the run; Firebird adds its keys as the server accepts them.
    if (firebird())
        GTEST_SKIP() << "SQLite only";
    createSmallDatabase(kRestructureStamp, 3);
    // A detail row whose master is gone, as an older program could leave it.
    conn->executeDirect(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Masters are 1 to 3 and 1000, so 12345 refers to nothing; the insert passes only because the
    // keys are switched off.
    conn->execute(QStringLiteral("insert into Objednavka (Id, ZakaznikId, Popis) values (999, 12345, 'sirotek')"));
    // Switched on again, so the run starts with the connection in its usual state.
    conn->executeDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
    const QStringList orders = rows(QStringLiteral("Objednavka"), QStringLiteral("Id"));
    TestDefinition v2 = smallDefinitionV2(kRestructureStamp + 1);
    try {
        restructure(v2, QStringLiteral("v2.sdf"), 2, true);
        ADD_FAILURE() << "the key was declared over a row without its master";
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("záznamy bez nadřízeného záznamu"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Objednavka"))) << e.message().toStdString();
    }
    EXPECT_EQ(flag(), QStringLiteral("1"));
    // The failed run neither removed the orphan nor lost any row beside it, so it can be put right
    // by hand.
    EXPECT_EQ(rows(QStringLiteral("Objednavka"), QStringLiteral("Id")), orders);
}

TEST_P(SmallRestructuring, UnfinishedRestructuringsOfEveryApplication)
{
    createSmallDatabase(kRestructureStamp);
    auto s = structure(path(QStringLiteral("v1.sdf")));
    // A completed run leaves the state 0. The answer is now kept by this object until it is reset.
    EXPECT_EQ(s->getRestructuringUncompletedState(), 0);
    // Another application of the database did not finish its own.
    TDatabaseCreator other(conn.get(), QStringLiteral("JINA"));
    other.setReportsTimestampFromDatabase(kRestructureStamp);
    SetPublicVarValue(conn.get(), QStringLiteral("JINA"), QStringLiteral("UncompleteRestruct"), QStringLiteral("1"),
                      QStringLiteral("Uncomplete restructuring flag"));
    EXPECT_EQ(s->getRestructuringUncompletedState(), 0); // read once per connection
    s->resetRestructuringState();
    // 2 means that only another application is unfinished; this one has finished its own.
    EXPECT_EQ(s->getRestructuringUncompletedState(), 2);
    EXPECT_EQ(s->uncompleteRestructuringApplicationCode(), QStringLiteral("JINA"));
    SetPublicVarValue(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("UncompleteRestruct"), QStringLiteral("1"),
                      QStringLiteral("Uncomplete restructuring flag"));
    s->resetRestructuringState();
    // An unfinished run of the application itself gives 1 and outweighs the other's, while the
    // list of codes names both.
    EXPECT_EQ(s->getRestructuringUncompletedState(), 1);
    EXPECT_EQ(s->uncompleteRestructuringApplicationCode(), QStringLiteral("JINA, KVORIX"));
    // With NCUR it counts as none.
    s->setIgnoreUncompletedRestructuring(true);
    // The state read earlier has to be dropped, or the new setting would not show.
    s->resetRestructuringState();
    EXPECT_EQ(s->getRestructuringUncompletedState(), 0);
}

// A user interface that answers yes and keeps what it was shown.
class AnsweringUI : public TRestructuringUI {
public:
    bool confirmWhileOthersConnected(const QString &message) override
    {
        asked << message;
        return true;
    }
    // Captions and lines go into one flat list, so the first caption is element 0 and a single
    // line can be found with contains().
    void showChanges(const QString &caption, const QStringList &lines) override { shown << caption << lines; }
    QStringList asked, shown;
};

TEST_P(SmallRestructuring, RefusalsBeforeAnyChangeLeaveTheDatabaseUnmarked)
{
    createSmallDatabase(kRestructureStamp, 3);
    const QStringList before = rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"));

    struct Case {
        const char *what;
        TDateTime stamp;
        const char *applicationID;
        const char *reason;
    };
    // The first file is older by just one second. The second is newer but differs in the case of
    // its application code, which has to match exactly.
    const Case cases[] = {
        {"older file", kRestructureStamp - kOneSecond, "KVORIX", "Časové razítko definice databáze v systémovém souboru aplikace je starší"},
        {"other application", kRestructureStamp + 1, "kvorix", "neodpovídá aktuální aplikaci"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestDefinition file = smallDefinitionV2(c.stamp);
        // Changed after the definition is built, because smallDefinitionV2 offers no way to choose
        // the code.
        file.sdf().currentSetString(QStringLiteral("ApplicationID"), QLatin1String(c.applicationID), true);
        // The log grows from case to case, so each one is measured against the count before it.
        const int failures = logRows(QStringLiteral("Chyba při restrukturalizaci databáze"));
        try {
            restructure(file, QStringLiteral("refused.sdf"), 2, true);
            ADD_FAILURE() << "not refused";
        } catch (const TGException &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
        // The run was refused before it marked the database, yet the refusal itself is logged, as
        // the next check shows.
        EXPECT_TRUE(flag().isEmpty());
        EXPECT_EQ(logRows(QStringLiteral("Chyba při restrukturalizaci databáze")), failures + 1);
        EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id")), before);
    }

    // SQLite: a replica and the design master of replicas are refused.
    if (!firebird()) {
        // The kind is kept in SQLite's user_version: 2 is a replica, 1 the design master, and each
        // is refused with its own message.
        for (const auto &[kind, reason] : {std::pair{2, "je replikou databáze"}, std::pair{1, "řídícím vzorem"}}) {
            SCOPED_TRACE(kind);
            conn->executeDirect(QStringLiteral("PRAGMA user_version = %1").arg(kind));
            TestDefinition file = smallDefinitionV2(kRestructureStamp + 1);
            try {
                restructure(file, QStringLiteral("replica.sdf"), 2, true);
                ADD_FAILURE() << "not refused";
            } catch (const TGException &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(reason))) << e.message().toStdString();
            }
            EXPECT_TRUE(flag().isEmpty());
        }
        // Put back to 0, or the runs below would be refused for this reason instead of theirs.
        conn->executeDirect(QStringLiteral("PRAGMA user_version = 0"));
    }

    // Another computer is connected: refused without a word in the log.
    SetPublicContextVarValue(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("CONNECTION"),
                             QStringLiteral("JINY-POCITAC"), QStringLiteral("1.1.2026 8:00:00"), QStringLiteral("pepa"));
    // Counts the whole log, whatever the text, since this refusal must add nothing at all.
    const int logged = count(QStringLiteral("SYS_LOG"));
    TestDefinition v2 = smallDefinitionV2(kRestructureStamp + 1);
    try {
        restructure(v2, QStringLiteral("v2.sdf"), 2, true);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("K databázi jsou připojeni jiní uživatelé!\r\nDatabázi nelze restrukturalizovat!"));
    }
    EXPECT_EQ(count(QStringLiteral("SYS_LOG")), logged);
    EXPECT_TRUE(flag().isEmpty());
    // For maintenance the user is asked; no answer (Cancel) changes nothing.
    auto s = structure(path(QStringLiteral("v2.sdf")));
    // In maintenance mode other users no longer stop the run outright; the question is put to the
    // user instead. The file v2.sdf is there because restructure() saves it before the run is
    // refused.
    s->setMaintenanceMode(true);
    EXPECT_TRUE(s->restructureDatabase(conn.get(), QStringLiteral("TESTER"), 2, true, true, true).cancelled);
    EXPECT_EQ(count(QStringLiteral("SYS_LOG")), logged);
    AnsweringUI ui;
    s->setRestructuringUI(&ui);
    // The other computer is still registered, so only the answer yes lets this run through.
    const TRestructuringResult result = s->restructureDatabase(conn.get(), QStringLiteral("TESTER"), 2, true, true, true);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(ui.asked.size(), 1);
    // value() gives an empty text for a missing entry, so a short log fails the check instead of
    // ending the program.
    EXPECT_TRUE(result.log.value(0).contains(QStringLiteral("Uživatel potvrdil restrukturalizaci!")));
    EXPECT_EQ(ui.shown.value(0), QStringLiteral("Změny v databázi"));
    EXPECT_TRUE(ui.shown.contains(QStringLiteral("Zkontrolujte nastavení práv uživatelů na tyto tabulky!")));
    // The log names the database without its password.
    EXPECT_FALSE(result.log.join(u'\n').contains(qEnvironmentVariable("KVORIX_FB_PASSWORD", QStringLiteral("\x01"))));
    EXPECT_TRUE(result.log.value(2).startsWith(QStringLiteral("Provider=")));
}

TEST_P(SmallRestructuring, ConnectedUsers)
{
    createSmallDatabase(kRestructureStamp);
    auto s = structure(path(QStringLiteral("v1.sdf")));
    EXPECT_FALSE(s->getConnectedUsers(conn.get()));
    // Writes a connection row under the given name, as another copy of the program would.
    const auto row = [&](const QString &computer) {
        SetPublicContextVarValue(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("CONNECTION"), computer,
                                 QStringLiteral("1.1.2026 8:00:00"), QStringLiteral("user"));
    };
    // This copy's row, and one an older version wrote for this computer.
    ConnectionRows::registerOwn(*conn, QStringLiteral("KVORIX"));
    // This form has only the computer's name and no process number. It must not be taken for
    // another user.
    row(QSysInfo::machineHostName().toUpper());
    EXPECT_FALSE(s->getConnectedUsers(conn.get()));
    // Another copy on this computer counts while it runs.
    QProcess copy;
    // Any running program will do here, as the check goes by the process number in the row.
    copy.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(copy.waitForStarted());
    // A row is named by computer and process, such as HOST:4711. The computer part is taken from
    // this program's own row, so the two agree on its spelling.
    const QString copyRow = ConnectionRows::parseName(ConnectionRows::ownRowName()).computer + u':'
        + QString::number(copy.processId());
    row(copyRow);
    EXPECT_TRUE(s->getConnectedUsers(conn.get()));
    copy.kill();
    // Waiting collects the ended process; until then its number would still be in use and the row
    // could look alive.
    copy.waitForFinished();
    EXPECT_FALSE(s->getConnectedUsers(conn.get())) << "a row left behind by a copy that ended";
    // A row of another computer counts by itself, without any running process on this one.
    row(QStringLiteral("JINY-POCITAC"));
    EXPECT_TRUE(s->getConnectedUsers(conn.get()));
    DeletePublicContextVar(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("CONNECTION"), QStringLiteral("JINY-POCITAC"));
    // This program's other connections are no other user.
    auto second = newConnection();
    EXPECT_FALSE(s->getConnectedUsers(conn.get()));
    if (!firebird())
        return;
    // Another program attached to the same Firebird database is.
    const QString ready = path(QStringLiteral("ready")), release = path(QStringLiteral("release"));
    // runChildTest blocks until the child ends, so it runs in a thread while this one makes its
    // checks.
    std::thread child([&] {
        runChildTest(QStringLiteral("ChildProcess.HoldsAConnection"),
                     {QStringLiteral("KVORIX_CHILD_CONNECTION=") + connectionString,
                      QStringLiteral("KVORIX_CHILD_READY=") + ready, QStringLiteral("KVORIX_CHILD_RELEASE=") + release},
                     60);
    });
    // Waits at most 30 seconds (600 times 50 ms) for the child to report its connection.
    for (int i = 0; i < 600 && !QFile::exists(ready); ++i)
        QThread::msleep(50);
    // Expected, not asserted: leaving the test here would destroy a thread not yet joined, which
    // ends the whole program.
    EXPECT_TRUE(QFile::exists(ready));
    EXPECT_TRUE(s->getConnectedUsers(conn.get()));
    // Creating the file is the signal for the child to let go. The join must follow before the
    // captured paths go out of scope.
    QFile(release).open(QIODevice::WriteOnly);
    child.join();
}

// ---- a rebuild that fails half-way -------------------------------------------

const TRebuildStep kSteps[] = {TRebuildStep::CreateTemporary, TRebuildStep::CopyToTemporary, TRebuildStep::DropTable,
                               TRebuildStep::CreateTable,     TRebuildStep::CopyBack,        TRebuildStep::DropTemporary};

// Starts each test with a filled database and compares Ids and whole rows after a broken run and
// after the one that repairs it.
class RebuildFaults : public RestructuringTest {
protected:
    static constexpr int kRows = 40;

    void SetUp() override
    {
        RestructuringTest::SetUp();
        // A skip or a fatal failure in the base returns only from the base's own SetUp, so it has
        // to be asked about here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSmallDatabase(kRestructureStamp, kRows);
    }

    // The two shapes of the tables, each with a newer stamp than the last.
    TestDefinition shape(int version)
    {
        // Odd numbers give the second version, even ones the first. Counting up from 1 thus
        // changes the columns of Zakaznik each time and forces a rebuild, with a stamp one day
        // newer.
        return version % 2 ? smallDefinitionV2(kRestructureStamp + version) : smallDefinition(kRestructureStamp + version);
    }

    QSet<int> idsIn(const QString &table)
    {
        QSet<int> ids;
        // A missing table counts as empty, so callers can add up the table and its copy whichever
        // of them exists.
        if (!tableExists(table))
            return ids;
        QSqlQuery q(conn->database());
        q.exec(QStringLiteral("select Id from ") + table);
        while (q.next())
            ids.insert(q.value(0).toInt());
        return ids;
    }

    QSet<int> allIds()
    {
        QSet<int> ids;
        for (int i = 1; i <= kRows; ++i)
            ids.insert(i);
        // The default row of the new database. The second version's 1002 is absent because these
        // tests run with adding type 0.
        ids.insert(1000);
        return ids;
    }

    // After a failed run: every row is in the table or in its copy.
    void expectNoRowLost(const char *when)
    {
        SCOPED_TRACE(when);
        // Adding sets makes their union, so a row present in both the table and its copy is
        // counted once.
        EXPECT_EQ(idsIn(QStringLiteral("Zakaznik")) + idsIn(QStringLiteral("tmp_Zakaznik")), allIds());
        EXPECT_EQ(count(QStringLiteral("Objednavka")), 2 * kRows);
    }

    // After a finished run: every row in its table with its values.
    void expectEveryRowInPlace(const QStringList &customers, const QStringList &orders)
    {
        // Read by the first version's columns, so both shapes give the same text.
        EXPECT_EQ(rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), {"Id", "Jmeno", "Poznamka", "Narozen", "Castka", "Foto"}),
                  customers);
        EXPECT_EQ(rows(QStringLiteral("Objednavka"), QStringLiteral("Id")), orders);
        EXPECT_FALSE(tableExists(QStringLiteral("tmp_Zakaznik")));
        EXPECT_TRUE(flag().isEmpty());
    }
};

TEST_P(RebuildFaults, RefusedStepLeavesEveryRowAndTheNextRunFinishes)
{
    const QStringList customers = rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), kV1Columns);
    const QStringList orders = rows(QStringLiteral("Objednavka"), QStringLiteral("Id"));
    // The fixture created the database with the bare stamp, so the first upgrade has to be shape
    // 1.
    int version = 1;
    for (TRebuildStep failing : kSteps) {
        SCOPED_TRACE(int(failing));
        TestDefinition next = shape(version++);
        // The file name is empty because restructure() sets the real one on the object it is
        // given.
        auto s = structure(QString());
        // Fails only for Zakaznik and only at the chosen step, so the other tables go through
        // their part of the run normally.
        s->rebuildHook = [failing](const QString &table, TRebuildStep step) {
            if (table == u"Zakaznik" && step == failing)
                throw TGException(QStringLiteral("refused statement"));
        };
        EXPECT_THROW(restructure(next, QStringLiteral("next.sdf"), 0, true, s.get()), TGException);
        expectNoRowLost("after the failure");
        // SQLite rolls the table's rebuild back whole; Firebird keeps the copy
        // for the next run to recover.
        EXPECT_EQ(tableExists(QStringLiteral("tmp_Zakaznik")), firebird() && failing != TRebuildStep::CreateTemporary);
        EXPECT_EQ(flag(), QStringLiteral("1"));
        // The same object that failed must see its own mark, as the program would at the next
        // start.
        EXPECT_EQ(s->getRestructuringUncompletedState(), 1);

        // Without the hook, the same definition has to finish from whatever state the failure
        // left. The next round of the loop builds on this result.
        restructure(next, QStringLiteral("next.sdf"), 0, true);
        expectEveryRowInPlace(customers, orders);
    }
}

// Run only as the child of KilledProcessLosesNoRow: restructures and is killed
// before the step named in its environment.
TEST(ChildProcess, RestructuresUntilKilled)
{
    const QString connection = qEnvironmentVariable("KVORIX_CHILD_CONNECTION");
    // An ordinary run of all tests comes through here as well and has no connection to work on.
    if (connection.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    TConnection c(connection);
    c.open();
    TDBStructure s(&c, QStringLiteral("KVORIX"));
    s.setDefinitionFiles(qEnvironmentVariable("KVORIX_CHILD_SDF"), QString());
    const int killAt = qEnvironmentVariableIntValue("KVORIX_CHILD_KILL_STEP");
    s.rebuildHook = [killAt](const QString &table, TRebuildStep step) {
        // SIGKILL can't be caught, so no destructor or rollback runs and the database is left as
        // in a real crash.
        if (table == u"Zakaznik" && int(step) == killAt)
            raise(SIGKILL);
    };
    // Normally not survived. If the step were never reached, the child would end with an ordinary
    // exit code and the parent's check would fail.
    s.restructureDatabase(&c, QStringLiteral("TESTER"), 0, true, true, true);
}

// Run only as the child of ConnectedUsers: holds a connection until released.
TEST(ChildProcess, HoldsAConnection)
{
    const QString connection = qEnvironmentVariable("KVORIX_CHILD_CONNECTION");
    if (connection.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    TConnection c(connection);
    c.open();
    // A real query shows that the connection works before the ready file announces it.
    QSqlQuery(c.database()).exec(QStringLiteral("select count(*) from SYS_DDEF"));
    QFile(qEnvironmentVariable("KVORIX_CHILD_READY")).open(QIODevice::WriteOnly);
    // Gives up after 30 seconds, so the child does not linger if the parent never creates the
    // file.
    for (int i = 0; i < 600 && !QFile::exists(qEnvironmentVariable("KVORIX_CHILD_RELEASE")); ++i)
        QThread::msleep(50);
}

TEST_P(RebuildFaults, KilledProcessLosesNoRow)
{
    const QStringList customers = rows(QStringLiteral("Zakaznik"), QStringLiteral("Id"), kV1Columns);
    const QStringList orders = rows(QStringLiteral("Objednavka"), QStringLiteral("Id"));
    int version = 1;
    // The first step to stop at is the copying of the rows, when the temporary table already
    // exists; the others follow the rebuild to its last step.
    for (TRebuildStep killed : {TRebuildStep::CopyToTemporary, TRebuildStep::CreateTable, TRebuildStep::CopyBack,
                                TRebuildStep::DropTemporary}) {
        SCOPED_TRACE(int(killed));
        TestDefinition next = shape(version++);
        // Saved here, as the child has only the path and no way to build the definition.
        next.save(path(QStringLiteral("next.sdf")));
        // The test's own connection lets go of the file while the child works.
        conn->close();
        const int exit = runChildTest(QStringLiteral("ChildProcess.RestructuresUntilKilled"),
                                      {QStringLiteral("KVORIX_CHILD_CONNECTION=") + connectionString,
                                       QStringLiteral("KVORIX_CHILD_SDF=") + path(QStringLiteral("next.sdf")),
                                       QStringLiteral("KVORIX_CHILD_KILL_STEP=%1").arg(int(killed))},
                                      120);
        // Proves that the child died at the chosen step and neither finished nor ran into the time
        // limit, which would give -1000.
        EXPECT_EQ(exit, -SIGKILL);
        conn->open();
        expectNoRowLost("after the kill");
        EXPECT_EQ(flag(), QStringLiteral("1"));
        // The same definition again, now from this process, has to recover what the killed one
        // left.
        restructure(next, QStringLiteral("next.sdf"), 0, true);
        expectEveryRowInPlace(customers, orders);
    }
}

// Each of these tests runs once for each backend. The ChildProcess tests are plain ones and stay
// outside, so their names are fixed and a filter picks exactly one.
INSTANTIATE_TEST_SUITE_P(Db, SmallRestructuring, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, RebuildFaults, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
