// Writes that meet another connection's lock, on both databases: they wait,
// bounded by the lock time-out, between the pulses of the window thread's
// indicator (the windows stay painted), pass once the other connection lets
// go, stop at Storno, and say who holds the data; the record being edited
// stays as it was typed. Without an indicator the database itself waits, as
// long as the time-out and no longer.

#include "DbFixture.h"

#include "DatabaseErrors.h"
#include "LockWait.h"
#include "TCommand.h"
#include "TField.h"
#include "TerminationSignal.h"

#include <future>
#include <thread>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Counts its pulses; a pulse may run work (the other program ending its
// transaction) and answer Storno.
class TCountingIndicator : public TLockWaitIndicator {
public:
    explicit TCountingIndicator(std::function<bool(int)> atPulse) : m_atPulse(std::move(atPulse)) {}
    bool pulse() override { return m_atPulse(++pulses); }
    int pulses = 0;

private:
    std::function<bool(int)> m_atPulse;
};

class LockWaitTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("create table Zamek (Id integer not null primary key, Jmeno varchar(40))"));
        exec(QStringLiteral("insert into Zamek (Id, Jmeno) values (1, 'puvodni')"));
        const QString cs = conn->connectionString() + QStringLiteral(";BusyTimeout=1500");
        writer = std::make_unique<TConnection>(cs);
        holder = std::make_unique<TConnection>(cs);
        writer->open();
        holder->open();
    }
    void TearDown() override
    {
        setLockWaitIndicator(nullptr);
        if (holder && holder->inTransaction())
            holder->rollback();
        record.reset();
        writer.reset();
        holder.reset();
        DbTest::TearDown();
    }
    // The indicator of this thread's waits: each pulse goes to the function.
    void pulsing(std::function<bool(int)> atPulse)
    {
        pulses = 0;
        setLockWaitIndicator([this, atPulse] {
            return std::make_unique<TCountingIndicator>([this, atPulse](int n) {
                pulses = n;
                return atPulse(n);
            });
        });
    }
    // The other program holds the row while its transaction runs (it writes
    // the value the row has: the save may go on once it lets go).
    void holdTheRow()
    {
        holder->beginTransaction();
        holder->execute(QStringLiteral("update Zamek set Jmeno = Jmeno where Id = 1"));
    }
    // The record edited and typed into, not yet saved.
    void typeInto(const QString &text)
    {
        record = std::make_unique<TDataSet>(writer.get());
        record->setSQL(QStringLiteral("select Id, Jmeno from Zamek"));
        record->open();
        record->edit();
        record->fieldByName(QStringLiteral("Jmeno")).setValue(text);
    }
    QString stored()
    {
        TConnection reader(conn->connectionString());
        reader.open();
        auto ds = std::make_unique<TDataSet>(&reader);
        ds->setSQL(QStringLiteral("select Jmeno from Zamek where Id = 1"));
        ds->open();
        const QString value = ds->field(0)->asString().trimmed();
        ds.reset();
        reader.close();
        return value;
    }

    std::unique_ptr<TConnection> writer, holder;
    std::unique_ptr<TDataSet> record;
    int pulses = 0;
};

// The other program ends its transaction while the save waits: the save
// passes, and the wait went by in pulses; a record's post and a command alike
// (the command, prepared before, runs again in a transaction of its own).
TEST_P(LockWaitTest, ASaveWaitsBetweenPulsesAndPassesWhenTheOtherLetsGo)
{
    pulsing([this](int n) {
        if (n == 5)
            holder->commit();
        return false;
    });
    TCommand command(writer.get());
    command.setCommandText(QStringLiteral("update Zamek set Jmeno = :jmeno where Id = 1"));
    command.parameters().paramByName(QStringLiteral("jmeno")).setValue(QStringLiteral("prikazem"));
    command.prepare();
    const std::pair<const char *, std::function<void()>> saves[] = {
        {"a record's post", [&] {
             typeInto(QStringLiteral("zaznamem"));
             record->post();
         }},
        {"a command", [&] { command.execute(); }},
    };
    for (const auto &[what, save] : saves) {
        SCOPED_TRACE(what);
        holdTheRow();
        pulses = 0;
        save();
        EXPECT_GE(pulses, 5);
    }
    EXPECT_EQ(stored(), QStringLiteral("prikazem"));
}

