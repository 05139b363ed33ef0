// The daily read through the program's own task runner with the real Orvel,
// Tarnik and Ombrel driver libraries, against the project's simulators and
// the private Dovecot server, on SQLite and Firebird, under each fault a read
// meets: the database locked by another connection past its busy time-out,
// the connection dropped, the program killed at random moments (a child
// process killed with SIGKILL, then another read), line noise inside a record.
// After each, the next read leaves every punch the terminal ever held in the
// database exactly once, and no punch that it never held; the punch of a card
// that belongs to nobody is kept and does not keep the terminal from being
// cleared. What a terminal sends is never dropped or stalled at its edges: a
// card whose code the terminal shortened finds its holder, a record no
// terminal can mean or that cannot be decoded is kept aside whole while the
// terminal is emptied, a clock gone wrong loses no punch, and the holder of a
// card at the punch's moment owns it.

#include "TerminalDbTest.h"

#include "MailFixtures.h"
#include "OrvelSimulator.h"
#include "TarnikSimTransports.h"

#include "TCommand.h"
#include "TDataSet.h"
#include "THistorySpool.h"
#include "TOffLineTerminal.h"
#include "TTerminalTaskRunner.h"
#include "UnknownCardCredit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

namespace {

using kvorix::testkit::OrvelFaults;
using kvorix::testkit::OrvelSimulator;
using kvorix::testkit::tarniksim::SimTerminal;
using kvorix::testkit::tarniksim::TarnikSimLine;
using kvorix::testkit::tarniksim::TarnikSimTcpServer;

// The first value of a query on a connection.
QVariant firstValue(TConnection &connection, const QString &sql)
{
    TCommand query(&connection);
    query.setCommandText(sql);
    const QVariantList row = query.executeRow();
    return row.isEmpty() ? QVariant() : row.at(0);
}

struct Punch {
    QString card;
    QDateTime when;
    int operation = 1;
};

// A terminal of one family on its simulator, as the Terminal row reaches it.
class SimulatedTerminal {
public:
    virtual ~SimulatedTerminal() = default;
    // Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry.
    virtual QVariantList row() const = 0;
    // The card of the n-th person, written as the family's terminals read cards.
    virtual QString card(int n) const = 0;
    // The terminal records a punch; publish() hands what it recorded over
    // where the family hands it over (a mail of the Ombrel terminal).
    virtual void record(const Punch &punch) = 0;
    // Seconds that a stamp of the family tells apart (a TR100 keeps minutes).
    virtual int resolution() const { return 1; }
    virtual void publish() {}
    // The terminal holds no punch that the host has not confirmed.
    virtual bool cleared() const = 0;
    // One record of the next read has a byte changed on the line; false
    // where the family has no line.
    virtual bool disturb() { return false; }
    virtual void calm() {}
};

class OrvelTerminal final : public SimulatedTerminal {
public:
    QVariantList row() const override
    {
        return {QStringLiteral("Orvel"), QStringLiteral("ORVEL_T"), 1, QStringLiteral("127.0.0.1"), sim.port(),
                QStringLiteral("Comm timeout=300\rComm attempts=5")};
    }
    QString card(int n) const override { return QStringLiteral("00000C%1").arg(n, 4, 10, QLatin1Char('0')); }
    void record(const Punch &p) override
    {
        const QDate d = p.when.date();
        const QTime t = p.when.time();
        sim.addRecord(OrvelSimulator::record(p.card, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                             p.operation));
    }
    bool cleared() const override { return sim.historyCount() == 0; }
    bool disturb() override
    {
        // Every third datagram of the terminal arrives with a changed byte.
        OrvelFaults faults;
        faults.corruptReplyEvery = 3;
        sim.setFaults(faults);
        return true;
    }
    void calm() override { sim.setFaults(OrvelFaults{}); }

    OrvelSimulator sim{30, 1};
};

class TarnikTerminal final : public SimulatedTerminal {
public:
    TarnikTerminal()
    {
        SimTerminal terminal;
        terminal.address = 1;
        terminal.typeIndex = 0;
        terminal.serial = "SN0000000001";
        line.addTerminal(terminal);
        server = std::make_unique<TarnikSimTcpServer>(line);
    }
    QVariantList row() const override
    {
        return {QStringLiteral("Tarnik"), QStringLiteral("TR100"), 1, QStringLiteral("127.0.0.1"), server->port(),
                QStringLiteral("Address=1")};
    }
    QString card(int n) const override { return QStringLiteral("%1").arg(n, 16, 10, QLatin1Char('0')); }
    void record(const Punch &p) override { line.addPassage(1, p.card, p.operation, p.when); }
    int resolution() const override { return 60; }
    bool cleared() const override { return line.terminal(1).history.isEmpty(); }

