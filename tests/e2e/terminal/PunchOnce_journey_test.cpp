// A punch is stored once whoever reads the terminal. The real kvorix-reader
// binary reads a terminal on its simulator (Orvel, a Tarnik TR100, a Tarnik
// ring terminal) and its read is left unconfirmed: ended by SIGTERM between two
// records, killed with SIGKILL, its confirmation lost on the way to the
// terminal, or stopped past its lease and killed once another took the
// terminal over. Then the next read is made by the same user (the program's own
// read task in this process), another account (the reader with a home and
// state folder of its own), another computer (the reader under a host name of
// its own) or the persons loader; a passage just like one already read (the
// same card and stamp) is made before it. At last the first reader comes back
// and stores what its spool holds. Every punch is in the database once, the
// passage made twice twice, and the terminal is empty. A holder stopped past
// its lease and continued after another computer read the terminal stores and
// confirms nothing more. SQLite and the Firebird server.

#include "../ProgramRun.h"
#include "ShippedDefinition.h"
#include "SimulatedFamilies.h"

#include "PersonLoader.h"
#include "TAgentStatusNotificator.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDataSet.h"
#include "THeadlessProgress.h"
#include "THistorySpool.h"
#include "TLoggedSQL.h"
#include "TMainDataModule.h"
#include "TTerminalLease.h"
#include "TTerminalSettings.h"
#include "TTerminalTaskRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <map>
#include <unistd.h>

