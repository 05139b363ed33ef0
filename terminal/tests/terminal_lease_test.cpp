// A terminal held in the database while a task works with it: a second copy
// of the program (another connection, standing for another computer) is
// refused and told who holds it and until when, a row left by a copy that
// ended is taken over once it expires or at once when its process is gone
// from this computer, and a task of the program finds the terminal busy
// without reaching it.

#include "TerminalDbTest.h"

#include "TAgentStatusNotificator.h"
#include "TTerminalLease.h"
#include "TTerminalTaskRunner.h"

#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

class TerminalLease : public TerminalDbTest {
protected:
    void SetUp() override
    {
        TerminalDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addTerminal(QStringLiteral("T1"), 1, QString());
    }
    // The row as another copy on another computer leaves it.
    void otherCopyHolds(const QString &copy, const QDateTime &since, const QDateTime &until)
    {
        exec(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T1', :c, "
                            "'kvorix-reader, uživatel CTECKA', :o, :d)"),
             {copy, since, until});
    }
    QDateTime now() { return TTerminalLease::databaseNow(*conn); }
    // A copy whose row's times are judged by their clock: on Firebird any (the
    // server's clock), on a database file one of this computer (another
    // program of it that runs).
    QString copyOfTheSameClock() const
    {
        if (firebird())
            return QStringLiteral("JINY-POCITAC:77");
        return TTerminalLease::ownCopy().section(u':', 0, 0) + u':' + QString::number(::getppid());
    }
    static bool waitFor(const std::function<bool()> &condition, int ms)
    {
        for (int waited = 0; !condition(); waited += 50) {
            if (waited >= ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
};

TEST_P(TerminalLease, ASecondCopyIsToldWhoHoldsTheTerminalUntilItIsGivenBack)
{
    auto other = newConnection();
    {
        const TTerminalLease held(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix, uživatel NOVAK"));
        const std::optional<TTerminalHolder> holder = TTerminalLease::holder(*other, QStringLiteral("T1"));
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->copy, TTerminalLease::ownCopy());
        EXPECT_EQ(holder->who, QStringLiteral("Kvorix, uživatel NOVAK"));
        EXPECT_NEAR(double(holder->since.secsTo(holder->until)), TTerminalLease::kDefaultSeconds, 1);
        // Another computer: its copy has another name.
        exec(QStringLiteral("update PraceSTerminalem set Kopie = 'JINY-POCITAC:77'"));
        try {
            TTerminalLease second(*other, QStringLiteral("T1"), QStringLiteral("kvorix-reader"));
            ADD_FAILURE() << "taken twice";
        } catch (const ETerminalBusy &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Terminál T1 právě obsluhuje „Kvorix, uživatel NOVAK“ "
                                                            "(počítač „JINY-POCITAC“, od ")))
                << e.message().toStdString();
            // A row of another computer's clock in a database file is taken once unchanged for a whole period.
            EXPECT_TRUE(e.message().contains(firebird() ? QStringLiteral("bude volný nejpozději v")
                                                        : QStringLiteral("bude volný, až se jeho záznam nezmění")))
                << e.message().toStdString();
        }
        exec(QStringLiteral("update PraceSTerminalem set Kopie = :c"), {TTerminalLease::ownCopy()});
    }
    EXPECT_EQ(count(QStringLiteral("PraceSTerminalem")), 0);
    EXPECT_FALSE(TTerminalLease::holder(*other, QStringLiteral("T1")).has_value());
    const TTerminalLease second(*other, QStringLiteral("T1"), QStringLiteral("kvorix-reader"));
    EXPECT_EQ(TTerminalLease::holder(*conn, QStringLiteral("T1"))->who, QStringLiteral("kvorix-reader"));
}