    TarnikSimLine line;
    std::unique_ptr<TarnikSimTcpServer> server;
};

class OmbrelTerminal final : public SimulatedTerminal {
public:
    // The driver turns to TLS where the server offers it and checks the
    // server's certificate (the reads in child processes too).
    explicit OmbrelTerminal(const Pop3Server &pop3) : server(pop3), mailbox(pop3)
    {
        qputenv("SSL_CERT_FILE", server.certificate.toUtf8());
    }
    ~OmbrelTerminal() override { qunsetenv("SSL_CERT_FILE"); }
    QVariantList row() const override
    {
        return {QStringLiteral("Ombrel"), QStringLiteral("OMBREL"), 0, QString(), 0,
                QStringLiteral("Stahovat data mailem=ANO\r\nPOP3 server=%1\r\nPOP3 port=%2\r\nPOP3 user=%3\r\n"
                               "POP3 password=%4\r\nAttachement mask=*.txt")
                    .arg(server.host)
                    .arg(server.port)
                    .arg(mailbox.user(), server.password)};
    }
    QString card(int n) const override { return QStringLiteral("K%1").arg(n, 4, 10, QLatin1Char('0')); }
    void record(const Punch &p) override
    {
        lines += QStringLiteral("T1,%1,%2,%3,%4\r\n")
                     .arg(p.card, p.when.toString(QStringLiteral("yyyyMMdd")))
                     .arg(p.operation)
                     .arg(p.when.toString(minutes ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss")))
                     .toLatin1();
    }
    int resolution() const override { return minutes ? 60 : 1; }
    void publish() override
    {
        if (lines.isEmpty())
            return;
        mailbox.deliver(mailMessage(QStringLiteral("Ombrel T1"), {{QStringLiteral("karty%1.txt").arg(++mails), lines}}));
        lines.clear();
    }
    bool cleared() const override
    {
        return mailbox.count() == 0
            && !QFile::exists(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kvorix/Ombrel/_IMP_T1.Kyl"));
    }

    Pop3Server server;
    Pop3Mailbox mailbox;
    QByteArray lines;
    int mails = 0;
    // Lines with the time as hours and minutes.
    bool minutes = false;
};

class DailyRead : public TerminalDbTest {
protected:
    // The private Dovecot server of the run; under CI its absence fails the test.
    static Pop3Server mailServer()
    {
        const Pop3Server pop3 = Pop3Server::fromEnvironment();
        if (!pop3.isAvailable() && qEnvironmentVariable("CI") == QLatin1String("true"))
            ADD_FAILURE() << "The Dovecot server of the CI run is not in the environment (KVORIX_POP3_PORT)";
        return pop3;
    }
    // The Ombrel terminal T1 on that server; none (the test skipped) without one.
    OmbrelTerminal *useOmbrel()
    {
        const Pop3Server pop3 = mailServer();
        if (!pop3.isAvailable())
            return nullptr;
        auto family = std::make_unique<OmbrelTerminal>(pop3);
        OmbrelTerminal *ombrel = family.get();
        use(std::move(family));
        return ombrel;
    }

    static constexpr int persons = 3;

    // The terminal T1 of the family with its permitted operations, and the
    // persons who hold the family's cards.
    void use(std::unique_ptr<SimulatedTerminal> family)
    {
        terminal = std::move(family);
        const QVariantList r = terminal->row();
        exec(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, TextNaTerminalu, SMTPport, remoteBrokerPort, "
                            "Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry) values ('T1', 'Vrátnice', 1, "
                            "'Vítejte', 25, 15500, :d, :t, :c, :h, :p, :params)"),
             r);
        permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("1"));
        permitOperation(QStringLiteral("T1"), QStringLiteral("02"), 2, QStringLiteral("2"));
        for (int n = 1; n <= persons; ++n)
            addPerson(QStringLiteral("RC%1").arg(n), QString::number(n), terminal->card(n));
        readConnection = connectionString + QStringLiteral(";BusyTimeout=300");
    }

    // n punches more, a minute apart (Tarnik terminals keep no seconds), of the
    // persons in turn; with a card of nobody's, when told; at that second of
    // the minute, when given.
    void punch(int n, bool ofNobody = false, int second = 0)
    {
        for (int i = 0; i < n; ++i, ++punched) {
            const Punch p{terminal->card(ofNobody ? persons + 1 : 1 + punched % persons),
                          QDateTime(QDate(2024, 3, 5), QTime(6, 0, second)).addSecs(60 * punched), 1 + punched % 2};
            terminal->record(p);
            (ofNobody ? heldOfNobody : held)
                << QStringLiteral("%1|%2|0%3").arg(p.card, p.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).arg(p.operation);
        }
        terminal->publish();
    }
    // The rows of a table as "card|time|operation", sorted.
    QStringList rowsOf(const QString &table, const QString &time)
    {
        QStringList rows;
        TDataSet data(conn.get());
        data.setSQL(QStringLiteral("select Karta, %1, KodOperace from %2").arg(time, table));
        data.open();
        for (; !data.eof(); data.next())
            rows << QStringLiteral("%1|%2|%3")
                        .arg(data.fieldByName(QStringLiteral("Karta")).asString().trimmed(),
                             data.fieldByName(time).asQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             data.fieldByName(QStringLiteral("KodOperace")).asString().trimmed());
        rows.sort();
        return rows;
    }

    // One daily read as the program runs it, on a connection of its own; the
    // hook sees the off-line terminal before its reads.
    int read(std::function<void(TOffLineTerminal &)> prepared = {})
    {
        TConnection connection(readConnection);
        connection.open();
        TTerminalTaskRunner runner(connection, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
        runner.setShowUI(false);
        runner.setClock([] { return at(18, 0); });
        if (prepared)
            runner.setTerminalPrepared(std::move(prepared));
        const int result = runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
        log = runner.lastReporter()->GetLogText();
        finalMessage = runner.lastReporter()->GetFinalMessage();
        return result;
    }

    // A read as another account of this computer, with a spool of its own
    // (what it leaves there is stored by its next read, which this one
    // makes too); then this account's next read.
    int readAsAnotherAccount()
    {
        QTemporaryDir state;
        const bool set = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        const QByteArray own = qgetenv("XDG_STATE_HOME");
        int result = 0;
        {
            qputenv("XDG_STATE_HOME", state.path().toUtf8());
            const auto back = qScopeGuard([&] { set ? qputenv("XDG_STATE_HOME", own) : qunsetenv("XDG_STATE_HOME"); });
            result = read();
        }
        const QString theirs = log, theirFinal = finalMessage;
        EXPECT_EQ(read(), 0) << "this account's next read: " << log.toStdString();
        log = theirs;
        finalMessage = theirFinal;
        return result;
    }

    // Every punch the terminal held is stored once, no other, and the
    // terminal holds nothing the host has not stored.
    void expectEveryPunchOnce(const char *after)
    {
        SCOPED_TRACE(after);
        QStringList expected = held;
        expected.sort();
        EXPECT_EQ(rowsOf(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace")), expected)
            << log.toStdString();
        // The punches of nobody's card, kept with their card; no punch that no terminal held.
        expected = heldOfNobody;
        expected.sort();
        EXPECT_EQ(rowsOf(QStringLiteral("HistoriePruchodu"), QStringLiteral("DatumCasPruchodu")), expected);
        EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Uspesny = 0 and RC is null")),
                  heldOfNobody.size());
        EXPECT_TRUE(terminal->cleared());
        EXPECT_FALSE(QFile::exists(THistorySpool::pathFor(QStringLiteral("T1"), connectionString)));
    }

    // Another connection holds the database's write lock from the moment the
    // terminal is about to be read until the read has ended: on SQLite past
    // the busy time-out, on Firebird on a row the read updates, committed
    // while the read waits for it.
    int lockedRead()
    {
        if (!firebird()) {
            std::unique_ptr<TConnection> locker;
            const int result = read([&](TOffLineTerminal &) {
                locker = newConnection();
                locker->beginTransaction();
                locker->execute(QStringLiteral("update OperaceDochazky set Popis = Popis"));
            });
            locker->rollback();
            return result;
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool locked = false;
        bool readEnded = false;
        std::thread holder;
        const int result = read([&](TOffLineTerminal &) {
            holder = std::thread([&] {
                TConnection lock(connectionString);
                lock.open();
                lock.beginTransaction();
                lock.execute(QStringLiteral("update PuvDochProMonitorovani set Poznamka = Poznamka"));
                std::unique_lock guard(mutex);
                locked = true;
                changed.notify_all();
                // Held until the read has given up: a change committed while
                // the read waits is no refusal, the writer runs its batch again.
                changed.wait(guard, [&] { return readEnded; });
                guard.unlock();
                lock.rollback();
            });
            std::unique_lock guard(mutex);
            changed.wait(guard, [&] { return locked; });
        });
        {
            std::lock_guard guard(mutex);
            readEnded = true;
        }
        changed.notify_all();
        holder.join();
        return result;
    }

    // The connection of the read is lost while it writes the punches.
    int droppedRead()
    {
        return read([this](TOffLineTerminal &t) {
            t.setHistoryBatchHook([this](TConnection &writer, int) {
                if (!firebird())
                    throw EDatabaseError(QStringLiteral("disk I/O error"));
                const QVariant id = firstValue(writer, QStringLiteral("select current_connection from rdb$database"));
                conn->execute(QStringLiteral("delete from mon$attachments where mon$attachment_id = :id"), {id});
            });
        });
    }

    // A read in a child process killed with SIGKILL once the host has taken
    // some of the records (a random number of them, and a random moment after).
    void killedRead(std::mt19937 &random, int records)
    {
        const int taken = std::uniform_int_distribution<int>(0, records)(random);
        const int extraMs = std::uniform_int_distribution<int>(0, 5)(random);
        SCOPED_TRACE(QStringLiteral("killed after %1 records and %2 ms").arg(taken).arg(extraMs).toStdString());
        const QString spool = THistorySpool::pathFor(QStringLiteral("T1"), connectionString);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KVORIX_READ_CONNECTION"), readConnection);
        child.setProcessEnvironment(environment);
        child.setProgram(QStringLiteral(TEST_DAILY_READ_CHILD));
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        while (child.state() == QProcess::Running && spoolRecords(spool) < taken)
            child.waitForFinished(1);
        QThread::msleep(extraMs);
        // The read may have ended by itself before the spool held that many.
        if (child.state() == QProcess::NotRunning)
            return;
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
    }

    // Records in the spool file (its lines after the first).
    static int spoolRecords(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return std::max(0, int(file.readAll().count('\n')) - 1);
    }

    // Every fault in turn, each followed by a read that finds the database whole.
    void everyFault()
    {
        punch(6);
        ASSERT_EQ(read(), 0) << log.toStdString();
        expectEveryPunchOnce("a clean read");

        // A card of nobody's neither loses its punch nor keeps the terminal
        // from being cleared; the read goes well and says what happened and
        // what to do.
        punch(2);
        punch(1, true);
        punch(2);
        EXPECT_EQ(read(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Nenalezen zaměstnanec k načtenému číslu karty/čipu: '%1' !")
                                     .arg(terminal->card(persons + 1))))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("\"Ignorovat neznámá id média\""))) << log.toStdString();
        expectEveryPunchOnce("a card of nobody's");
        EXPECT_EQ(read(), 0) << log.toStdString();

        punch(6);
        EXPECT_EQ(lockedRead(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("Databázi právě mění jiný počítač nebo program.")))
            << log.toStdString();
        EXPECT_EQ(read(), 0) << log.toStdString();
        expectEveryPunchOnce("the database locked");

        punch(6);
        EXPECT_EQ(droppedRead(), 1);
        EXPECT_EQ(read(), 0) << log.toStdString();
        expectEveryPunchOnce("the connection dropped");

        std::mt19937 random(std::random_device{}());
        for (int kill = 0; kill < 2; ++kill) {
            punch(8);
            killedRead(random, 8);
            EXPECT_EQ(read(), 0) << log.toStdString();
            expectEveryPunchOnce("the program killed");
        }

        punch(6);
        if (terminal->disturb()) {
            read();
            terminal->calm();
            EXPECT_EQ(read(), 0) << log.toStdString();
            expectEveryPunchOnce("line noise");
        }
    }

    // A card shown twice at one stored time of the terminal, a read between
    // the two: both punches are stored, a second apart, whatever their
    // operations; each read is a success and leaves the terminal empty. A
    // terminal system that mails its lines (mailed) sends the same line in
    // another mail only when its clerk sends a file again: that line is
    // stored once.
    void twiceAtOneStoredTime(bool mailed = false)
    {
        const struct {
            const char *name;
            int first, second;
        } cases[] = {{"the same operation", 1, 1}, {"another operation", 1, 2}, {"another operation first", 2, 1}};
        const QString card = terminal->card(1);
        QDateTime when(QDate(2024, 3, 6), QTime(7, 0));
        QStringList expected;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            terminal->record({card, when, c.first});
            terminal->publish();
            EXPECT_EQ(read(), 0) << log.toStdString();
            EXPECT_TRUE(terminal->cleared());
            terminal->record({card, when.addSecs(terminal->resolution() - 1), c.second});
            terminal->publish();
            EXPECT_EQ(read(), 0) << log.toStdString();
            EXPECT_TRUE(terminal->cleared());
            expected << QStringLiteral("%1|%2|0%3").arg(card, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).arg(c.first);
            if (!mailed || c.first != c.second)
                expected << QStringLiteral("%1|%2|0%3")
                                .arg(card, when.addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .arg(c.second);
            expected.sort();
            EXPECT_EQ(rowsOf(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace")), expected);
            EXPECT_FALSE(QFile::exists(THistorySpool::pathFor(QStringLiteral("T1"), connectionString)));
            when = when.addSecs(3600);
        }
    }

    std::unique_ptr<SimulatedTerminal> terminal;
    QString readConnection;
    QStringList held;
    QStringList heldOfNobody;
    int punched = 0;
    QString log;
    QString finalMessage;
};

TEST_P(DailyRead, Orvel)
{
    use(std::make_unique<OrvelTerminal>());
    everyFault();
}

// An acknowledgement lost on the line just as someone passes: the record
// offered again cannot be told from a second passage like it, so it is
// stored twice rather than lost, and the event log says so, naming the
// terminal, the card and the time, for a clerk to check.
TEST_P(DailyRead, OrvelARecordDeliveredInDoubtIsToldInTheEventLog)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    punch(3);
    OrvelFaults faults;
    faults.dropAckEvery = 2;
    faults.passageAtDroppedAck =
        OrvelSimulator::record(terminal->card(persons + 1), 2024, 3, 5, 7, 0, 0, 1);
    sim.setFaults(faults);
    EXPECT_EQ(read(), 0) << log.toStdString();
    sim.setFaults(OrvelFaults{});
    EXPECT_TRUE(log.contains(QStringLiteral("Možné opakování záznamu: terminál T1, karta %1, 5.3.2024 6:01:00")
                                 .arg(terminal->card(2))))
        << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GCategory = 'TERMINAL' and GDecription = :d"),
                    {QStringLiteral("Možné opakování záznamu: terminál T1, karta %1, 5.3.2024 6:01:00")
                         .arg(terminal->card(2))}),
              1);
    // The read ended where the count said; the next takes the rest. Stored
    // twice (a second apart), none lost.
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("Karta = :k"), {terminal->card(2)}), 2);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 4);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu")), 1) << "the passage made meanwhile";
    EXPECT_TRUE(terminal->cleared());
}

