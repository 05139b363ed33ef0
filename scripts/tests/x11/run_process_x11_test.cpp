// A script that starts a program and waits for it (RunProcess(..., True)),
// run by the program on a real X server: the program takes 30 seconds, but
// the windows stay painted meanwhile (a change of the main window shows on
// the screen), the waiting window shows and takes the keyboard, and its
// Storno ends the wait at once, saying that the started program is still
// running; the program is left to its work.
#include "ScriptsOnScreen.h"
#include "ScreenPixels.h"
#include "TScriptManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include <signal.h>

namespace {

// The processes of that program (its file name) with those arguments.
QList<qint64> processesRunning(const QStringList &words)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!number || !cmdline.open(QIODevice::ReadOnly))
            continue;
        QStringList running = QString::fromUtf8(cmdline.readAll()).split(QChar(0));
        if (!running.isEmpty() && running.last().isEmpty())
            running.removeLast();
        if (!running.isEmpty())
            running.first() = QFileInfo(running.first()).fileName();
        if (running == words)
            found << pid;
    }
    return found;
}

class RunProcessScript : public ScriptsOnScreen {
protected:
    void fillMainWindow() override
    {
        auto *layout = new QVBoxLayout(&main);
        label = new QLabel(QStringLiteral("před spuštěním"), &main);
        label->setAutoFillBackground(true);
        layout->addWidget(label);
    }
    QLabel *label = nullptr;
};

TEST_P(RunProcessScript, TheWindowsStayPaintedAndStornoEndsTheWaitLeavingTheProgramRunning)
{
    // A sleep of its own length, so that only this test's program is found.
    const QStringList program{QStringLiteral("sleep"), QStringLiteral("29.731")};
    putScript(u"K"_qs, u"waits"_qs, u"begin RunProcess('%1', True); end."_qs.arg(program.join(u' ')));
    TScriptManager manager(conn.get(), kApp, u"novak"_qs);

    // While the script waits: the label of the main window changes, and once
    // the screen shows the change and the waiting window is painted with the
    // keyboard, Alt+S goes to its Storno.
    bool changed = false, mainRepainted = false, waitingPainted = false, pressed = false;
    QElapsedTimer sinceChange;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!changed) {
            label->setText(QStringLiteral("během čekání"));
            QPalette p = label->palette();
            p.setColor(QPalette::Window, QColor(200, 40, 40));
            label->setPalette(p);
            changed = true;
            sinceChange.start();
            return;
        }
        if (!mainRepainted && sinceChange.elapsed() > 200)
            mainRepainted = paintedOnScreen(label);
        TSplashWindow *splash = visibleWaitingWindow();
        if (!splash || QApplication::activeWindow() != splash)
            return;
        waitingPainted = waitingPainted || paintedOnScreen(splash);
        if (pressed || !mainRepainted || !waitingPainted)
            return;
        pressed = QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+s")});
    });
    watcher.start(50);
    QElapsedTimer run;
    run.start();
    QString failure;
    try {
        manager.RunScript(u"K"_qs, u"waits"_qs);
    } catch (const TGException &e) {
        failure = e.message();
    }
    watcher.stop();
    const qint64 waited = run.elapsed();

    EXPECT_TRUE(mainRepainted) << "the main window was not painted while the script waited";
    EXPECT_TRUE(waitingPainted) << "the waiting window was not painted";
    EXPECT_TRUE(pressed) << "the waiting window never took the keyboard";
    EXPECT_EQ(failure, u"Chyba při provedení skriptu!\rSkript byl zastaven; spuštěný program běží dál: "_qs
                           + program.join(u' '));
    EXPECT_LT(waited, 20000);
    // The started program goes on; the test ends it.
    const QList<qint64> left = processesRunning(program);
    EXPECT_EQ(left.size(), 1);
    for (qint64 pid : left)
        ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return visibleWaitingWindow() == nullptr; }));
    EXPECT_TRUE(main.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Db, RunProcessScript, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