TEST_P(TerminalLease, ARowLeftBehindIsTakenOnceItExpiresOrItsProcessIsGoneFromThisComputer)
{
    // A row still valid: busy; expired: taken.
    otherCopyHolds(copyOfTheSameClock(), now().addSecs(-200), now().addSecs(60));
    EXPECT_THROW(TTerminalLease(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix")), ETerminalBusy);
    exec(QStringLiteral("update PraceSTerminalem set Do = :d"), {now().addSecs(-1)});
    EXPECT_FALSE(TTerminalLease::holder(*conn, QStringLiteral("T1")).has_value());
    {
        const TTerminalLease taken(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"));
        EXPECT_EQ(TTerminalLease::holder(*conn, QStringLiteral("T1"))->copy, TTerminalLease::ownCopy());
    }
    // A copy of this computer killed before it gave the terminal back: its
    // process is gone, so the row is stale at once.
    const QString computer = TTerminalLease::ownCopy().section(u':', 0, 0);
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    otherCopyHolds(computer + u':' + QString::number(pid), now(), now().addSecs(120));
    const TTerminalLease taken(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"));
    EXPECT_EQ(TTerminalLease::holder(*conn, QStringLiteral("T1"))->copy, TTerminalLease::ownCopy());
}

TEST_P(TerminalLease, TheHolderRenewsItsRowWhileItWorks)
{
    const TTerminalLease held(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"), 4);
    const QDateTime first = TTerminalLease::holder(*conn, QStringLiteral("T1"))->until;
    // Renewed every quarter of its time: after two seconds it holds longer than at first.
    QDateTime later = first;
    for (int i = 0; i < 60 && later <= first; ++i) {
        QThread::msleep(100);
        later = TTerminalLease::holder(*conn, QStringLiteral("T1"))->until;
    }
    EXPECT_GT(later, first);
}

TEST_P(TerminalLease, TheProgramsTaskOnABusyTerminalSaysWhoHoldsItAndLeavesTheTerminalAlone)
{
    otherCopyHolds(QStringLiteral("SERVER:4711"), now(), now().addSecs(90));
    auto task = runner();
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), TAgentStatusNotificator::arError);
    EXPECT_TRUE(task->lastTerminalBusy());
    const QString message = task->lastReporter()->GetFinalMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Terminál T1 právě obsluhuje „kvorix-reader, uživatel CTECKA“ "
                                                  "(počítač „SERVER“, od ")))
        << message.toStdString();
    EXPECT_TRUE(journal().isEmpty()) << "the driver was reached: " << journal().join(u' ').toStdString();
    EXPECT_EQ(count(QStringLiteral("SYS_LOG"), QStringLiteral("GDecription = :d"),
                    {QStringLiteral("Chyba při provedení úlohy terminálu \"T1\" !")}),
              1);
    // Once it is free, the task takes it and gives it back.
    exec(QStringLiteral("delete from PraceSTerminalem"));
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), TAgentStatusNotificator::arSuccess);
    EXPECT_FALSE(task->lastTerminalBusy());
    EXPECT_FALSE(journal().isEmpty());
    EXPECT_EQ(count(QStringLiteral("PraceSTerminalem")), 0);
}

