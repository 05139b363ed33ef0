#include "RunProcess.h"

#include "TGException.h"

#include <QProcess>
#include <QThread>

namespace {

[[noreturn]] void cannotStart(const QString &commandLine, const QString &reason)
{
    throw TGException(QStringLiteral("Create process error: %1 !\r%2").arg(commandLine, reason));
}

} // namespace

void RunProcess(const QString &commandLine, bool waitToExit)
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
    if (!waitToExit) {
        // Detached: the program outlives the script and this process object.
        if (!process.startDetached())
            cannotStart(line, process.errorString());
        QThread::msleep(100);
        return;
    }
    process.start();
    if (!process.waitForStarted(-1))
        cannotStart(line, process.errorString());
    QThread::msleep(100);
    while (process.state() != QProcess::NotRunning)
        process.waitForFinished(100);
}