// Through a broker, the line drops once the reader has asked for the next
// record, before the terminal heard of it (three times) and after the
// terminal let the record go (its next a second punch just like it): the
// terminal's count at the next read tells which, so no punch is stored twice,
// none is lost, and nothing is told as a possible repeat. The record that
// came again is also what a double tap after a taken acknowledgement would
// look like: its copy is kept aside and counted, never in the attendance.
TEST_P(DailyRead, OrvelThroughABrokerWhoseLineDropsAfterTheRequestForTheNextRecord)
{
    use(std::make_unique<OrvelTerminal>());
    useBroker(QStringLiteral("T1"), true);
    using Fault = kvorix::testkit::TTestBroker::Fault;
    for (int drop = 0; drop < 3; ++drop) {
        SCOPED_TRACE(drop);
        punch(4);
        broker->setFault(Fault::DropMidReply, QStringLiteral("receiveOfHistoryRecord"), 1 + drop);
        EXPECT_NE(read(), 0) << log.toStdString();
        EXPECT_EQ(read(), 0) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
        expectEveryPunchOnce("the broker's line dropped before the request");
        EXPECT_TRUE(terminal->cleared());
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy")), drop + 1);
        EXPECT_TRUE(finalMessage.contains(QStringLiteral("(odloženo 1,"))) << finalMessage.toStdString();
    }
    // A double tap: the second is a punch of its own, kept.
    punch(2);
    const int last = punched - 1;
    const Punch twin{terminal->card(1 + last % persons), QDateTime(QDate(2024, 3, 5), QTime(6, 0)).addSecs(60 * last),
                     1 + last % 2};
    terminal->record(twin);
    held << QStringLiteral("%1|%2|0%3")
                .arg(twin.card, twin.when.addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(twin.operation);
    broker->setFault(Fault::DropAfterCall, QStringLiteral("receiveOfHistoryRecord"), 2);
    EXPECT_NE(read(), 0) << log.toStdString();
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
    expectEveryPunchOnce("the broker's line dropped after the terminal let the record go");
    EXPECT_TRUE(terminal->cleared());
}

// The line drops through a broker right after the acknowledgement of the
// last record, which the terminal took, and the same person taps again
// within that second. The terminal then holds as many records as it would
// had it kept the last one, and the tap looks just like it: nothing the
// reader learns tells the two apart. The punch is in the attendance once
// (the tap adds no moment to it) and the copy is kept aside where nothing
// purges it, counted in the result and told with what became of it; so
// also when another account reads next.
TEST_P(DailyRead, OrvelADoubleTapRightAfterADropAtTheAcknowledgementIsKeptAside)
{
    use(std::make_unique<OrvelTerminal>());
    useBroker(QStringLiteral("T1"), true);
    using Fault = kvorix::testkit::TTestBroker::Fault;
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another account reads next" : "this account reads next");
        punch(3);
        const int last = punched - 1;
        const Punch twin{terminal->card(1 + last % persons), QDateTime(QDate(2024, 3, 5), QTime(6, 0)).addSecs(60 * last),
                         1 + last % 2};
        broker->setFault(Fault::DropAfterCall, QStringLiteral("endHistoryReceiving"));
        EXPECT_NE(read(), 0) << log.toStdString();
        EXPECT_TRUE(terminal->cleared()) << "the terminal took the acknowledgement";
        terminal->record(twin);
        terminal->publish();
        EXPECT_EQ(another ? readAsAnotherAccount() : read(), 0) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Záznam z terminálu T1 je odložen: shoduje se s posledním záznamem "
                                                "nepotvrzeného čtení, v docházce je jednou.")))
            << log.toStdString();
        EXPECT_TRUE(finalMessage.contains(QStringLiteral("Záznamů mimo docházku: 1 (odloženo 1,")))
            << finalMessage.toStdString();
        expectEveryPunchOnce("a double tap right after a drop at the acknowledgement");
        EXPECT_TRUE(terminal->cleared());
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy"), QStringLiteral("Karta = :k and KodOperace = :op and DatumCas = :t"),
                        {twin.card, QString::number(twin.operation),
                         twin.when.toString(QStringLiteral("d.M.yyyy H:mm:ss"))}),
                  1);
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy")), another ? 2 : 1);
    }
}