// The other program holds on past the time-out, or Storno is pressed: the
// save stops with who holds the data, and the record keeps what was typed,
// to be saved once the data are free.
TEST_P(LockWaitTest, ATimeOutOrStornoSaysWhoHoldsTheDataAndKeepsWhatWasTyped)
{
    for (const bool storno : {false, true}) {
        SCOPED_TRACE(storno ? "Storno" : "the time-out");
        holdTheRow();
        pulsing([storno](int n) { return storno && n == 3; });
        const QString typed = storno ? QStringLiteral("po Stornu") : QStringLiteral("po cekani");
        typeInto(typed);
        QString message = messageOf([&] { record->post(); });
        EXPECT_TRUE(message.startsWith(heldByAnotherMessage())) << message.toStdString();
        if (storno) {
            EXPECT_EQ(pulses, 3);
        } else {
            EXPECT_GT(pulses, 3);
        }
        if (firebird()) {
            // The server names the holder's attachment: this process.
            EXPECT_TRUE(message.contains(QStringLiteral("(proces %1)").arg(::getpid()))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("uživatel databáze"))) << message.toStdString();
        }
        ASSERT_TRUE(record->isEditing());
        EXPECT_EQ(record->fieldByName(QStringLiteral("Jmeno")).asString(), typed);
        holder->rollback();
        record->post();
        EXPECT_EQ(stored(), typed);
    }
}

// Outside the window thread (no indicator) the database waits for the lock
// itself, bounded by the time-out, and the failure says the same.
TEST_P(LockWaitTest, WithoutWindowsTheDatabaseWaitsNoLongerThanTheTimeOut)
{
    holdTheRow();
    const QString message =
        messageOf([&] { writer->execute(QStringLiteral("update Zamek set Jmeno = 'zapsano' where Id = 1")); });
    EXPECT_TRUE(message.startsWith(heldByAnotherMessage())) << message.toStdString();
    holder->commit();
    writer->execute(QStringLiteral("update Zamek set Jmeno = 'zapsano' where Id = 1"));
    EXPECT_EQ(stored(), QStringLiteral("zapsano"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LockWaitTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

// A database file in the folder with the table Zamek and its row.
QString databaseWithTheRow(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("data.db"));
    TConnection made(QStringLiteral("Provider=SQLite;Data Source=%1").arg(file));
    made.execute(QStringLiteral("create table Zamek (Id integer not null primary key, Jmeno varchar(40))"));
    made.execute(QStringLiteral("insert into Zamek (Id, Jmeno) values (1, 'puvodni')"));
    made.close();
    return file;
}

// Another program (a process of its own) holds SQLite's write lock: the
// failure names it by its process.
TEST(SQLiteLockHolder, AnotherProcessIsNamed)
{
    QTemporaryDir dir;
    const QString file = databaseWithTheRow(dir);
    int held[2], done[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(done), 0);
    const QByteArray path = QFile::encodeName(file);
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3 *db = nullptr;
        char byte = 0;
        if (sqlite3_open(path.constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
            ::write(held[1], "h", 1) != 1 || ::read(done[0], &byte, 1) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    TConnection writer(QStringLiteral("Provider=SQLite;Data Source=%1;BusyTimeout=500").arg(file));
    const QString message =
        messageOf([&] { writer.execute(QStringLiteral("update Zamek set Jmeno = 'zapsano' where Id = 1")); });
    EXPECT_TRUE(message.startsWith(heldByAnotherMessage() + QStringLiteral("\rData drží program „")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("(proces %1)").arg(child))) << message.toStdString();
    ASSERT_EQ(::write(done[1], "d", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    writer.execute(QStringLiteral("update Zamek set Jmeno = 'zapsano' where Id = 1"));
    writer.close();
    for (int fd : {held[0], held[1], done[0], done[1]})
        ::close(fd);
}

// Asked to end (SIGTERM), a write still waits a moment for the lock another
// connection holds (its last batch, its lease) and is stored; a lock held
// past that moment is waited for no longer, however long the busy time-out.
// In a process of its own: the request cannot be taken back.
TEST(SQLiteLockWait, AskedToEndAWriteWaitsAMomentAndNoLonger)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString file = databaseWithTheRow(dir);
    // Whether the write is stored while another connection holds the lock
    // for that long, or until the write gave up.
    const auto outcome = [&file](std::optional<int> holdMs) {
        TConnection writer(QStringLiteral("Provider=SQLite;Data Source=%1;BusyTimeout=600000").arg(file));
        writer.open();
        std::promise<void> held, done;
        std::thread holder([&] {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(file).constData(), &db);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            held.set_value();
            if (holdMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(*holdMs));
            else
                done.get_future().wait();
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        held.get_future().wait();
        bool stored = true;
        try {
            writer.execute(QStringLiteral("update Zamek set Jmeno = 'zapsano' where Id = 1"));
        } catch (const EDatabaseLocked &) {
            stored = false;
        }
        if (!holdMs)
            done.set_value();
        holder.join();
        return stored;
    };
    EXPECT_EXIT(
        {
            requestTermination();
            const bool aMoment = outcome(200);
            const bool longer = outcome(std::nullopt);
            std::_Exit(aMoment && !longer ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
