// A script that never ends, run by the program on a real X server: after a
// moment the waiting window shows over the main window and takes the keyboard;
// the user's Alt+S, sent through the X server, reaches its Storno; the script
// stops with the transaction it began rolled back, the program says so, and goes on: the
// main window takes input again and the next script runs.
#include "ScriptsOnScreen.h"
#include "TScriptManager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

class RunawayScript : public ScriptsOnScreen {};

TEST_P(RunawayScript, StornoOfTheWaitingWindowStopsItAndTheProgramGoesOn)
{
    putScript(u"K"_qs, u"runaway"_qs,
              u"var e: String; begin connection.BeginTrans; "
              "executeSQLCommand(connection, 'INSERT INTO SYS_SCR (applicationID, ScriptCategoryName, ScriptName, "
              "GSystem, GModified) VALUES (''KVORIX'', ''X'', ''Y'', 0, 1)', e); "
              "while True do ; end."_qs);
    putScript(u"K"_qs, u"next"_qs, u"begin RaiseException('další běží'); end."_qs);
    const int rows = rowCount();
    TScriptManager manager(conn.get(), kApp, u"novak"_qs);

    // While the script runs, the test sees the window in the timer's turns of
    // the event loop the waiting window pumps, and presses Alt+S once it has the keyboard.
    bool pressed = false, mainWasDisabled = false, informed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Once stopped, the program says so in a box of its own, which the user closes.
        if (QWidget *box = QApplication::activeModalWidget(); pressed && box && !qobject_cast<TSplashWindow *>(box)) {
            informed = true;
            box->close();
            return;
        }
        TSplashWindow *splash = visibleWaitingWindow();
        if (pressed || !splash || QApplication::activeWindow() != splash)
            return;
        mainWasDisabled = !main.isEnabled();
        pressed = QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+s")});
    });
    watcher.start(20);
    QElapsedTimer run;
    run.start();
    QString failure;
    try {
        manager.RunScript(u"K"_qs, u"runaway"_qs);
    } catch (const TGException &e) {
        failure = e.message();
    }
    watcher.stop();
    EXPECT_TRUE(pressed) << "the waiting window never took the keyboard";
    EXPECT_TRUE(mainWasDisabled);
    // The user's own Storno is no failure of the script: told as information, the run ends quietly.
    EXPECT_TRUE(informed);
    EXPECT_EQ(failure, QString());
    EXPECT_LT(run.elapsed(), 20000);

    // The program goes on: no transaction left, no row, the main window takes input, the next script runs.
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(rowCount(), rows);
    EXPECT_TRUE(waitFor([] { return visibleWaitingWindow() == nullptr; }));
    EXPECT_TRUE(main.isEnabled());
    try {
        manager.RunScript(u"K"_qs, u"next"_qs);
        ADD_FAILURE() << "the next script did not run";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), u"Chyba při provedení skriptu!\rdalší běží"_qs);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, RunawayScript, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
