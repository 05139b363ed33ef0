#include "RunProcess.h"

#include "TGException.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

[[noreturn]] void cannotStart(const QString &commandLine, const QString &reason)
{
    throw TGException(QStringLiteral("Create process error: %1 !\r%2").arg(commandLine, reason));
}

constexpr int kSliceMs = 50;

} // namespace

bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold anything but ends at the last ")".
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0 || end + 2 >= line.size())
        return false;
    const char state = line.at(end + 2);
    return state != 'Z' && state != 'X';
}

void RunProcess(const QString &commandLine, bool waitToExit, const TProcessWait &waiting)
{
    const QString line = commandLine.trimmed();
    if (line.isEmpty())
        return;
    QStringList words = QProcess::splitCommand(line);
    if (words.isEmpty())
        return;
    QProcess process;
    process.setProgram(words.takeFirst());
    process.setArguments(words);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached either way: a wait that ends early (the script stopped) leaves
    // the program running rather than killing it in the middle of its work.
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        cannotStart(line, process.errorString());
    const auto running = [pid] { return processRunning(pid); };
    QElapsedTimer since;
    since.start();
    for (;;) {
        const qint64 left = 100 - since.elapsed();
        if (left <= 0 && !(waitToExit && running()))
            return;
        QThread::msleep(ulong(left > 0 ? std::min<qint64>(left, kSliceMs) : kSliceMs));
        if (waiting)
            waiting(running);
    }
}
