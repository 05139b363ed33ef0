// The program's second start, to its main window on the screen, under a real
// X server with a window manager (Xvfb and openbox, as the journeys run;
// started here when the benchmark is not already under one), beside two
// peers of the main window's size: an empty QMainWindow (empty_main_window)
// and a fair one (fair_main_window: menus, a tool bar, status-bar text and an
// MDI area holding a table over a small SQLite table), and the resident
// memory of each after a second of idling. The program runs from a folder of
// its own (this binary linked there as "kvorix", with the structure and
// report files beside it) with a home of its own; its first start there
// creates the database, every later start is measured. The three take turns,
// each round printing its ratios; the data module's part (connecting, logging
// in, checking the database) is printed apart, and so is each one's time
// before main() (starting the process, loading the libraries).
//
//   startup_bench [rounds]      (15 rounds)

#include "WindowMapped.h"

#include "FileDialogContents.h"
#include "GMessags.h"
#include "HelpPages.h"
#include "LocalTimeZone.h"
#include "MachineNumbers.h"
#include "ProgramStart.h"

#include "../../platform/db/bench/ListBenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

const char *const kChild = "--start-child";
const char *const kUnderX = "KVORIX_STARTUP_UNDER_X";

// One start of the program, as its main() starts it: prints "shown" once the
// main window is on the screen, the data module's time and, after a second
// of idling, the memory.
int runChild(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    pinLocalTimeZone();
    keepMachineNumbersInCForm();
    QApplication app(argc, argv);
    keepFileDialogsOffFileContents(app);
    installHelpKey(app);
    QCoreApplication::setApplicationVersion(QStringLiteral("0"));
    // The first start's question (create the database beside the program) is answered yes.
    setMessageHandler([](const TMessageRequest &request) -> std::optional<TMsgButton> {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return request.defaultButton;
    });
    qint64 dataModuleStart = 0, dataModuleEnd = 0;
    TStartProbe probe;
    probe.dataModuleStarting = [&] { dataModuleStart = clock.nsecsElapsed(); };
    probe.dataModuleReady = [&] { dataModuleEnd = clock.nsecsElapsed(); };
    probe.windowShown = [&](QMainWindow &window) {
        startbench::reportWhenMapped(window, clock, [&] {
            std::printf("data_module_ns=%lld\n", static_cast<long long>(dataModuleEnd - dataModuleStart));
        });
    };
    return runProgram(app, probe);
}

// Runs the benchmark again on a virtual X server under a window manager.
int runUnderX(int argc, char **argv)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        std::fprintf(stderr, "startup_bench runs under Xvfb and openbox (xvfb-run, openbox): not installed\n");
        return 1;
    }
    QStringList arguments = {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                             QStringLiteral("bash"), QStringLiteral(KVORIX_SOURCE_DIR "/cmake/x11-window-manager.sh"),
                             QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QProcess x;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kUnderX), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    x.setProcessEnvironment(environment);
    x.setProcessChannelMode(QProcess::ForwardedChannels);
    x.start(xvfbRun, arguments);
    if (!x.waitForFinished(-1))
        return 1;
    return x.exitCode();
}

struct Start {
    double shownMs = 0, inMainMs = 0, dataModuleMs = 0;
    long idleKb = 0, width = 0, height = 0;
};

// Runs a program to its "shown" line (the time from its start) and its end.
Start runOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray out;
    Start s;
    while (!out.contains("shown\n")) {
        if (!child.waitForReadyRead(120000))
            qFatal("%s did not show its window: %s", qPrintable(program), child.readAllStandardError().constData());
        out += child.readAllStandardOutput();
    }
    s.shownMs = clock.nsecsElapsed() / 1e6;
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), child.readAllStandardError().constData());
    out += child.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = line.left(equals), value = line.mid(equals + 1);
        if (name == "in_main_ns")
            s.inMainMs = value.toLongLong() / 1e6;
        else if (name == "data_module_ns")
            s.dataModuleMs = value.toLongLong() / 1e6;
        else if (name == "idle_kb")
            s.idleKb = value.toLong();
        else if (name == "width")
            s.width = value.toLong();
        else if (name == "height")
            s.height = value.toLong();
    }
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString spread(const std::vector<double> &v)
{
    return QStringLiteral("%1 to %2")
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
}

// The program's folder: this binary as "kvorix" (a hard link, so that the
// program finds its files beside itself), its files and folders from the build.
QString prepareProgramFolder(const QString &folder)
{
    const QString program = folder + QStringLiteral("/kvorix");
    const QString self = QCoreApplication::applicationFilePath();
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(program).constData()) != 0
        && !QFile::copy(self, program))
        qFatal("cannot place the program in %s", qPrintable(folder));
    const QDir build(QStringLiteral(KVORIX_PROGRAM_DIR));
    for (const QString &name : build.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String("kvorix") || name.startsWith(QLatin1String("data.db"))
            || name.endsWith(QLatin1String(".CCF")))
            continue;
        if (!QFile::link(build.filePath(name), folder + QLatin1Char('/') + name))
            qFatal("cannot link %s", qPrintable(name));
    }
    return program;
}

