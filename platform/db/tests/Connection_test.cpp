#include "DatabaseErrors.h"
#include "DbFixture.h"
#include "OpenDatabaseFiles.h"
#include "TCommand.h"
#include "TDataSet.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

class ConnectionTest : public DbSchemaTest {
protected:
    int count(const QString &sql)
    {
        QSqlQuery q(conn->database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// Closing lets go of the statements prepared on the connection; commands and an
// open data set prepare them again, after an explicit open and without one.
TEST_P(ConnectionTest, CommandsAndDataSetsWorkOnAfterACloseAndOpen)
{
    TCommand cmd(conn.get());
    cmd.setCommandText(QStringLiteral("insert into Udalost (Popis) values (:p)"));
    cmd.parameters().paramByName("p").setValue(QStringLiteral("before"));
    EXPECT_EQ(cmd.execute(), 1);
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("select Kod, Jmeno from Osoba order by Kod"));
    ds.open();
    ds.edit();
    ds.fieldByName("Jmeno").setAsString(QStringLiteral("Nováková"));
    ds.post();

    for (bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "closed and opened" : "closed");
        conn->close();
        EXPECT_FALSE(conn->connected());
        if (reopen)
            conn->open();
        cmd.parameters().paramByName("p").setValue(QStringLiteral("after"));
        EXPECT_EQ(cmd.execute(), 1);
        ds.edit();
        ds.fieldByName("Jmeno").setAsString(reopen ? QStringLiteral("Nováková 2") : QStringLiteral("Nováková 3"));
        ds.post();
        ds.append();
        ds.fieldByName("Kod").setValue(reopen ? 10 : 11);
        ds.fieldByName("Jmeno").setAsString(QStringLiteral("Nový"));
        ds.post();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Udalost where Popis = 'after'")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Osoba where Jmeno = 'Nováková 3'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Osoba where Kod in (10, 11)")), 2);
}

// A close in one thread never pulls another thread's connection away: a worker
// writes on, in transactions and through a data set, while the main thread
// closes and opens again and again, and every row is stored.
TEST_P(ConnectionTest, WorkerWritesOnWhileAnotherThreadCloses)
{
    constexpr int kBatches = 12, kBatch = 10;
    std::atomic<bool> done{false};
    std::atomic<int> batchesDone{0};
    QString failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            TCommand cmd(conn.get());
            cmd.setCommandText(QStringLiteral("insert into Udalost (Popis) values (:p)"));
            TDataSet ds(conn.get());
            ds.setSQL(QStringLiteral("select Kod, Jmeno from Osoba where Kod < 0"));
            ds.open();
            for (int b = 0; b < kBatches; ++b) {
                conn->beginTransaction();
                for (int i = 0; i < kBatch; ++i) {
                    cmd.parameters().paramByName("p").setValue(QStringLiteral("w%1").arg(b * kBatch + i));
                    cmd.execute();
                }
                conn->commit();
                ds.append();
                ds.fieldByName("Kod").setValue(100 + b);
                ds.fieldByName("Jmeno").setAsString(QStringLiteral("W"));
                ds.post();
                ++batchesDone;
            }
        } catch (const TGException &e) {
            failure = e.message();
        }
        done = true;
    }));
    worker->start();
    int closes = 0;
    while (!done || closes < 3) {
        conn->close();
        conn->open();
        ++closes;
        // The main thread keeps working on its own connection meanwhile.
        EXPECT_GE(count(QStringLiteral("select count(*) from Osoba")), 3);
    }
    worker->wait();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(batchesDone, kBatches);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Udalost")), kBatches * kBatch);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Osoba where Kod >= 100")), kBatches);
}