// Through a broker the line drops once the reader asked past a record the
// terminal kept, and another person passes before the next read: the
// terminal holds one more than had it kept the record with nobody passing.
// Its record first is that one, or a tap just like it right after the
// terminal let it go: in the attendance once, never twice with a notice, the
// copy kept aside; so also for the last record of the count asked past once
// the read took long enough for its stamp to pass. Whichever account reads
// next.
TEST_P(DailyRead, OrvelABrokerDropBeforeAnotherPersonPassesStoresTheRecordOnce)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    useBroker(QStringLiteral("T1"), true);
    exec(QStringLiteral("update Terminal set Parametry = 'Comm timeout=3000\rComm attempts=5' where Kod = 'T1'"));
    using Fault = kvorix::testkit::TTestBroker::Fault;
    for (const auto &[slow, another] : {std::pair(false, false), std::pair(true, false), std::pair(false, true),
                                        std::pair(true, true)}) {
        SCOPED_TRACE(another ? "another account reads next" : "this account reads next");
        SCOPED_TRACE(slow ? "asked past the last once its stamp had passed" : "asked past at once");
        const int aside = count(QStringLiteral("OdlozeneZaznamy"));
        // A stamp with seconds, of a clock that keeps them.
        punch(3, false, 7);
        // Asked past the last record three answers of 0.8 s after the count.
        OrvelFaults faults;
        faults.replyDelay = std::chrono::milliseconds(slow ? 800 : 0);
        sim.setFaults(faults);
        broker->setFault(Fault::DropMidReply, slow ? QStringLiteral("endHistoryReceiving")
                                                   : QStringLiteral("receiveOfHistoryRecord"),
                         slow ? 0 : 2);
        EXPECT_NE(read(), 0) << log.toStdString();
        sim.setFaults(OrvelFaults{});
        // The next person in turn, another than the record's.
        punch(1);
        EXPECT_EQ(another ? readAsAnotherAccount() : read(), 0) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
        expectEveryPunchOnce("another person passed after the drop");
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy")), aside + 1) << log.toStdString();
    }
}