// The fair peer's table: 50 persons.
QString preparePeerDatabase(const QString &folder)
{
    const QString path = folder + QStringLiteral("/peer.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("create table Osoba (RC varchar(15) primary key, OsobniCislo varchar(15), "
                                   "Prijmeni varchar(30), Jmeno varchar(20), Nastup datetime, Karta varchar(25))"))
            || !q.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 50) "
                                      "insert into Osoba select printf('%06d/%04d', i, i), i, 'Novák ' || i, 'Jan', "
                                      "'2024-01-01 00:00:00.000', printf('%010d', i) from n")))
            qFatal("%s", qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChild) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable(kUnderX) != QLatin1String("1"))
        return runUnderX(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/startup-XXXXXX"));
    const QString program = prepareProgramFolder(folder.path());
    const QString peerDatabase = preparePeerDatabase(folder.path());
    const QString emptyPeer = QCoreApplication::applicationDirPath() + QStringLiteral("/empty_main_window");
    const QString fairPeer = QCoreApplication::applicationDirPath() + QStringLiteral("/fair_main_window");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = folder.path() + QStringLiteral("/home/") + QLatin1String(name);
        QDir().mkpath(dir);
        environment.insert(QLatin1String(name), dir);
    }

    std::printf("on %s (%s); load average at the start: %s\n", qgetenv("DISPLAY").constData(),
                qgetenv("QT_QPA_PLATFORM").constData(), qPrintable(listbench::loadAverage()));
    const Start first = runOnce(program, {QLatin1String(kChild)}, environment);
    std::printf("first start (creates the database): %.0f ms, main window %ld x %ld\n\n", first.shownMs, first.width,
                first.height);
    const QStringList geometry = {QStringLiteral("-geometry"), QStringLiteral("%1x%2").arg(first.width).arg(first.height)};

    std::vector<double> ours, fair, empty, dataModule, toFair, toEmpty, toFairWithoutCheck, idleOurs, idleFair, idleEmpty,
        beforeOurs, beforeFair;
    std::printf("%-6s %12s %12s %12s %12s %12s %12s %8s %8s %10s %23s\n", "round", "program", "before main",
                "data module", "fair peer", "before main", "empty", "to fair", "to empty", "fair w/o",
                "idle memory (MiB)");
    for (int i = 0; i < rounds; ++i) {
        // The order turned every round: none always starts first.
        Start a, f, e;
        const auto startProgram = [&] { a = runOnce(program, {QLatin1String(kChild)}, environment); };
        const auto startFair = [&] { f = runOnce(fairPeer, QStringList{peerDatabase} + geometry, environment); };
        const auto startEmpty = [&] { e = runOnce(emptyPeer, geometry, environment); };
        switch (i % 3) {
        case 0: startProgram(); startFair(); startEmpty(); break;
        case 1: startFair(); startEmpty(); startProgram(); break;
        default: startEmpty(); startProgram(); startFair(); break;
        }
        ours.push_back(a.shownMs);
        fair.push_back(f.shownMs);
        empty.push_back(e.shownMs);
        dataModule.push_back(a.dataModuleMs);
        beforeOurs.push_back(a.shownMs - a.inMainMs);
        beforeFair.push_back(f.shownMs - f.inMainMs);
        toFair.push_back(a.shownMs / f.shownMs);
        toEmpty.push_back(a.shownMs / e.shownMs);
        toFairWithoutCheck.push_back((a.shownMs - a.dataModuleMs) / f.shownMs);
        idleOurs.push_back(a.idleKb / 1024.0);
        idleFair.push_back(f.idleKb / 1024.0);
        idleEmpty.push_back(e.idleKb / 1024.0);
        std::printf("%-6d %9.1f ms %9.1f ms %9.1f ms %9.1f ms %9.1f ms %9.1f ms %8.2f %8.2f %10.2f %7.1f / %5.1f / %5.1f\n",
                    i + 1, a.shownMs, a.shownMs - a.inMainMs, a.dataModuleMs, f.shownMs, f.shownMs - f.inMainMs,
                    e.shownMs, toFair.back(), toEmpty.back(), toFairWithoutCheck.back(), idleOurs.back(),
                    idleFair.back(), idleEmpty.back());
    }
    std::printf("\nmedian of %d rounds: program %.1f ms (its data module %.1f ms), fair peer %.1f ms, empty "
                "QMainWindow %.1f ms\n",
                rounds, median(ours), median(dataModule), median(fair), median(empty));
    std::printf("  before main(): program %.1f ms, fair peer %.1f ms\n", median(beforeOurs), median(beforeFair));
    std::printf("  second start / fair peer: %.2f (%s; goal: at most 1.1)\n", median(toFair),
                qPrintable(spread(toFair)));
    std::printf("  second start / empty QMainWindow: %.2f (%s)\n", median(toEmpty), qPrintable(spread(toEmpty)));
    std::printf("  without the data module's part / fair peer: %.2f (%s)\n", median(toFairWithoutCheck),
                qPrintable(spread(toFairWithoutCheck)));
    std::printf("  idle memory: program %.1f MiB (%s), fair peer %.1f MiB, empty QMainWindow %.1f MiB (goal: at most "
                "38 MiB)\n",
                median(idleOurs), qPrintable(spread(idleOurs)), median(idleFair), median(idleEmpty));
    std::printf("load average at the end: %s\n", qPrintable(listbench::loadAverage()));
    return 0;
}
