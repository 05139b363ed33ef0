// The memory long script runs take at their peak, each in a process of its
// own (this program started again for the one case), as the kernel counts
// it (VmHWM), beside the memory the process held before the run:
//
//   create_free       2,000,000 turns of TStringList.Create ... Free
//   caught_errors     3,000,000 StrToInt errors caught by the script
//   create_left       TStringList.Create 3,000,000 times without Free: ends
//                     with "Out of memory" at the run's limit (256 MiB)
//
//   script_memory_bench            runs every case, one line each
//   script_memory_bench <case>     runs one case in this process
#include "EScriptError.h"
#include "TScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <limits>

namespace {

struct Case {
    const char *name;
    const char *source;
};

const Case kCases[] = {
    {"create_free", "var L: TStringList; i: Integer; begin for i := 1 to 2000000 do begin L := TStringList.Create; "
                    "try L.Add('x'); finally L.Free; end; end; end."},
    {"caught_errors", "var i, n: Integer; begin n := 0; for i := 1 to 3000000 do try StrToInt('abc'); "
                      "except on E: EConvertError do Inc(n); end; end."},
    {"create_left", "var L: TStringList; i: Integer; begin for i := 1 to 3000000 do L := TStringList.Create; end."},
};

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int runCase(const Case &c)
{
    const qint64 before = statusKiB("VmRSS:");
    TScriptEngine engine;
    engine.setStepLimit(std::numeric_limits<qint64>::max());
    engine.setSource(QString::fromLatin1(c.source));
    QString outcome = QStringLiteral("done");
    QElapsedTimer clock;
    clock.start();
    try {
        engine.execute();
    } catch (const EScriptRuntimeError &e) {
        outcome = e.exceptionClassName();
    }
    const qint64 ms = clock.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    engine.freeScriptObjects();
    const qint64 after = statusKiB("VmRSS:");
    std::printf("%-14s %-14s before %6lld KiB  peak %7lld KiB  after free %7lld KiB  %6lld ms\n", c.name,
                qPrintable(outcome), before, peak, after, ms);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        for (const Case &c : kCases)
            if (qstrcmp(argv[1], c.name) == 0)
                return runCase(c);
        std::fprintf(stderr, "no case %s\n", argv[1]);
        return 2;
    }
    for (const Case &c : kCases) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(c.name)});
        one.waitForFinished(-1);
    }
    return 0;
}
