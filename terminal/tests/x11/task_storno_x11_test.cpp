// The window of a history read on a real X server under a window manager,
// with the real Orvel driver against a simulated terminal that answers every
// request only after two seconds: Escape, and a click on "Storno", each end
// the read after the record in hand, within a few seconds, and the terminal
// keeps what was not read.

#include "TerminalDbTest.h"

#include "GMessags.h"
#include "OrvelSimulator.h"
#include "ProgressWindows.h"
#include "TTerminalTaskRunner.h"
#include "X11Keys.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kvorix::testkit::OrvelFaults;
using kvorix::testkit::OrvelSimulator;

class TaskStornoX11 : public TerminalDbTest {};

void clickOn(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    runXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    runXdotool({QStringLiteral("click"), QStringLiteral("1")});
}

TEST_P(TaskStornoX11, EscapeAndTheStornoButtonEndTheRead)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("000000C001"));
    OrvelSimulator terminal(30, 1);
    addOrvel(QStringLiteral("T1"), QStringLiteral("Vrátnice"), terminal.port());
    OrvelFaults faults;
    faults.replyDelay = std::chrono::milliseconds(2000);
    terminal.setFaults(faults);

    const struct {
        const char *what;
        std::function<void(QWidget *)> storno;
    } cases[] = {
        {"Escape", [](QWidget *) { typeKeys(QStringLiteral("Escape")); }},
        {"the button", [](QWidget *window) { clickOn(progressStorno(window)); }},
    };
    const TMessageHandler previous = setMessageHandler([](const TMessageRequest &) {
        return std::optional<TMsgButton>(TMsgButton::Ok);
    });
    int minute = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 10; ++i, ++minute)
            terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 3, 5, 7, minute, 0, 1));
        const int before = count(QStringLiteral("PuvodniDochazka"));
        // The user acts once the window is active and shows the first record.
        QElapsedTimer pressed;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *window = shownProgressWindow();
            const auto *bar = window ? window->findChild<QProgressBar *>(QStringLiteral("ProgressBar0")) : nullptr;
            if (pressed.isValid() || !bar || bar->value() == 0 || QApplication::activeWindow() != window
                || !window->windowTitle().startsWith(QStringLiteral("Načítání dat z terminálu")))
                return;
            pressed.start();
            c.storno(window);
        });
        watch.start();
        auto task = runner();
        task->setShowUI(true);
        const int result = task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
        watch.stop();
        ASSERT_TRUE(pressed.isValid()) << "the window never showed a record";
        EXPECT_LT(pressed.elapsed(), 10000) << "ten records take some forty seconds";
        EXPECT_EQ(result, TAgentStatusNotificator::arAborted) << task->lastReporter()->GetLogText().toStdString();
        EXPECT_GT(terminal.historyCount(), 5) << "the rest stays in the terminal";
        EXPECT_GT(count(QStringLiteral("PuvodniDochazka")), before);
        EXPECT_EQ(shownProgressWindow(), nullptr);
        // What was left is read by the next read, once.
        terminal.setFaults(OrvelFaults{});
        task->setShowUI(false);
        EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0);
        EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), minute);
        terminal.setFaults(faults);
    }
    setMessageHandler(previous);
}

INSTANTIATE_TEST_SUITE_P(Db, TaskStornoX11, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
