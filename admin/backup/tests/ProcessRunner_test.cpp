// A child program (gbak) never hangs the program that waits for it: its input
// is closed, and the caller's Storno, a question it would wait on and a long
// silence end it; how it ended comes back in words, its signal too.

#include "ProcessRunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs small shell scripts through runProcess, each with its own watch, and checks how the wait
// ended, what the child printed and how failureText words a failure. One loop serves the whole
// table: a case without a text must succeed, the others must fail and say the given words.
TEST(ProcessRunner, AChildNeverWaitsForeverAndItsEndIsToldInWords)
{
    QTemporaryDir dir;
    // Counts the calls of the Storno case: the first two return false, the third stops the child.
    int polls = 0;
    struct Case {
        const char *what;
        // Scripts that sleep use exec, so the shell becomes the sleeping process and no grandchild
        // outlives it.
        QString script;
        TProcessWatch watch;
        TProcessResult::TEnd end;
        QString text; // what failureText says (contains)
    } cases[] = {
        {"its input is closed", QStringLiteral("read answer; echo \"got:$answer\""), {}, TProcessResult::TEnd::Finished,
         QString()},
        {"a signal", QStringLiteral("kill -9 $$"), {}, TProcessResult::TEnd::Finished,
         QStringLiteral("Program gbak byl ukončen signálem 9 (SIGKILL, násilné ukončení")},
        {"an exit code", QStringLiteral("echo 'gbak: ERROR:no permission'; exit 1"), {}, TProcessResult::TEnd::Finished,
         QStringLiteral("gbak: ERROR:no permission")},
        {"a question", QStringLiteral("echo 'Press return to reopen that file'; exec sleep 30"),
         {nullptr, dir.filePath(QStringLiteral("out.log")), 0, {QStringLiteral("Press return to reopen that file")}},
         TProcessResult::TEnd::Question, QStringLiteral("čekal na odpověď uživatele")},
        {"silence", QStringLiteral("exec sleep 30"), {nullptr, QString(), 300, {}}, TProcessResult::TEnd::Silent,
         QStringLiteral("dlouho nijak nepokračoval")},
        {"Storno", QStringLiteral("while true; do echo tick; sleep 0.05; done"),
         {[&polls] { return ++polls == 3; }, QString(), 0, {}}, TProcessResult::TEnd::Stopped,
         QStringLiteral("na žádost uživatele")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        const TProcessResult result = runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), c.script},
                                                 QProcessEnvironment::systemEnvironment(), c.watch);
        // Well under the 30 seconds the sleeping scripts would take, so waiting them out fails the
        // test.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(int(result.end), int(c.end));
        if (c.text.isEmpty()) {
            EXPECT_TRUE(result.succeeded());
            // At the end of its input read leaves the variable empty, hence nothing after the
            // colon.
            EXPECT_EQ(result.output.trimmed(), QStringLiteral("got:"));
        } else {
            // A child that was killed or exited with 1 has also Finished: the end tells why the
            // wait stopped, not whether the work succeeded.
            EXPECT_FALSE(result.succeeded());
            EXPECT_TRUE(result.failureText(QStringLiteral("gbak")).contains(c.text))
                << result.failureText(QStringLiteral("gbak")).toStdString();
        }
    }
}
