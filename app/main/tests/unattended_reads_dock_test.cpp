// The main window's panel of the reads without a clerk over a real database:
// a read shows within the panel's refresh, read in a thread of the panel's
// own, and after a switch of firm nothing of the firm before is shown.

#include "DbTestDatabase.h"
#include "TUnattendedReadsDock.h"
#include "UnattendedReads.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QTableWidget>
#include <QThread>

namespace {

// How long a refresh may take: on a busy machine the panel's thread may wait
// seconds for its own connection to a database server. A refresh that works
// ends far sooner; the waits below return as soon as it has.
constexpr int kRefreshPatienceMs = 20000;
// The panel's own timer, where the test waits for the refreshes it asked for:
// a timer quicker than a reading keeps one reading after another going.
constexpr int kNoTimedRefreshMs = 3600 * 1000;
constexpr int kQuickRefreshMs = 100;

class UnattendedReadsDockTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createShippedTables();
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, TextNaTerminalu, SMTPport, "
                                     "remoteBrokerPort) values ('T1', 'Vrátnice', 1, 'TestDriver', 'Vítejte', 25, 15500)"));
    }
    // Whether the condition came true within the time, the events handled meanwhile.
    static bool within(int ms, const std::function<bool()> &condition)
    {
        for (QDeadlineTimer deadline(ms); !condition();) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }
};

TEST_P(UnattendedReadsDockTest, AReadShowsWithinSecondsAndASwitchOfFirmPutsTheOldRowsAway)
{
    QMainWindow window;
    TConnection *shown = conn.get();
    auto *dock = new TUnattendedReadsDock([&shown] { return shown; }, &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    dock->setRefreshInterval(kNoTimedRefreshMs);
    dock->refresh();
    ASSERT_TRUE(within(kRefreshPatienceMs, [&] { return !dock->refreshing(); }));
    EXPECT_FALSE(dock->isVisible()) << "no read without a clerk yet";

    // A reader on another computer reads T1: the panel's timer brings it.
    dock->setRefreshInterval(kQuickRefreshMs);
    const std::unique_ptr<TConnection> reader = newConnection();
    // What the read left outside the attendance is shown with it.
    noteUnattendedRead(*reader, QStringLiteral("T1"), QDateTime::currentDateTime(), false, QString(), 3, std::nullopt,
                       {1, 2, 3});
    ASSERT_TRUE(within(kRefreshPatienceMs, [&] { return dock->isVisible() && dock->table() && dock->table()->rowCount() == 1; }));
    EXPECT_EQ(dock->table()->item(0, 0)->text(), QStringLiteral("T1"));
    EXPECT_EQ(dock->table()->item(0, 3)->text(),
              QStringLiteral("záznamů: 3; Záznamů mimo docházku: 3 (odloženo 1, průchodů neznámých karet 2); záznamů s "
                             "časem z chybných hodin terminálu: 3."));
    dock->setRefreshInterval(kNoTimedRefreshMs);

    // Another firm, whose terminals were never read so: the rows go at once.
    TConnection empty(QStringLiteral("Provider=SQLite;Data Source=%1/other.db").arg(dir.path()));
    empty.open();
    shown = &empty;
    dock->refresh();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(dock->table()->rowCount(), 0);
    ASSERT_TRUE(within(kRefreshPatienceMs, [&] { return !dock->refreshing(); }));
    EXPECT_FALSE(dock->isVisible());
    // Back to the first firm.
    shown = conn.get();
    dock->refresh();
    ASSERT_TRUE(within(kRefreshPatienceMs, [&] { return dock->isVisible() && dock->table()->rowCount() == 1; }));
    delete dock;
}

INSTANTIATE_TEST_SUITE_P(Db, UnattendedReadsDockTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