// A thread's Qt connection is its own: a close in the main thread leaves it
// alone while the thread runs, and it is gone by the time wait() returns on
// the finished thread, even while the thread's own last objects are still
// going (whoever waited may remove the database or end the program then).
TEST_P(ConnectionTest, AThreadsConnectionGoesWithTheThread)
{
    // Held by the thread until the main thread has looked: the thread's
    // objects made after its connection go before the connection's own.
    struct Gate {
        std::shared_ptr<std::atomic<bool>> looked;
        ~Gate()
        {
            QDeadlineTimer deadline(30000);
            while (looked && !looked->load() && !deadline.hasExpired())
                QThread::msleep(1);
        }
    };
    QString workerName;
    std::atomic<int> step{0};
    const auto looked = std::make_shared<std::atomic<bool>>(false);
    bool stillOpen = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerName = conn->database().connectionName();
        thread_local Gate gate;
        gate.looked = looked;
        step = 1;
        while (step != 2)
            QThread::yieldCurrentThread();
        stillOpen = QSqlDatabase::database(workerName, false).isOpen();
    }));
    worker->start();
    while (step != 1)
        QThread::yieldCurrentThread();
    conn->close();
    step = 2;
    worker->wait();
    const bool goneAtWait = !QSqlDatabase::connectionNames().contains(workerName);
    *looked = true;
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(goneAtWait) << "the finished thread's connection is still there";
}

// Procedure texts run as they stand: ":m" is the procedure's own variable.
TEST_P(ConnectionTest, ProcedureTextsRunUnprepared)
{
    if (firebird()) {
        conn->executeDirect(QStringLiteral(
            "create trigger Udalost_Popis for Udalost before insert as\n"
            "declare variable m integer;\n"
            "begin\n"
            "  select count(*) from Udalost into :m;\n"
            "  new.Popis = new.Popis || ' ' || :m;\n"
            "end"));
        conn->executeDirect(QStringLiteral(
            "execute block as\n"
            "declare variable m integer;\n"
            "begin\n"
            "  select max(Kod) from Osoba into :m;\n"
            "  insert into Osoba (Kod, Jmeno) values (:m + 1, 'Blok');\n"
            "end"));
    } else {
        conn->executeDirect(QStringLiteral(
            "create trigger Udalost_Popis after insert on Udalost begin\n"
            "  update Udalost set Popis = Popis || ' ' || (select count(*) - 1 from Udalost) where Id = new.Id;\n"
            "end"));
        conn->executeDirect(QStringLiteral("insert into Osoba (Kod, Jmeno) select max(Kod) + 1, 'Blok' from Osoba"));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Osoba where Kod = 4 and Jmeno = 'Blok'")), 1);
    // A command that does not look for parameters runs its text the same way.
    TCommand cmd(conn.get());
    cmd.setParamCheck(false);
    cmd.setCommandText(QStringLiteral("insert into Udalost (Popis) values ('a:b')"));
    EXPECT_EQ(cmd.parameters().count(), 0);
    cmd.execute();
    cmd.execute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Udalost where Popis = 'a:b 1'")), 1);
    EXPECT_THROW(conn->executeDirect(QStringLiteral("execute nothing")), EDatabaseError);
    // And so does a data set's execSQL.
    TDataSet ds(conn.get());
    ds.setParamCheck(false);
    ds.setSQL(firebird() ? QStringLiteral("execute block as\n"
                                          "declare variable m integer;\n"
                                          "begin\n"
                                          "  select max(Kod) from Osoba into :m;\n"
                                          "  insert into Osoba (Kod, Jmeno) values (:m + 1, 'Sada');\n"
                                          "end")
                         : QStringLiteral("insert into Osoba (Kod, Jmeno) select max(Kod) + 1, 'Sada' from Osoba"));
    ds.execSQL();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Osoba where Kod = 5 and Jmeno = 'Sada'")), 1);
}

// A prepared look-up answers the first row (or all rows) of its statement each time it runs,
// in and out of transactions, and lets go of the rest at once: the table can be
// dropped on the same connection right after.
TEST_P(ConnectionTest, ALookUpAnswersTheFirstRowEachTimeItRuns)
{
    TCommand lookUp(conn.get());
    lookUp.setCommandText(QStringLiteral("select Kod, Jmeno from Osoba where Kod >= :k order by Kod"));
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside");
        if (inTransaction)
            conn->beginTransaction();
        lookUp.parameters().paramByName("k").setValue(2);
        const QVariantList row = lookUp.executeRow();
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row.at(0).toInt(), 2);
        lookUp.parameters().paramByName("k").setValue(1000);
        EXPECT_TRUE(lookUp.executeRow().isEmpty());
        if (inTransaction)
            conn->commit();
    }
    lookUp.parameters().paramByName("k").setValue(2);
    const QList<QVariantList> rows = lookUp.executeRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).at(0).toInt(), 3);
    conn->executeDirect(QStringLiteral("drop table Udalost"));
}