// A double tap that straddles the read's start: the first tap is the last
// record of the count, the second comes within the same second right after
// the count was announced, so no count holds it. The read takes long enough
// for that second to pass before it acknowledges the first, the terminal
// takes the acknowledgement and the broker's line drops. The second tap comes
// first at the next read, just as the first would had the terminal kept it:
// never dropped as a repeat, it is kept aside, the punch in the attendance
// once. Whichever account reads next.
TEST_P(DailyRead, OrvelATapRightAfterTheCountAnnouncedIsNeverDroppedAfterADropAtTheAcknowledgement)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    useBroker(QStringLiteral("T1"), true);
    exec(QStringLiteral("update Terminal set Parametry = 'Comm timeout=3000\rComm attempts=5' where Kod = 'T1'"));
    using Fault = kvorix::testkit::TTestBroker::Fault;
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another account reads next" : "this account reads next");
        const int aside = count(QStringLiteral("OdlozeneZaznamy"));
        punch(3, false, 7);
        const int last = punched - 1;
        const Punch twin{terminal->card(1 + last % persons),
                         QDateTime(QDate(2024, 3, 5), QTime(6, 0, 7)).addSecs(60 * last), 1 + last % 2};
        // Asked past the last record three answers of 0.8 s after the count.
        OrvelFaults faults;
        faults.replyDelay = std::chrono::milliseconds(800);
        sim.setFaults(faults);
        broker->setFault(Fault::DropAfterCall, QStringLiteral("endHistoryReceiving"));
        // The second tap once the first record is asked for: the count is announced.
        const qsizetype linesBefore = broker->lines().size();
        std::atomic<bool> tapped = false;
        std::thread tap([&] {
            for (int wait = 0; wait < 3000 && !tapped; ++wait) {
                const QStringList lines = broker->lines();
                for (qsizetype i = linesBefore; i < lines.size() && !tapped; ++i)
                    if (lines[i].contains(QStringLiteral("receiveOfHistoryRecord"))) {
                        terminal->record(twin);
                        tapped = true;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        EXPECT_NE(read(), 0) << log.toStdString();
        tap.join();
        ASSERT_TRUE(tapped);
        sim.setFaults(OrvelFaults{});
        EXPECT_EQ(sim.historyCount(), 1) << "the terminal took the first tap and holds the second";
        EXPECT_EQ(another ? readAsAnotherAccount() : read(), 0) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Možné opakování"))) << log.toStdString();
        expectEveryPunchOnce("a tap right after the count was announced");
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy"), QStringLiteral("Karta = :k and KodOperace = :op and DatumCas = :t"),
                        {twin.card, QString::number(twin.operation),
                         twin.when.toString(QStringLiteral("d.M.yyyy H:mm:ss"))}),
                  1);
        EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy")), aside + 1);
    }
}

// A card shown twice within a second before the read: the line drops through
// a broker once the terminal let the first go, however long the read took,
// and another person passes. The twin comes first at the next read, just as
// the first would had the terminal kept it: never dropped as a repeat, it is
// kept aside, the punch in the attendance once.
TEST_P(DailyRead, OrvelATwinBehindTheRecordAskedPastWhenTheLineDroppedIsNeverDropped)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    useBroker(QStringLiteral("T1"), true);
    exec(QStringLiteral("update Terminal set Parametry = 'Comm timeout=3000\rComm attempts=5' where Kod = 'T1'"));
    punch(2, false, 7);
    const int last = punched - 1;
    const Punch twin{terminal->card(1 + last % persons),
                     QDateTime(QDate(2024, 3, 5), QTime(6, 0, 7)).addSecs(60 * last), 1 + last % 2};
    terminal->record(twin);
    punch(1, false, 7);
    // Asked past the second record two answers of 1.2 s after the count.
    OrvelFaults faults;
    faults.replyDelay = std::chrono::milliseconds(1200);
    sim.setFaults(faults);
    broker->setFault(kvorix::testkit::TTestBroker::Fault::DropAfterCall, QStringLiteral("receiveOfHistoryRecord"), 2);
    EXPECT_NE(read(), 0) << log.toStdString();
    sim.setFaults(OrvelFaults{});
    punch(1);
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("the twin came first");
    EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy"), QStringLiteral("Karta = :k and KodOperace = :op and DatumCas = :t"),
                    {twin.card, QString::number(twin.operation), twin.when.toString(QStringLiteral("d.M.yyyy H:mm:ss"))}),
              1);
}