// A copy that stalled past its lease finds the terminal taken: the fence in
// its next transaction touches no row of its own and fails it, and from then
// on the lease is not trusted; a renewal that finds the row gone (an
// administrator released the terminal) ends the trust as well.
TEST_P(TerminalLease, AFenceFailsOnceAnotherCopyTookTheTerminal)
{
    const TTerminalLease held(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"), 4);
    EXPECT_TRUE(held.held());
    conn->beginTransaction();
    held.fence(*conn);
    conn->commit();
    // Taken over as an expired row is: removed, and another copy's made.
    exec(QStringLiteral("delete from PraceSTerminalem"));
    otherCopyHolds(QStringLiteral("JINY-POCITAC:77"), now(), now().addSecs(60));
    conn->beginTransaction();
    EXPECT_THROW(held.fence(*conn), ETerminalLeaseLost);
    conn->rollback();
    EXPECT_FALSE(held.held());
    EXPECT_EQ(TTerminalLease::holder(*conn, QStringLiteral("T1"))->copy, QStringLiteral("JINY-POCITAC:77"));
    // Released by an administrator under a renewing holder.
    exec(QStringLiteral("delete from PraceSTerminalem"));
    const TTerminalLease second(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"), 4);
    EXPECT_TRUE(TTerminalLease::release(*conn, QStringLiteral("T1")));
    EXPECT_FALSE(TTerminalLease::release(*conn, QStringLiteral("T1")));
    EXPECT_TRUE(waitFor([&] { return !second.held(); }, 5000));
}

// A row that lies further ahead than a lease period was not written by a
// holder: it binds nobody, and its text is shown as data, quoted, with its
// control characters visible.
TEST_P(TerminalLease, ARowFarAheadBindsNobodyAndItsTextIsShownAsData)
{
    exec(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T1', :c, "
                        ":k, :o, :d)"),
         {copyOfTheSameClock(), QStringLiteral("Správce\r\nterminál uzamčen"), now(),
          QDateTime(QDate(9999, 12, 31), QTime(0, 0))});
    EXPECT_FALSE(TTerminalLease::holder(*conn, QStringLiteral("T1")).has_value());
    const TTerminalHolder row{QStringLiteral("SKRIPT:1"), QStringLiteral("Správce\r\nterminál uzamčen"), now(),
                              now().addSecs(60), false, std::nullopt};
    EXPECT_TRUE(TTerminalLease::busyText(*conn, QStringLiteral("T1"), row)
                    .startsWith(QStringLiteral("Terminál T1 právě obsluhuje „Správce\\x0d\\x0aterminál uzamčen“ "
                                               "(počítač „SKRIPT“, od ")))
        << TTerminalLease::busyText(*conn, QStringLiteral("T1"), row).toStdString();
    const TTerminalLease taken(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"));
    EXPECT_EQ(TTerminalLease::holder(*conn, QStringLiteral("T1"))->copy, TTerminalLease::ownCopy());
}

// A row another computer's clock wrote into a database file tells nothing by
// its times here: the busy text says when it is taken if nobody renews it,
// not the time the row names (a year 9999 or any other).
TEST_P(TerminalLease, ARowOfAnotherComputersClockSaysWhenItIsTaken)
{
    if (firebird())
        GTEST_SKIP() << "every row is the server's clock's";
    qputenv("KVORIX_TEST_LEASE_SECONDS", "4");
    const auto restore = qScopeGuard([] { qunsetenv("KVORIX_TEST_LEASE_SECONDS"); });
    otherCopyHolds(QStringLiteral("JINY-POCITAC:77"), now(), QDateTime(QDate(9999, 12, 31), QTime(0, 0)));
    const QDateTime asked = QDateTime::currentDateTime();
    try {
        TTerminalLease second(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"));
        ADD_FAILURE() << "taken at once";
    } catch (const ETerminalBusy &e) {
        const QString text = e.message();
        EXPECT_FALSE(text.contains(QStringLiteral("9999"))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Terminál T1 právě obsluhuje „kvorix-reader, uživatel CTECKA“ "
                                                   "(počítač „JINY-POCITAC“, od ")))
            << text.toStdString();
        const QString then = QStringLiteral("; bude volný, až se jeho záznam nezmění po celou dobu držení terminálu "
                                            "(4 s), nejdříve v ");
        ASSERT_TRUE(text.contains(then)) << text.toStdString();
        const QDateTime taken = QLocale(QLocale::Czech)
                                    .toDateTime(text.mid(text.indexOf(then) + then.size()).chopped(1),
                                                QStringLiteral("d.M.yyyy H:mm:ss"));
        EXPECT_GE(asked.secsTo(taken), 3) << text.toStdString();
        EXPECT_LE(asked.secsTo(taken), 5) << text.toStdString();
    }
}

// A fenced transaction that outlasts the lease period (a batch that waits for
// a lock, a slow server) holds the row as its own until it ends: another copy
// that finds the row's time passed meanwhile cannot take the terminal, and
// the lease stays trusted all along.
TEST_P(TerminalLease, AFencedTransactionLongerThanTheLeaseKeepsTheTerminal)
{
    const TTerminalLease held(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix"), 4);
    std::atomic<bool> watching = true, distrusted = false, taken = false;
    std::thread watch([&] {
        while (watching) {
            if (!held.held())
                distrusted = true;
            QThread::msleep(20);
        }
    });
    std::optional<std::thread> other;
    TTerminalLease::inFencedTransaction(&held, *conn, [&] {
        QThread::msleep(4500);
        // A copy of this computer's clock, for which the row has expired by now.
        other.emplace([&] {
            auto connection = newConnection();
            try {
                const TTerminalLease second(*connection, QStringLiteral("T1"), QStringLiteral("Kvorix B"), 4,
                                            {TTerminalLease::ownCopy().section(u':', 0, 0) + QStringLiteral(":1"), 0});
                taken = true;
            } catch (const TGException &) {
            }
        });
        QThread::msleep(1000);
    });
    other->join();
    watching = false;
    watch.join();
    EXPECT_FALSE(taken);
    EXPECT_FALSE(distrusted);
    EXPECT_TRUE(held.held());
    EXPECT_EQ(TTerminalLease::row(*conn, QStringLiteral("T1"))->copy, TTerminalLease::ownCopy());
    EXPECT_GT(TTerminalLease::row(*conn, QStringLiteral("T1"))->until, now());
}

// Two computers on one database file whose clocks stand 300 s apart, either
// way: the row of the one that holds and renews binds the other all along;
// a row nobody renews any more binds it for a whole lease period from when it
// first saw it so, and is taken then. (On Firebird both go by the server's clock.)
TEST_P(TerminalLease, ComputersWhoseClocksDifferTakeNoLeaseThatIsRenewed)
{
    qputenv("KVORIX_TEST_LEASE_SECONDS", "4");
    const auto period = std::chrono::seconds(TTerminalLease::period());
    auto other = newConnection();
    const TLeaseCopy a{QStringLiteral("POCITAC-A:11"), 0};
    std::optional<TTerminalLease> held;
    for (const int ahead : {300, -300}) {
        SCOPED_TRACE(ahead);
        held.reset();
        held.emplace(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix A"), 4, a);
        const TLeaseCopy b{QStringLiteral("POCITAC-B:22"), ahead};
        for (const auto until = std::chrono::steady_clock::now() + period * 5 / 4;
             std::chrono::steady_clock::now() < until;) {
            EXPECT_THROW(TTerminalLease(*other, QStringLiteral("T1"), QStringLiteral("Kvorix B"), 4, b), ETerminalBusy);
            QThread::msleep(200);
        }
        EXPECT_TRUE(held->held());
    }
    // A's computer switched off: its row stays as it was last renewed, by a
    // renewal B has not seen yet (B may have seen the one before it during the
    // loop above, and would rightly count its period from then).
    const TTerminalHolder left = *TTerminalLease::row(*conn, QStringLiteral("T1"));
    held.reset();
    otherCopyHolds(left.copy, left.since, left.until.addSecs(1));
    const TLeaseCopy b{QStringLiteral("POCITAC-B:22"), 300};
    const auto firstSeen = std::chrono::steady_clock::now();
    std::optional<TTerminalLease> taken;
    while (!taken && std::chrono::steady_clock::now() < firstSeen + 10 * period) {
        try {
            taken.emplace(*other, QStringLiteral("T1"), QStringLiteral("Kvorix B"), 4, b);
        } catch (const ETerminalBusy &) {
            QThread::msleep(200);
        }
    }
    ASSERT_TRUE(taken.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - firstSeen, firebird() ? period / 2 : period);
    EXPECT_EQ(TTerminalLease::row(*conn, QStringLiteral("T1"))->copy, QStringLiteral("POCITAC-B:22"));
    taken.reset();
    qunsetenv("KVORIX_TEST_LEASE_SECONDS");
}

// Another copy takes and gives back the terminal again and again: a copy that
// asks meanwhile takes it or is told it is busy, also when the row it met
// at its insert was gone once it read it.
TEST_P(TerminalLease, ATerminalGivenBackWhileAskedForIsTakenOrBusy)
{
    std::atomic<bool> done = false;
    QStringList churnFailures;
    std::thread churn([&] {
        auto other = newConnection();
        while (!done) {
            try {
                const TTerminalLease brief(*other, QStringLiteral("T1"), QStringLiteral("Kvorix C"), 4,
                                           {QStringLiteral("POCITAC-C:33"), 0});
            } catch (const ETerminalBusy &) {
            } catch (const TGException &e) {
                churnFailures << e.message();
            }
        }
    });
    int taken = 0, busy = 0;
    for (int i = 0; i < 200; ++i) {
        try {
            const TTerminalLease asked(*conn, QStringLiteral("T1"), QStringLiteral("Kvorix D"), 4,
                                       {QStringLiteral("POCITAC-D:44"), 0});
            ++taken;
        } catch (const ETerminalBusy &) {
            ++busy;
        } catch (const TGException &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    done = true;
    churn.join();
    EXPECT_TRUE(churnFailures.isEmpty()) << churnFailures.join(u'\n').toStdString();
    // Each of this copy's asks ended one way or the other.
    EXPECT_EQ(taken + busy, 200);
}

INSTANTIATE_TEST_SUITE_P(Db, TerminalLease, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
