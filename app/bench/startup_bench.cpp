// The program's second start, to its main window shown and painted, beside an
// empty QMainWindow of the same size (empty_main_window), and the resident
// memory of each after a second of idling. A third run shows the same window
// with one line of text in a status bar: the empty window reads the machine's
// fonts only as it ends, a window with text before it is shown. The program runs from a folder of
// its own (this binary linked there as "kvorix", with the structure and report
// files beside it) with a home of its own; its first start there creates the
// database, every later start is measured. The two alternate, each pair
// printing its ratio; the data module's part (connecting, logging in,
// checking the database) is printed apart, as the peer has none, and so is
// each one's time before main() (starting the process, loading the libraries).
//
//   startup_bench [pairs]      (10 pairs)

#include "GMessags.h"
#include "ProgramStart.h"

#include "../../platform/db/bench/ListBenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

const char *const kChild = "--start-child";

// One start of the program: prints "shown" once the main window is painted,
// then the data module's time and, after a second of idling, the memory.
int runChild(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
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
        window.grab();
        std::printf("shown\nwidth=%d\nheight=%d\nin_main_ns=%lld\ndata_module_ns=%lld\n", window.width(),
                    window.height(), static_cast<long long>(clock.nsecsElapsed()),
                    static_cast<long long>(dataModuleEnd - dataModuleStart));
        std::fflush(stdout);
        QTimer::singleShot(1000, &window, [] {
            std::printf("idle_kb=%ld\n", listbench::rssKb());
            QCoreApplication::exit(0);
        });
    };
    return runProgram(app, probe);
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

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChild) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/startup-XXXXXX"));
    const QString program = prepareProgramFolder(folder.path());
    const QString peer = QCoreApplication::applicationDirPath() + QStringLiteral("/empty_main_window");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = folder.path() + QStringLiteral("/home/") + QLatin1String(name);
        QDir().mkpath(dir);
        environment.insert(QLatin1String(name), dir);
    }
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::printf("load average at the start: %s\n", qPrintable(listbench::loadAverage()));
    const Start first = runOnce(program, {QLatin1String(kChild)}, environment);
    std::printf("first start (creates the database): %.0f ms, main window %ld x %ld\n\n", first.shownMs, first.width,
                first.height);
    const QStringList peerArguments = {QStringLiteral("-geometry"),
                                       QStringLiteral("%1x%2").arg(first.width).arg(first.height)};

    const QStringList textPeerArguments = peerArguments + QStringList{QStringLiteral("--status-line")};

    std::vector<double> ours, theirs, withText, dataModule, ratios, ratiosWithoutCheck, ratiosToText, textToEmpty,
        idleOurs, idleTheirs;
    std::printf("%-6s %14s %14s %14s %12s %12s %12s %7s %17s %10s %19s\n", "pair", "program", "before main",
                "data module", "QMainWindow", "before main", "with text", "ratio", "without the check", "to text",
                "idle memory");
    for (int i = 0; i < pairs; ++i) {
        // Alternated, the order turned every pair.
        Start a, b, t;
        const auto startProgram = [&] { a = runOnce(program, {QLatin1String(kChild)}, environment); };
        const auto startPeer = [&] { b = runOnce(peer, peerArguments, environment); };
        const auto startTextPeer = [&] { t = runOnce(peer, textPeerArguments, environment); };
        switch (i % 3) {
        case 0: startProgram(); startPeer(); startTextPeer(); break;
        case 1: startPeer(); startTextPeer(); startProgram(); break;
        default: startTextPeer(); startProgram(); startPeer(); break;
        }
        ours.push_back(a.shownMs);
        theirs.push_back(b.shownMs);
        withText.push_back(t.shownMs);
        dataModule.push_back(a.dataModuleMs);
        ratios.push_back(a.shownMs / b.shownMs);
        ratiosWithoutCheck.push_back((a.shownMs - a.dataModuleMs) / b.shownMs);
        ratiosToText.push_back((a.shownMs - a.dataModuleMs) / t.shownMs);
        textToEmpty.push_back(t.shownMs / b.shownMs);
        idleOurs.push_back(a.idleKb / 1024.0);
        idleTheirs.push_back(b.idleKb / 1024.0);
        std::printf("%-6d %11.1f ms %11.1f ms %11.1f ms %9.1f ms %9.1f ms %9.1f ms %7.2f %17.2f %10.2f %7.1f / %5.1f "
                    "MiB\n",
                    i + 1, a.shownMs, a.shownMs - a.inMainMs, a.dataModuleMs, b.shownMs, b.shownMs - b.inMainMs,
                    t.shownMs, ratios.back(), ratiosWithoutCheck.back(), ratiosToText.back(), idleOurs.back(),
                    idleTheirs.back());
    }
    std::printf("\nmedian of %d pairs: program %.1f ms (its data module %.1f ms), QMainWindow %.1f ms, with a line "
                "of text %.1f ms\n",
                pairs, median(ours), median(dataModule), median(theirs), median(withText));
    std::printf("  second start / QMainWindow: %.2f, without the data module's part: %.2f (goal: at most 1.5 plus "
                "the database check)\n",
                median(ratios), median(ratiosWithoutCheck));
    std::printf("  without the data module's part / QMainWindow with a line of text: %.2f\n", median(ratiosToText));
    // What any window that shows text pays before it is shown: the fonts.
    std::printf("  QMainWindow with a line of text / QMainWindow: %.2f (from %.2f to %.2f)\n", median(textToEmpty),
                *std::min_element(textToEmpty.begin(), textToEmpty.end()),
                *std::max_element(textToEmpty.begin(), textToEmpty.end()));
    std::printf("  idle memory: %.1f MiB, QMainWindow %.1f MiB (goal: at most 40 MiB)\n", median(idleOurs),
                median(idleTheirs));
    std::printf("load average at the end: %s\n", qPrintable(listbench::loadAverage()));
    return 0;
}