// The failures a user can cause come in the system's words, never with the
// statement.
TEST_P(ConnectionTest, FailuresSpeakTheSystemsWordsWithoutTheStatement)
{
    const struct {
        const char *sql;
        const char *message; // the start of it
        const char *name;    // the name it quotes, in any case
    } cases[] = {
        {"insert into Osoba (Kod, Jmeno) values (1, 'Znovu')", "Duplicitní hodnota klíče", ""},
        {"insert into Osoba (Kod) values (40)", "Pole „", "„Osoba.Jmeno“"},
        {"insert into Chybi values (1)", "Tabulka „", "„Chybi“"},
        {"select Nic from Osoba", "Pole „", "„Nic“"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            conn->execute(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no failure";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.name), Qt::CaseInsensitive)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(c.sql), Qt::CaseInsensitive)) << "the statement shown";
        }
    }
    EXPECT_TRUE(isKeyViolation(databaseErrorMessage(QStringLiteral("UNIQUE constraint failed: Osoba.Kod"))));
    // Work that stops while the database refuses everything still knows it in the system's words.
    EXPECT_TRUE(isDatabaseUnavailable(databaseErrorMessage(QStringLiteral("database is locked"))));
    EXPECT_FALSE(isDatabaseUnavailable(databaseErrorMessage(QStringLiteral("no such table: T2"))));
    EXPECT_EQ(databaseErrorMessage(QStringLiteral("NOT NULL constraint failed: Osoba.Jmeno")),
              QStringLiteral("Pole „Osoba.Jmeno“ musí být vyplněno."));
    EXPECT_EQ(databaseErrorMessage(QStringLiteral("no such table: T2")),
              QStringLiteral("Tabulka „T2“ v databázi neexistuje."));
    EXPECT_EQ(databaseErrorMessage(QStringLiteral("near \"selec\": syntax error")),
              QStringLiteral("near \"selec\": syntax error"));
    // A connection that is gone, or a database shut down on the server, in
    // the system's words; both stop work as the server's own words do.
    const QString lost = QStringLiteral("Spojení s databází bylo přerušeno (server ho ukončil nebo není dostupný).");
    for (const char *text : {"Error writing data to the connection.", "invalid database handle (no active connection)",
                             "Unable to commit transaction connection lost to database"}) {
        EXPECT_EQ(databaseErrorMessage(QLatin1String(text)), lost) << text;
        EXPECT_TRUE(isConnectionLost(databaseErrorMessage(QLatin1String(text)))) << text;
        EXPECT_TRUE(isDatabaseUnavailable(databaseErrorMessage(QLatin1String(text)))) << text;
    }
    const QString shutdown = databaseErrorMessage(QStringLiteral("database /srv/firma.fdb shutdown"));
    EXPECT_TRUE(shutdown.startsWith(QStringLiteral("Databáze je na serveru odstavena"))) << shutdown.toStdString();
    EXPECT_TRUE(isConnectionLost(shutdown));
}

// A SQLite file that cannot grow (its disk full) refuses the write in the
// system's words, as a failure that stops work until there is room; every row
// written before it stays, and the file works on once it may grow again.
TEST_P(ConnectionTest, AFullSQLiteFileSaysSoAndKeepsEveryRowBeforeIt)
{
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "the limit of a SQLite file";
    const int pages = count(QStringLiteral("pragma page_count"));
    ASSERT_GT(pages, 0);
    count(QStringLiteral("pragma max_page_count = %1").arg(pages + 4));
    TCommand cmd(conn.get());
    cmd.setCommandText(QStringLiteral("insert into Udalost (Popis) values (:p)"));
    const int before = count(QStringLiteral("select count(*) from Udalost"));
    int stored = 0;
    QString failure;
    for (int i = 0; i < 1000 && failure.isEmpty(); ++i) {
        cmd.parameters().paramByName("p").setValue(QString(2000, QLatin1Char('a' + i % 26)));
        try {
            cmd.execute();
            ++stored;
        } catch (const EDatabaseError &e) {
            failure = e.message();
        }
    }
    EXPECT_EQ(failure, QStringLiteral("Na disku není dost volného místa."));
    EXPECT_TRUE(isDatabaseUnavailable(failure));
    EXPECT_GT(stored, 0);

    conn->close();
    conn->open();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Udalost")), before + stored);
    cmd.parameters().paramByName("p").setValue(QStringLiteral("room again"));
    EXPECT_EQ(cmd.execute(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

// A SQLite connection string must name the database file: without one SQLite
// would open a database of its own that vanishes with every write in it.
TEST(ConnectionString, SQLiteWithoutItsFileIsRefused)
{
    const char *texts[] = {
        "Provider=SQLite",
        "Provider=SQLite;Data Sorce=/tmp/kvorix-nowhere.db",
        "Provider=SQLite;Data Source=",
        "Provider=SQLite;Data Source=\"  \";Password=tajne",
    };
    for (const char *text : texts) {
        TConnection c(QString::fromUtf8(text));
        try {
            c.open();
            ADD_FAILURE() << text;
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("V řetězci spojení chybí soubor databáze (Data Source)!")))
                << text << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("tajne")));
        }
        EXPECT_FALSE(c.connected()) << text;
        EXPECT_THROW(c.database(), EDatabaseError) << text;
    }
}