TEST_P(DailyRead, Tarnik)
{
    use(std::make_unique<TarnikTerminal>());
    everyFault();
}

// A computer whose clock is eight days behind, or three hours, sets no
// terminal's clock, at its first read or later: the database server's clock
// (for whole hours, which a server in another zone shows too, and on a file:
// the terminal's newest punch, then that punch stored) says it is wrong, the task
// fails with the reason, and the punches are stored as they came. With its
// clock right, the same computer sets the clock.
TEST_P(DailyRead, TarnikAComputerClockBehindSetsNoTerminalClock)
{
    auto tarnik = std::make_unique<TarnikTerminal>();
    TarnikSimLine &line = tarnik->line;
    use(std::move(tarnik));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const Punch p{terminal->card(1), QDateTime(hourAgo.date(), QTime(hourAgo.time().hour(), hourAgo.time().minute())), 1};
    terminal->record(p);
    auto setTerminalClock = [&](double daysBehind) {
        TConnection connection(readConnection);
        connection.open();
        TTerminalTaskRunner runner(connection, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
        runner.setShowUI(false);
        runner.setClock([daysBehind] { return Now() - daysBehind; });
        const int result = runner.RunTerminalTask(TTerminalTaskRunner::tmDateTime);
        log = runner.lastReporter()->GetLogText();
        return result;
    };
    // Three hours behind, a server's clock alone would take for a zone's difference.
    for (const double daysBehind : {8.0, 8.0, 3.0 / 24}) {
        SCOPED_TRACE(daysBehind);
        EXPECT_NE(setTerminalClock(daysBehind), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Hodiny terminálu nebyly nastaveny"))) << log.toStdString();
        EXPECT_TRUE(line.terminal(1).dateTime.isEmpty()) << line.terminal(1).dateTime.toStdString();
    }
    EXPECT_EQ(rowsOf(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace")),
              QStringList{QStringLiteral("%1|%2|01").arg(p.card, p.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))});
    EXPECT_TRUE(terminal->cleared());
    EXPECT_EQ(setTerminalClock(0), 0) << log.toStdString();
    EXPECT_FALSE(line.terminal(1).dateTime.isEmpty());
}

// A terminal whose clock truly runs a week ahead. On a file only the clerk
// can tell which clock is wrong: the clock is not set, the task says what to
// do, and the read is recorded at this computer's time, not the terminal's.
// Once its clock was put right by hand, its next punch agrees and the next
// task sets the clock. A server's clock tells at once.
TEST_P(DailyRead, TarnikATerminalTrulyAheadIsSetOnceItsClockWasPutRightByHand)
{
    auto tarnik = std::make_unique<TarnikTerminal>();
    TarnikSimLine &line = tarnik->line;
    use(std::move(tarnik));
    const auto minuteOf = [](const QDateTime &t) {
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
    };
    terminal->record({terminal->card(1), minuteOf(QDateTime::currentDateTime().addDays(7)), 1});
    auto setTerminalClock = [&] {
        TConnection connection(readConnection);
        connection.open();
        TTerminalTaskRunner runner(connection, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
        runner.setShowUI(false);
        const int result = runner.RunTerminalTask(TTerminalTaskRunner::tmDateTime);
        log = runner.lastReporter()->GetLogText();
        return result;
    };
    const int first = setTerminalClock();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
    EXPECT_TRUE(terminal->cleared());
    const QDateTime lastRead =
        firstValue(*conn, QStringLiteral("select CasPoslednihoNacteni from StavTerminalu where KodTerminalu = 'T1'"))
            .toDateTime();
    EXPECT_LE(lastRead.date(), QDate::currentDate().addDays(1));
    if (firebird()) {
        EXPECT_EQ(first, 0) << log.toStdString();
        EXPECT_FALSE(line.terminal(1).dateTime.isEmpty());
        return;
    }
    EXPECT_NE(first, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("nastavte je ručně na terminálu"))) << log.toStdString();
    EXPECT_TRUE(line.terminal(1).dateTime.isEmpty());
    // Nothing new from the terminal: the punch stored still stands against this clock.
    EXPECT_NE(setTerminalClock(), 0);
    EXPECT_TRUE(line.terminal(1).dateTime.isEmpty());
    // Put right by hand: its next punch carries this computer's time.
    terminal->record({terminal->card(1), minuteOf(QDateTime::currentDateTime().addSecs(-60)), 1});
    EXPECT_EQ(setTerminalClock(), 0) << log.toStdString();
    EXPECT_FALSE(line.terminal(1).dateTime.isEmpty());
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 2);
}

TEST_P(DailyRead, OrvelTwiceInOneSecond)
{
    use(std::make_unique<OrvelTerminal>());
    twiceAtOneStoredTime();
}

TEST_P(DailyRead, TarnikTwiceInOneMinute)
{
    use(std::make_unique<TarnikTerminal>());
    twiceAtOneStoredTime();
}

TEST_P(DailyRead, OmbrelTwiceInOneMinute)
{
    const Pop3Server pop3 = mailServer();
    if (!pop3.isAvailable())
        GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
    auto ombrel = std::make_unique<OmbrelTerminal>(pop3);
    ombrel->minutes = true;
    use(std::move(ombrel));
    twiceAtOneStoredTime(true);
}

// A line of a mail that cannot be read (a date that is none, an attachment
// that is not the base64 it says it is) is set aside where the user sees it
// and named in the event log by the read that met it; the rest is stored and
// the read is confirmed whole, so the next read meets none of it again.
TEST_P(DailyRead, OmbrelLinesThatCannotBeReadAreSetAside)
{
    OmbrelTerminal *ombrel = useOmbrel();
    if (!ombrel)
        GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
    punch(1);
    ombrel->lines = "T1,K0002,2024030X,1,07:00:00\r\n";
    punch(1);
    QByteArray garbled = mailMessage(QStringLiteral("Ombrel T1"),
                                     {{QStringLiteral("karty.txt"), QByteArray("T1,K0001,20240305,1,07:00:00"),
                                       MailPart::Encoding::SevenBit}});
    garbled.replace("Content-Transfer-Encoding: 7bit", "Content-Transfer-Encoding: base64");
    ombrel->mailbox.deliver(garbled);
    punch(1);

    const QString import = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kvorix/Ombrel/_IMP_T1.Kyl");
    const QString aside = import + QStringLiteral(".odmitnute.txt");
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 3);
    for (const QString &told : {QStringLiteral("'2024030X' není platné datum"),
                                QStringLiteral("Řádek 2 souboru '%1': 'T1,K0002,2024030X,1,07:00:00'").arg(import)})
        EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and GComment like :c"),
                        {QStringLiteral("Řádek historie nelze přečíst jako záznam, je odložen."), u'%' + told + u'%'}),
                  1)
            << told.toStdString();
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GComment like :c"),
                    {QStringLiteral("%Řádek je odložen do souboru '") + aside + QStringLiteral("'%")}),
              2)
        << "each line that could not be read";
    EXPECT_FALSE(QFile::exists(import)) << "the read is confirmed whole";
    QFile set(aside);
    ASSERT_TRUE(set.open(QIODevice::ReadOnly));
    const QStringList setAside = QString::fromUtf8(set.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_GE(setAside.size(), 2);
    EXPECT_EQ(setAside.value(0), QStringLiteral("T1,K0002,2024030X,1,07:00:00"));

    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("the lines that cannot be read set aside");
}