namespace {

// How the first read is left unconfirmed.
enum class Way { Terminated, Killed, KilledAtTheConfirmation, ConfirmationLost, TakenOver };
// Who reads next.
enum class Next { SameUser, OtherAccount, OtherComputer, PersonsLoader };
enum class Family { Orvel, TR100, Ring };

// Whether a process can be given a host name of its own (a user namespace).
bool otherComputersPossible()
{
    static const bool possible = [] {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-Uru"), QStringLiteral("true")});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    return possible;
}

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

class PunchOnce : public ProgramRun {
protected:
    void SetUp() override
    {
        qputenv("KVORIX_TEST_LEASE_SECONDS", QByteArray::number(kLease));
        ProgramRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::link(programDir() + QStringLiteral("/drivers"), programFolder() + QStringLiteral("/drivers")));
        ASSERT_TRUE(startOnTestDatabase());
        takeMessages();
    }
    void TearDown() override
    {
        if (m_first && m_first->state() != QProcess::NotRunning) {
            ::kill(pid_t(m_first->processId()), SIGCONT);
            m_first->kill();
            m_first->waitForFinished(10000);
        }
        ProgramRun::TearDown();
        qunsetenv("KVORIX_TEST_LEASE_SECONDS");
    }

    void exec(const QString &sql, const QVariantList &params = {}) { module->connection().execute(sql, params); }

    void setUpTerminal(Family family)
    {
        switch (family) {
        case Family::Orvel: m_terminal = orvelTerminal(); break;
        case Family::TR100: m_terminal = tarnikTerminal(); break;
        case Family::Ring: m_terminal = tarnikRingTerminal(); break;
        }
        QStringList params;
        for (const auto &[key, value] : m_terminal->parameters())
            params << key + u'=' + value;
        exec(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, TextNaTerminalu, SMTPport, remoteBrokerPort, "
                            "Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry, IntervalCteni, "
                            "GenerovatNastaveniBezCasu) values ('T1', 'Vrátnice', 1, 'Vítejte', 25, 15500, :d, :t, 1, "
                            "'127.0.0.1', :port, :params, '1s', 1)"),
             {m_terminal->driver(), m_terminal->terminalType(), m_terminal->port(), params.join(QStringLiteral("\r\n"))});
        for (const auto &[operation, order] : {std::pair{"O", 1}, std::pair{"P", 2}})
            exec(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                "KodOperaceVTerminalu, OteviratZamek) values ('T1', :o, :n, :c, 0)"),
                 {QLatin1String(operation), order, QString::number(order)});
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        for (int n = 1; n <= kPersons; ++n) {
            const QString rc = QStringLiteral("RC%1").arg(n);
            const QString card = m_terminal->card(n);
            exec(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'Jan', 'Novák')"), {rc});
            exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :oc, :dn)"),
                 {rc, QString::number(n), start});
            exec(QStringLiteral("insert into Karta (Kod, ID, Kod2, DatumPorizeni, Blokovana) values (:k, :id, :k2, :dp, 0)"),
                 {card, n, card + QStringLiteral("-2"), start});
            exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                                "values (:rc, :oc, :dn, :k, :dp)"),
                 {rc, QString::number(n), start, card, start});
        }
    }

    // The n-th punch: the persons in turn, a minute apart.
    void punch(int n)
    {
        const QString card = m_terminal->card(1 + n % kPersons);
        const QDateTime when = QDateTime(QDate(2024, 3, 5), QTime(6, 0)).addSecs(60 * n);
        const int operation = 1 + n % 2;
        m_terminal->punch(card, when, operation);
        // A passage just like one before is stored a second after it.
        const int before = m_punched[n]++;
        m_expected << QStringLiteral("%1|%2|%3")
                          .arg(card, when.addSecs(before).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                               operation == 1 ? QStringLiteral("O") : QStringLiteral("P"));
    }
    QStringList stored()
    {
        QSqlQuery q(module->connection().database());
        QStringList rows;
        EXPECT_TRUE(q.exec(QStringLiteral("select Karta, DatumCasOperace, KodOperace from PuvodniDochazka")));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString().trimmed(),
                                                   q.value(1).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                                   q.value(2).toString().trimmed());
        rows.sort();
        return rows;
    }

    // The connection text a reader is given (its password through the environment).
    QString readerConnection() const
    {
        if (!firebird())
            return QStringLiteral("Provider=SQLite;Data Source=%1/data.db").arg(programFolder());
        TConnectionString text(connectionString);
        text.setValue(QStringLiteral("Password"), QString());
        return text.toString();
    }
    // A reader of an account: this test's own (the user of the program in this
    // process), or another with a home and state folder of its own, on this
    // computer or another.
    struct Account {
        QString home; // empty: this test's own
        bool otherComputer = false;
    };
    Account ownAccount() const { return {}; }
    Account otherAccount(bool otherComputer)
    {
        m_homes.push_back(std::make_unique<QTemporaryDir>());
        return {m_homes.back()->path(), otherComputer};
    }
    std::unique_ptr<QProcess> reader(const Account &account, const QStringList &mode)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (firebird())
            environment.insert(QStringLiteral("KVORIX_READER_DB_PASSWORD"),
                               TConnectionString(connectionString).value(QStringLiteral("Password")));
        if (!account.home.isEmpty()) {
            environment.insert(QStringLiteral("HOME"), account.home);
            environment.insert(QStringLiteral("XDG_STATE_HOME"), account.home + QStringLiteral("/state"));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), account.home + QStringLiteral("/config"));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), account.home + QStringLiteral("/data"));
        }
        process->setProcessEnvironment(environment);
        QStringList arguments = mode + QStringList{QStringLiteral("--connection"), readerConnection()};
        if (account.otherComputer) {
            // A host name of its own, the user as it is outside.
            arguments = QStringList{QStringLiteral("-Uru"), QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("hostname JINY-POCITAC && exec unshare -U --map-user=%1 --map-group=%2 "
                                                   "-- \"$0\" \"$@\"")
                                        .arg(::getuid())
                                        .arg(::getgid()),
                                    QStringLiteral(KVORIX_READER)}
                + arguments;
            process->start(QStringLiteral("unshare"), arguments);
        } else {
            process->start(QStringLiteral(KVORIX_READER), arguments);
        }
        EXPECT_TRUE(process->waitForStarted(30000));
        return process;
    }
    // One round of a reader of the account, run to its end.
    QString readOnce(const Account &account)
    {
        exec(QStringLiteral("delete from CteniBezObsluhy"));
        auto once = reader(account, {QStringLiteral("--once")});
        EXPECT_TRUE(once->waitForFinished(60000));
        const QString said = QString::fromUtf8(once->readAllStandardError());
        m_said += said;
        return said;
    }
    // The spool of this test's own account (the first reader's).
    QString spoolPath() const { return THistorySpool::pathFor(QStringLiteral("T1"), readerConnection()); }
    int spooled() const
    {
        QFile file(spoolPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int records = -1;
        for (const QByteArray &line : file.readAll().split('\n'))
            records += !line.isEmpty() && !line.startsWith('~');
        return records;
    }

    // How many records the spool says the driver was asked past.
    int askedPast() const
    {
        QFile file(spoolPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int marks = 0;
        for (const QByteArray &line : file.readAll().split('\n'))
            marks += line.startsWith("~a\t");
        return marks;
    }
    // Stops the first reader where the terminal got every acknowledgement its
    // spool says was sent. Stopped between writing that mark and the terminal
    // receiving it, no one can know whether the record left the terminal, and
    // the reader rightly keeps it a second time with a notice; that is not
    // the case this journey is about.
    bool stopWhereEveryRecordsFateIsKnown()
    {
        const pid_t pid = pid_t(m_first->processId());
        const int punched = int(m_expected.size());
        const auto known = [&] { return punched - m_terminal->punchesLeft() == askedPast(); };
        for (int attempt = 0; attempt < 50; ++attempt) {
            ::kill(pid, SIGSTOP);
            // An acknowledgement sent before the stop reaches the terminal soon;
            // the stopped reader writes nothing more.
            if (waitUntil(known, 300)) {
                QThread::msleep(50);
                if (known())
                    return true;
            }
            ::kill(pid, SIGCONT);
            QThread::msleep(7);
        }
        return false;
    }

    // The first read, by the reader of this test's account, left unconfirmed.
    void firstReadLeftUnconfirmed(Way way)
    {
        switch (way) {
        case Way::Terminated:
        case Way::Killed:
        case Way::TakenOver:
            // A tenth of a second an answer: the read still runs when the
            // test ends it, however busy the machine (at a hundredth, a test
            // held up for a second ended a read that had already ended).
            m_terminal->answerAfter(100);
            m_first = reader(ownAccount(), {QStringLiteral("--watch"), QStringLiteral("--every"), QStringLiteral("1s")});
            ASSERT_TRUE(waitUntil([this] { return spooled() >= 10; }, 30000)) << said().toStdString();
            if (way == Way::Terminated) {
                m_first->terminate();
                ASSERT_TRUE(m_first->waitForFinished(30000));
                EXPECT_TRUE(said().contains(QStringLiteral("čtení přerušeno"))) << said().toStdString();
            } else if (way == Way::Killed) {
                m_first->kill();
                ASSERT_TRUE(m_first->waitForFinished(30000));
            } else {
                // Stopped in the middle of its read, past its lease.
                ASSERT_TRUE(stopWhereEveryRecordsFateIsKnown()) << said().toStdString();
            }
            m_terminal->answerSlowly(false);
            break;
        case Way::KilledAtTheConfirmation:
            m_terminal->loseNextConfirmation();
            m_first = reader(ownAccount(), {QStringLiteral("--once")});
            ASSERT_TRUE(waitUntil([this] { return m_terminal->confirmationLost(); }, 30000)) << said().toStdString();
            m_first->kill();
            ASSERT_TRUE(m_first->waitForFinished(30000));
            break;
        case Way::ConfirmationLost:
            m_terminal->loseNextConfirmation();
            readOnce(ownAccount());
            EXPECT_TRUE(m_terminal->confirmationLost());
            break;
        }
        EXPECT_GT(m_terminal->punchesLeft(), 0) << "the first read was confirmed: " << said().toStdString();
    }

    // The next read by whom the case says; retried while the terminal is held.
    void nextRead(Next next)
    {
        const QDeadlineTimer deadline(4 * kLease * 1000);
        for (bool busy = true; busy && !deadline.hasExpired();) {
            switch (next) {
            case Next::SameUser: {
                TTerminalTaskRunner runner(module->connection(), QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
                runner.setShowUI(false);
                runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T1"));
                busy = runner.lastTerminalBusy();
                m_said += runner.lastReporter()->GetLogText();
                break;
            }
            case Next::OtherAccount:
            case Next::OtherComputer: {
                if (!m_nextAccount)
                    m_nextAccount = otherAccount(next == Next::OtherComputer);
                busy = readOnce(*m_nextAccount).contains(QStringLiteral("Přečte se později"));
                break;
            }
            case Next::PersonsLoader: {
                // Another account's spool: the loader of a clerk on another login.
                if (!m_nextAccount)
                    m_nextAccount = otherAccount(false);
                const QByteArray state = qgetenv("XDG_STATE_HOME");
                qputenv("XDG_STATE_HOME", (m_nextAccount->home + QStringLiteral("/state")).toUtf8());
                try {
                    TLoggedSQL sql(module->connection(), {QStringLiteral("KVORIX"), QStringLiteral("ADMIN"),
                                                          QStringLiteral("Načítání osob z terminálu")});
                    TPersonLoader loader(sql);
                    TDataSet row(&module->connection());
                    row.setSQL(QStringLiteral("select * from Terminal where Kod = 'T1'"));
                    row.open();
                    const TTerminalSettings terminal(row);
                    THeadlessProgress progress;
                    const THistoryLoadResult result = loadPersonsFromHistory(
                        terminal, loader, parsePersonNumber(QStringLiteral("100")), QDate(), progress);
                    m_said += result.errors.join(u'\n');
                    busy = false;
                } catch (const ETerminalBusy &) {
                    busy = true;
                } catch (const TGException &e) {
                    ADD_FAILURE() << e.message().toStdString();
                    busy = false;
                }
                qputenv("XDG_STATE_HOME", state);
                break;
            }
            }
            if (busy)
                QThread::msleep(500);
        }
    }

    QString said()
    {
        if (m_first)
            m_said += QString::fromUtf8(m_first->readAllStandardError());
        return m_said;
    }

    static constexpr int kPersons = 3;
    static constexpr int kLease = 4;
    std::unique_ptr<SimulatedFamily> m_terminal;
    std::unique_ptr<QProcess> m_first;
    std::optional<Account> m_nextAccount;
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
    QStringList m_expected;
    std::map<int, int> m_punched; // how often each punch was made
    QString m_said;

    // Punches (with doubleTaps, each made twice within its stamp's
    // resolution), the first read left unconfirmed in the way given, a
    // passage like the first one, the next read by whom given, the first
    // reader back.
    void journey(Way way, Family family, Next next, bool doubleTaps = false)
    {
        if (next == Next::OtherComputer && !otherComputersPossible())
            GTEST_SKIP() << "no user namespace to give a reader a host name of its own (unshare -Uru)";
        setUpTerminal(family);
        for (int n = 0; n < 40; ++n) {
            punch(n);
            if (doubleTaps)
                punch(n);
        }
        ASSERT_NO_FATAL_FAILURE(firstReadLeftUnconfirmed(way));
        // The card of the first punch is shown again within its stamp's resolution.
        punch(0);
        nextRead(next);
        if (way == Way::TakenOver) {
            // The holder never comes back to its read: it dies.
            ::kill(pid_t(m_first->processId()), SIGCONT);
            m_first->kill();
            ASSERT_TRUE(m_first->waitForFinished(30000));
        }
        // The first reader comes back and stores what its spool holds.
        readOnce(ownAccount());
        // Whatever is left, read once more.
        if (m_terminal->punchesLeft() > 0)
            readOnce(ownAccount());
        QStringList expected = m_expected;
        expected.sort();
        EXPECT_EQ(stored(), expected) << said().toStdString();
        EXPECT_EQ(m_terminal->punchesLeft(), 0) << said().toStdString();
    }
};

// A read ended by SIGTERM between two records, Orvel.
TEST_P(PunchOnce, TerminatedThenTheSameUser) { journey(Way::Terminated, Family::Orvel, Next::SameUser); }
TEST_P(PunchOnce, TerminatedThenAnotherAccount) { journey(Way::Terminated, Family::Orvel, Next::OtherAccount); }
TEST_P(PunchOnce, TerminatedThenAnotherComputer) { journey(Way::Terminated, Family::Orvel, Next::OtherComputer); }
TEST_P(PunchOnce, TerminatedThenThePersonsLoader) { journey(Way::Terminated, Family::Orvel, Next::PersonsLoader); }
// Killed in the middle of a read, Orvel: what it took waits in its spool.
TEST_P(PunchOnce, KilledThenTheSameUser) { journey(Way::Killed, Family::Orvel, Next::SameUser); }
TEST_P(PunchOnce, KilledThenAnotherAccount) { journey(Way::Killed, Family::Orvel, Next::OtherAccount); }
TEST_P(PunchOnce, KilledThenAnotherComputer) { journey(Way::Killed, Family::Orvel, Next::OtherComputer); }
TEST_P(PunchOnce, KilledThenThePersonsLoader) { journey(Way::Killed, Family::Orvel, Next::PersonsLoader); }
// Killed while its confirmation is on the way, a TR100.
TEST_P(PunchOnce, KilledAtTheConfirmationThenTheSameUser)
{
    journey(Way::KilledAtTheConfirmation, Family::TR100, Next::SameUser);
}
TEST_P(PunchOnce, KilledAtTheConfirmationThenAnotherAccount)
{
    journey(Way::KilledAtTheConfirmation, Family::TR100, Next::OtherAccount);
}
TEST_P(PunchOnce, KilledAtTheConfirmationThenAnotherComputer)
{
    journey(Way::KilledAtTheConfirmation, Family::TR100, Next::OtherComputer);
}
TEST_P(PunchOnce, KilledAtTheConfirmationThenThePersonsLoader)
{
    journey(Way::KilledAtTheConfirmation, Family::TR100, Next::PersonsLoader);
}
// The confirmation of a ring terminal lost on the line.
TEST_P(PunchOnce, ConfirmationLostThenTheSameUser) { journey(Way::ConfirmationLost, Family::Ring, Next::SameUser); }
TEST_P(PunchOnce, ConfirmationLostThenAnotherAccount)
{
    journey(Way::ConfirmationLost, Family::Ring, Next::OtherAccount);
}
TEST_P(PunchOnce, ConfirmationLostThenAnotherComputer)
{
    journey(Way::ConfirmationLost, Family::Ring, Next::OtherComputer);
}
TEST_P(PunchOnce, ConfirmationLostThenThePersonsLoader)
{
    journey(Way::ConfirmationLost, Family::Ring, Next::PersonsLoader);
}
// Stopped past its lease in the middle of a read, taken over, and killed.
TEST_P(PunchOnce, TakenOverThenTheSameUser) { journey(Way::TakenOver, Family::Orvel, Next::SameUser); }
TEST_P(PunchOnce, TakenOverThenAnotherAccount) { journey(Way::TakenOver, Family::Orvel, Next::OtherAccount); }
TEST_P(PunchOnce, TakenOverThenAnotherComputer) { journey(Way::TakenOver, Family::Orvel, Next::OtherComputer); }
TEST_P(PunchOnce, TakenOverThenThePersonsLoader) { journey(Way::TakenOver, Family::Orvel, Next::PersonsLoader); }

// Every punch a double tap, at the edges of a read: the read ended between
// two records (SIGTERM) or killed (SIGKILL) on an Orvel terminal, killed at
// the confirmation of a TR100, the confirmation of a ring terminal lost;
// another account or the same user reads next. Both taps of every pair are
// stored, once.
TEST_P(PunchOnce, DoubleTapsTerminatedThenAnotherAccount)
{
    journey(Way::Terminated, Family::Orvel, Next::OtherAccount, true);
}
TEST_P(PunchOnce, DoubleTapsKilledThenAnotherAccount) { journey(Way::Killed, Family::Orvel, Next::OtherAccount, true); }
TEST_P(PunchOnce, DoubleTapsKilledAtTheConfirmationThenAnotherAccount)
{
    journey(Way::KilledAtTheConfirmation, Family::TR100, Next::OtherAccount, true);
}
TEST_P(PunchOnce, DoubleTapsConfirmationLostThenTheSameUser)
{
    journey(Way::ConfirmationLost, Family::Ring, Next::SameUser, true);
}

// The holder of a read stopped past its lease (a suspended computer) while
// another computer takes the terminal over and reads it, people passing
// meanwhile; continued, it stores and confirms nothing more: its read ends,
// and what it held comes to the database once.
TEST_P(PunchOnce, AHolderStoppedPastItsLeaseAndContinuedTakesNothingMore)
{
    setUpTerminal(Family::Orvel);
    for (int n = 0; n < 40; ++n)
        punch(n);
    ASSERT_NO_FATAL_FAILURE(firstReadLeftUnconfirmed(Way::TakenOver));
    nextRead(otherComputersPossible() ? Next::OtherComputer : Next::OtherAccount);
    ASSERT_EQ(m_terminal->punchesLeft(), 0) << said().toStdString();
    for (int n = 40; n < 43; ++n)
        punch(n);
    ::kill(pid_t(m_first->processId()), SIGCONT);
    EXPECT_TRUE(waitUntil([this] { return said().contains(QStringLiteral("převzal jiný program")); }, 20000))
        << said().toStdString();
    m_first->terminate();
    ASSERT_TRUE(m_first->waitForFinished(30000));
    // The first reader comes back once more, and whatever is left is read.
    readOnce(ownAccount());
    if (m_terminal->punchesLeft() > 0)
        readOnce(ownAccount());
    QStringList expected = m_expected;
    expected.sort();
    EXPECT_EQ(stored(), expected) << said().toStdString();
    EXPECT_EQ(m_terminal->punchesLeft(), 0) << said().toStdString();
}

// The holder stopped right as it acknowledged the record it took last: its
// spool says the driver was asked past that record, which the terminal has not
// heard yet. Another computer takes the terminal over and reads that record
// first; continued, the holder's acknowledgement arrives late and the
// terminal answers that it is not its current record and keeps it. The
// holder's spool then says so, and the record comes to the database once.
TEST_P(PunchOnce, AHolderStoppedAsItAcknowledgedLearnsTheTerminalKeptTheRecord)
{
    setUpTerminal(Family::Orvel);
    for (int n = 0; n < 40; ++n)
        punch(n);
    m_terminal->answerSlowly(true);
    m_first = reader(ownAccount(), {QStringLiteral("--watch"), QStringLiteral("--every"), QStringLiteral("1s")});
    ASSERT_TRUE(waitUntil([this] { return spooled() >= 10; }, 30000)) << said().toStdString();
    // Stopped the moment its acknowledgement is held: before its driver's
    // attempts run out, however loaded the machine.
    const auto holder = pid_t(m_first->processId());
    m_terminal->holdFromNextAcknowledgement([holder] { ::kill(holder, SIGSTOP); });
    ASSERT_TRUE(waitUntil([this] { return m_terminal->acknowledgementHeld(); }, 30000)) << said().toStdString();
    m_terminal->answerSlowly(false);
    const int taken = spooled();
    nextRead(otherComputersPossible() ? Next::OtherComputer : Next::OtherAccount);
    ASSERT_EQ(m_terminal->punchesLeft(), 0) << said().toStdString();
    // The note may live only a moment in the file: the end of the read that
    // lost its lease puts a fresh spool in its place. The spool as it stood is
    // held open, so the note is seen in it or in the fresh one.
    QFile asItStood(spoolPath());
    ASSERT_TRUE(asItStood.open(QIODevice::ReadOnly));
    m_terminal->releaseHeld();
    ::kill(pid_t(m_first->processId()), SIGCONT);
    const auto keptNoted = [this, &asItStood] {
        QFile file(spoolPath());
        return (asItStood.seek(0) && asItStood.readAll().contains("\n~k\t"))
            || (file.open(QIODevice::ReadOnly) && file.readAll().contains("\n~k\t"));
    };
    EXPECT_TRUE(waitUntil(keptNoted, 20000)) << said().toStdString();
    m_first->terminate();
    ASSERT_TRUE(m_first->waitForFinished(30000));
    readOnce(ownAccount());
    EXPECT_GE(taken, 10);
    QStringList expected = m_expected;
    expected.sort();
    EXPECT_EQ(stored(), expected) << said().toStdString();
    EXPECT_FALSE(said().contains(QStringLiteral("Možné opakování"))) << said().toStdString();
    EXPECT_EQ(m_terminal->punchesLeft(), 0) << said().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, PunchOnce, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