// The open database files are known to the process, which opens them no other
// way (a plain handle closed would drop SQLite's locks on them).
TEST(OpenDatabaseFiles, AConnectionListsItsFileUntilEveryThreadHasClosedIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.db"));
    TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
    EXPECT_FALSE(OpenDatabaseFiles::isOpen(file));
    c.open();
    TConnection second(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("./data.db")));
    second.open();
    for (const char *name : {"data.db", "data.db-wal", "data.db-shm", "data.db-journal"})
        EXPECT_TRUE(OpenDatabaseFiles::isOpen(dir.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_FALSE(OpenDatabaseFiles::isOpen(dir.filePath(QStringLiteral("jiny.db"))));
    EXPECT_THROW(OpenDatabaseFiles::refuse(file), TGException);
    second.close();
    EXPECT_TRUE(OpenDatabaseFiles::isOpen(file)) << "the first connection still holds it";
    c.close();
    EXPECT_FALSE(OpenDatabaseFiles::isOpen(file));
    EXPECT_NO_THROW(OpenDatabaseFiles::refuse(file));
}

// Only a text that reads and writes back as itself counts as SQLite's stored
// form of a date and time (a copy passes it on as it is).
TEST(SqliteDateTimeText, OnlyTheExactStoredFormOfAValidMoment)
{
    const std::pair<const char *, bool> cases[] = {
        {"2024-02-29 23:59:59.999", true},  {"0001-01-01 00:00:00.000", true},
        {"2023-02-29 00:00:00.000", false}, {"2024-13-01 00:00:00.000", false},
        {"2024-01-01 24:00:00.000", false}, {"2024-01-01 10:60:00.000", false},
        {"0000-01-01 00:00:00.000", false}, {"2024-01-01T10:00:00.000", false},
        {"2024-01-01 10:00:00.5", false},   {"2024-01-01", false},
        {"2024-01-01 10:00:00.0000", false}, {"2024-01-01 1a:00:00.000", false},
        {"2024/01/01 10:00:00.000", false},
    };
    for (const auto &[text, stored] : cases) {
        EXPECT_EQ(TConnection::isSqliteDateTimeText(QString::fromLatin1(text)), stored) << text;
        // Whatever passes is what writing its parsed moment makes.
        if (stored) {
            EXPECT_EQ(TConnection::sqliteDateTimeText(TConnection::parseDateTimeText(QString::fromLatin1(text))),
                      QString::fromLatin1(text));
        }
    }
}