TEST_P(DailyRead, Ombrel)
{
    const Pop3Server pop3 = mailServer();
    if (!pop3.isAvailable())
        GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
    use(std::make_unique<OmbrelTerminal>(pop3));
    everyFault();
}

// An Orvel terminal knows a card by the first 10 characters of its code: the
// punch of a longer code is its holder's, whatever the case the code was
// typed in; two longer codes alike in their first 10 leave it nobody's,
// never either holder's.
TEST_P(DailyRead, OrvelAPunchOfALongerCodeIsCreditedToItsHolder)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    addPerson(QStringLiteral("RC8"), QStringLiteral("8"), QStringLiteral("123456789abc"));
    addPerson(QStringLiteral("RC9"), QStringLiteral("9"), QStringLiteral("FEDCBA987601"));
    addPerson(QStringLiteral("RC10"), QStringLiteral("10"), QStringLiteral("FEDCBA987602"));
    sim.addRecord(OrvelSimulator::record(QStringLiteral("123456789A"), 2024, 3, 5, 7, 0, 0, 1));
    sim.addRecord(OrvelSimulator::record(QStringLiteral("FEDCBA9876"), 2024, 3, 5, 7, 1, 0, 1));
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace")),
              QStringList{QStringLiteral("123456789A|2024-03-05 07:00:00|01")});
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC8'")), 1);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Karta = 'FEDCBA9876' and RC is null")), 1);
    EXPECT_TRUE(terminal->cleared());
}

// A record that came whole but does not decode (30 February) is kept aside
// whole in the event log, with its bytes and its place; the punches around it
// are stored and the terminal is emptied.
TEST_P(DailyRead, TarnikARecordThatCannotBeDecodedIsKeptAsideAndTheTerminalEmptied)
{
    auto tarnik = std::make_unique<TarnikTerminal>();
    TarnikSimLine &line = tarnik->line;
    use(std::move(tarnik));
    punch(2);
    QByteArray bad = line.passageBytes(1, terminal->card(1), 1, QDateTime(QDate(2024, 3, 5), QTime(7, 30)));
    bad.replace(bad.size() - 6, 6, "300224");
    line.addRawPassage(1, bad);
    punch(2);
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("a record that cannot be decoded");
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GCategory = 'TERMINAL' and GDecription = :d and GComment like :c"),
                    {QStringLiteral("Záznam historie nelze přečíst, je odložen: terminál T1, záznam 3 z 5."),
                     QStringLiteral("%Data záznamu: ") + QString::fromLatin1(bad.toHex(' ').toUpper()) + u'%'}),
              1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Přijatý řetězec data: '300224'"))) << log.toStdString();
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("the next read");
}

// A terminal whose clock ran a week ahead, and one whose clock a dead
// battery reset to 1.1.2000, lose nothing: each punch is stored in the
// attendance of the card's holder as the terminal gave it, with a note naming
// the clock, and the read says so; the terminal is emptied.
TEST_P(DailyRead, OrvelClocksAWeekAheadAndResetTo2000LoseNothing)
{
    const QDateTime ahead = QDateTime(QDate::currentDate().addDays(7), QTime(7, 30));
    if (ahead.date().year() > 2031)
        GTEST_SKIP() << "the Orvel clock ends with 2031";
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    punch(2);
    ASSERT_EQ(read(), 0) << log.toStdString();
    const QDateTime reset(QDate(2000, 1, 1), QTime(0, 5));
    for (const QDateTime &when : {ahead, reset}) {
        sim.addRecord(OrvelSimulator::record(terminal->card(2), when.date().year(), when.date().month(),
                                             when.date().day(), when.time().hour(), when.time().minute(), 0, 1));
        held << QStringLiteral("%1|%2|01").arg(terminal->card(2), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    punch(1);
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("a clock a week ahead and one reset to 2000");
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC2' and Poznamka = :n"),
                    {QStringLiteral("Hodiny terminálu šly napřed")}),
              1);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC2' and Poznamka = :n"),
                    {QStringLiteral("Hodiny terminálu byly vráceny")}),
              1);
    EXPECT_TRUE(log.contains(QStringLiteral("Terminál T1: hodiny terminálu jdou napřed"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Terminál T1: hodiny terminálu se vrátily"))) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy")), 0);
    // The result counts them.
    EXPECT_TRUE(finalMessage.endsWith(QStringLiteral("Záznamů mimo docházku: 0 (odloženo 0, průchodů neznámých "
                                                     "karet 0); záznamů s časem z chybných hodin terminálu: 2.")))
        << finalMessage.toStdString();
}

