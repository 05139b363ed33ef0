// "Storno" in a terminal task's window, with the real Orvel driver against a
// simulated terminal that answers every request only after two seconds: the
// read ends after the record in hand, not after the terminal's last record;
// what it took is stored, nothing is confirmed, and the next read stores the
// rest and nothing twice. The terminals the task had still to work on are not
// started, and its result names them, with what was stored and what stays in
// the terminal.

#include "TerminalDbTest.h"

#include "GMessags.h"
#include "OrvelSimulator.h"
#include "THeadlessProgress.h"
#include "TTerminalTaskRunner.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using kvorix::testkit::OrvelFaults;
using kvorix::testkit::OrvelSimulator;

// The window of a history read whose "Storno" the user presses as soon as its
// bar shows the first record.
class StornoAtTheFirstRecord final : public THeadlessProgress {
public:
    StornoAtTheFirstRecord(const QString &caption, QElapsedTimer &pressed)
        : THeadlessProgress(caption), m_pressed(pressed)
    {
    }

protected:
    void showBar(int, int value) override
    {
        if (value > 0 && !m_pressed.isValid() && caption().startsWith(QStringLiteral("Načítání dat z terminálu"))) {
            m_pressed.start();
            requestCancel();
        }
    }

private:
    QElapsedTimer &m_pressed;
};

class TaskStorno : public TerminalDbTest {
protected:
    static void punch(OrvelSimulator &terminal, int count)
    {
        for (int i = 0; i < count; ++i)
            terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 3, 5, 7, i, 0, 1));
    }
};

TEST_P(TaskStorno, AReadOfASlowTerminalEndsAfterTheRecordInHandAndTheRestAreNamedAsNotProcessed)
{
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("000000C001"));
    OrvelSimulator slow(30, 1), other(30, 1);
    addOrvel(QStringLiteral("T1"), QStringLiteral("Vrátnice"), slow.port());
    addOrvel(QStringLiteral("T2"), QStringLiteral("Sklad"), other.port());
    constexpr int records = 10;
    punch(slow, records);
    punch(other, 2);
    OrvelFaults faults;
    faults.replyDelay = std::chrono::milliseconds(2000);
    slow.setFaults(faults);

    auto task = runner();
    task->setShowUI(true);
    QElapsedTimer pressed;
    TAgentStatusNotificator::TWindows windows;
    QList<bool> stornoOffered;
    windows.progress = [&](const QString &caption, bool abortAvailable) {
        stornoOffered << abortAvailable;
        return std::unique_ptr<TAbstractProgress>(std::make_unique<StornoAtTheFirstRecord>(caption, pressed));
    };
    task->setWindows(windows);
    QStringList told;
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
        told << request.text;
        return std::optional<TMsgButton>(TMsgButton::Ok);
    });
    const int result = task->runTask(TTerminalTaskRunner::tmReadHistory, [](const QList<TTaskTerminal> &terminals) {
        return QStringList{terminals[0].code, terminals[1].code};
    });
    const qint64 afterStorno = pressed.isValid() ? pressed.elapsed() : -1;
    setMessageHandler(previous);

    EXPECT_EQ(result, TAgentStatusNotificator::arAborted);
    EXPECT_FALSE(stornoOffered.isEmpty());
    EXPECT_FALSE(stornoOffered.contains(false)) << "every window of the task offers Storno";
    ASSERT_GE(afterStorno, 0) << "no record came";
    RecordProperty("msFromStornoToTheEnd", int(afterStorno));
    // A read of every record would take some forty seconds; after the Storno
    // only the record in hand is waited for.
    EXPECT_LT(afterStorno, 10000);
    const int stored = count(QStringLiteral("PuvodniDochazka"));
    EXPECT_GE(stored, 1);
    EXPECT_LE(stored, 3);
    EXPECT_EQ(slow.historyCount(), records - stored + 1) << "the record taken last is not confirmed";
    EXPECT_EQ(other.historyCount(), 2) << "T2 was not started";
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("KodTerminalu = 'T2'")), 0);
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("Další terminály nebyly zpracovány: T2 (Sklad)."))) << told[0].toStdString();
    // The result says what was stored, and that the rest waits in the terminal.
    EXPECT_TRUE(told[0].contains(stored == 1 ? QStringLiteral("Do databáze byl uložen 1 záznam načtený z terminálu.")
                                             : QStringLiteral("Do databáze byly uloženy %1 záznamy načtené z terminálu.")
                                                   .arg(stored)))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("Záznamy, které program z terminálu ještě nenačetl, v terminálu zůstaly "
                                                "a načtou se při příštím čtení.")))
        << told[0].toStdString();

    // The next read delivers the rest; nothing is stored twice.
    slow.setFaults(OrvelFaults{});
    task->setShowUI(false);
    EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T1")), 0)
        << task->lastReporter()->GetLogText().toStdString();
    EXPECT_EQ(slow.historyCount(), 0);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), records);
}

INSTANTIATE_TEST_SUITE_P(Db, TaskStorno, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