// A trigger of another program that makes the database ignore every insert
// of a punch: nothing is told stored, the read fails with a clear text, and
// the punches stay in the terminal until the database takes them.
TEST_P(DailyRead, OrvelPunchesTheDatabaseDidNotStoreStayInTheTerminal)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    if (firebird()) {
        // Firebird cannot ignore a row: its trigger refuses it.
        exec(QStringLiteral("create exception IgnoredPunch 'ignored'"));
        exec(QStringLiteral("create trigger IgnorePunch for PuvodniDochazka before insert as begin "
                            "exception IgnoredPunch; end"));
    } else {
        exec(QStringLiteral("create trigger IgnorePunch before insert on PuvodniDochazka begin "
                            "select raise(ignore); end"));
    }
    punch(4);
    EXPECT_EQ(read(), 1) << log.toStdString();
    if (!firebird())
        EXPECT_TRUE(log.contains(QStringLiteral("Databáze záznam neuložila"))) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 0);
    EXPECT_GE(sim.historyCount(), 1);
    exec(QStringLiteral("drop trigger IgnorePunch"));
    if (firebird())
        exec(QStringLiteral("drop exception IgnoredPunch"));
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("the trigger dropped");
}

// A card of the same batch as a leaver's returned one shares its first 10
// characters, all an Orvel terminal keeps: the punch is the holder's at its
// moment, the newcomer's. A card given to a person after its punches were
// read as an unknown card's credits them to her.
TEST_P(DailyRead, OrvelTheBatchCardIsTheHoldersAndACardSavedAfterItsPunchesCreditsThem)
{
    auto orvel = std::make_unique<OrvelTerminal>();
    OrvelSimulator &sim = orvel->sim;
    use(std::move(orvel));
    addPerson(QStringLiteral("RC8"), QStringLiteral("8"), QStringLiteral("123456789AB1"));
    exec(QStringLiteral("update PrirazeniKarty set DatumVraceni = :d where (RC = 'RC8')"),
         {wall(EncodeDate(2024, 2, 1))});
    addPerson(QStringLiteral("RC9"), QStringLiteral("9"), QStringLiteral("123456789AB2"));
    exec(QStringLiteral("update PrirazeniKarty set DatumPrideleni = :d where (RC = 'RC9')"),
         {wall(EncodeDate(2024, 2, 2))});
    sim.addRecord(OrvelSimulator::record(QStringLiteral("123456789A"), 2024, 3, 5, 7, 0, 0, 1));
    // A new card's punches, read before the card is given to anybody.
    for (int minute = 1; minute <= 3; ++minute)
        sim.addRecord(OrvelSimulator::record(QStringLiteral("ABCDEF0123"), 2024, 3, 5, 7, minute, 0, 1));
    EXPECT_EQ(read(), 0) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC9' and Karta = '123456789A'")), 1)
        << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu"), QStringLiteral("Karta = 'ABCDEF0123' and RC is null")), 3);
    EXPECT_TRUE(terminal->cleared());

    addPerson(QStringLiteral("RC10"), QStringLiteral("10"), QStringLiteral("abcdef0123FF"));
    const QVariant start = firstValue(*conn, QStringLiteral("select DatumNastupu from PracovniPomer where RC = 'RC10'"));
    conn->beginTransaction();
    EXPECT_EQ(creditUnknownCardPassages(*conn, QStringLiteral("abcdef0123FF"), QStringLiteral("RC10"),
                                        QStringLiteral("10"), start),
              3);
    conn->commit();
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = 'RC10' and Karta = 'ABCDEF0123'")), 3);
    EXPECT_EQ(count(QStringLiteral("HistoriePruchodu")), 0);
    // Saved again: nothing more to credit.
    EXPECT_EQ(creditUnknownCardPassages(*conn, QStringLiteral("abcdef0123FF"), QStringLiteral("RC10"),
                                        QStringLiteral("10"), start),
              0);
}

TEST_P(DailyRead, OmbrelRecordsNoTerminalCanMeanAreKeptAside)
{
    OmbrelTerminal *ombrel = useOmbrel();
    if (!ombrel)
        GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
    punch(1);
    const struct {
        QByteArray line;
        QString why, record;
    } kept[] = {
        {"T1,K0002,21000101,1,07:00:00", QStringLiteral("takové datum hodiny žádného terminálu neukazují"),
         QStringLiteral("karta: 'K0002', kód operace: '1', datum a čas: 1.1.2100 7:00:00")},
        {"T1,K0002,99991231,1,07:00:00", QStringLiteral("takové datum hodiny žádného terminálu neukazují"),
         QStringLiteral("karta: 'K0002', kód operace: '1', datum a čas: 31.12.9999 7:00:00")},
        {"T1,K0002,20240305,99999999999,07:00:00", QStringLiteral("takový kód operace žádný terminál neposílá"),
         QStringLiteral("karta: 'K0002', kód operace: '99999999999', datum a čas: 5.3.2024 7:00:00")},
        {"T1,K0002,20240305,-1,07:00:01", QStringLiteral("záporný kód operace žádný terminál neposílá"),
         QStringLiteral("karta: 'K0002', kód operace: '-1', datum a čas: 5.3.2024 7:00:01")},
    };
    for (const auto &k : kept)
        ombrel->lines += k.line + "\r\n";
    // A NUL cannot cross from the driver to the program: the driver sets its line aside.
    ombrel->lines += QByteArray("T1,K0001\0evil,20240305,1,07:00:02\r\n", 36);
    punch(1);
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("records no terminal can mean");
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and GComment like :c"),
                    {QStringLiteral("Řádek historie nelze přečíst jako záznam, je odložen."),
                     QStringLiteral("%Řádek obsahuje řídicí znak!%'T1,K0001\\x00evil,20240305,1,07:00:02'%")}),
              1)
        << log.toStdString();
    for (const auto &k : kept) {
        SCOPED_TRACE(k.record.toStdString());
        EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d and GComment like :c"),
                        {QStringLiteral("Záznam z terminálu T1 je odložen: %1.").arg(k.why), u'%' + k.record + u'%'}),
                  1);
        EXPECT_TRUE(log.contains(k.record)) << log.toStdString();
    }
    // Kept aside where nothing purges them, and counted.
    EXPECT_EQ(count(QStringLiteral("OdlozeneZaznamy"), QStringLiteral("KodTerminalu = 'T1' and Karta = 'K0002'")), 4);
    EXPECT_TRUE(finalMessage.contains(QStringLiteral("Záznamů mimo docházku: 4 (odloženo 4,")))
        << finalMessage.toStdString();
    EXPECT_EQ(read(), 0) << log.toStdString();
    expectEveryPunchOnce("the next read");
}

INSTANTIATE_TEST_SUITE_P(Db, DailyRead, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
