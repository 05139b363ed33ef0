/*
 * Starts a child program, waits for it and reports how it ended, with its output and a text for a
 * failure. runProcess() sets up the process and lets a TProcessWatcher look at it at each poll,
 * from an event loop in the application's thread and from a plain waiting loop elsewhere. The
 * watcher kills the program at the first reason it meets and remembers that reason. The killed
 * program is still waited for, and only then are the exit status, the reason and the rest of the
 * output copied into the result.
 */
#include "ProcessRunner.h"

#include "TerminationSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
// The end of the output that is searched for a question.
constexpr qint64 kTailBytes = 4096;

// Watches a running program: its Storno, its silence and its questions.
class TProcessWatcher {
public:
    TProcessWatcher(QProcess &process, const TProcessWatch &watch) : m_process(process), m_watch(watch)
    {
        // Silence is counted from here, before the program starts, and anew from each change of
        // the output.
        m_quiet.start();
    }

    // Checked every poll; answers true when the program was ended.
    bool check()
    {
        // The first reason stands: without this return a later poll could overwrite it while the
        // killed program is still going down.
        if (m_end != TProcessResult::TEnd::Finished)
            return true;
        if (!m_watch.outputFile.isEmpty()) {
            // A new QFileInfo at each poll, since a kept one would go on giving its cached size.
            const qint64 size = QFileInfo(m_watch.outputFile).size();
            if (size != m_outputSize) {
                m_outputSize = size;
                m_quiet.restart();
            }
        } else {
            const QByteArray more = m_process.readAll();
            if (!more.isEmpty()) {
                // Everything is kept, not just the tail: output() returns it whole, and a question
                // may arrive split between two polls.
                m_captured += more;
                m_quiet.restart();
            }
        }
        if (m_watch.stopRequested && m_watch.stopRequested())
            return end(TProcessResult::TEnd::Stopped);
        if (m_watch.silenceLimitMs > 0 && m_quiet.elapsed() > m_watch.silenceLimitMs)
            return end(TProcessResult::TEnd::Silent);
        if (!m_watch.questions.isEmpty()) {
            const QString tail = QString::fromLocal8Bit(outputTail());
            for (const QString &question : m_watch.questions)
                if (tail.contains(question))
                    return end(TProcessResult::TEnd::Question);
        }
        return false;
    }

    TProcessResult::TEnd ending() const { return m_end; }

    // Ends the program as its Storno does.
    void stop()
    {
        // A reason found by an earlier check is kept.
        if (m_end == TProcessResult::TEnd::Finished)
            end(TProcessResult::TEnd::Stopped);
    }

    QString output()
    {
        if (m_watch.outputFile.isEmpty()) {
            m_captured += m_process.readAll();
            return QString::fromLocal8Bit(m_captured);
        }
        QFile file(m_watch.outputFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    // Sends SIGKILL without waiting for the end, which is left to runProcess(). Answers true so
    // that check() can return it directly.
    bool end(TProcessResult::TEnd why)
    {
        m_end = why;
        m_process.kill();
        return true;
    }

    QByteArray outputTail()
    {
        if (m_watch.outputFile.isEmpty())
            return m_captured.right(kTailBytes);
        QFile file(m_watch.outputFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Of 10000 bytes the last 4096 are read, from offset 5904; a file shorter than the tail is
        // read from its start.
        file.seek(std::max<qint64>(0, file.size() - kTailBytes));
        return file.readAll();
    }

    QProcess &m_process;
    // Held by reference: the watch must outlive the watcher, as it does in runProcess().
    const TProcessWatch &m_watch;
    QElapsedTimer m_quiet;
    // No file has this size, so the first check counts as progress even when the file is empty.
    qint64 m_outputSize = -1;
    QByteArray m_captured;
    // Finished also means that the watcher has not ended the program.
    TProcessResult::TEnd m_end = TProcessResult::TEnd::Finished;
};

} // namespace

QString signalInWords(int signal)
{
    QString meaning;
    switch (signal) {
    case SIGKILL: meaning = QStringLiteral("násilné ukončení, např. pro nedostatek paměti"); break;
    case SIGTERM: meaning = QStringLiteral("žádost o ukončení"); break;
    case SIGINT: meaning = QStringLiteral("přerušení"); break;
    case SIGSEGV: meaning = QStringLiteral("chybný přístup do paměti"); break;
    case SIGABRT: meaning = QStringLiteral("program se sám ukončil pro vnitřní chybu"); break;
    case SIGXFSZ: meaning = QStringLiteral("soubor překročil povolenou velikost"); break;
    case SIGPIPE: meaning = QStringLiteral("zápis do uzavřeného kanálu"); break;
    case SIGBUS: meaning = QStringLiteral("chyba sběrnice, např. plný disk u mapovaného souboru"); break;
    default: break;
    }
    // Null for a number that names no signal. Without a meaning above, 1 gives "1 (SIGHUP)" and
    // 200 just "200".
    const char *abbreviation = sigabbrev_np(signal);
    QString name = abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QString();
    if (!meaning.isEmpty())
        name = name.isEmpty() ? meaning : name + QStringLiteral(", ") + meaning;
    return name.isEmpty() ? QString::number(signal) : QStringLiteral("%1 (%2)").arg(signal).arg(name);
}

// The order of the tests matters: a program killed by the watcher also counts as crashed, with
// signal 9, so the watcher's reason is asked for before the signal.
QString TProcessResult::failureText(const QString &programName) const
{
    if (succeeded())
        return {};
    if (!started)
        return QStringLiteral("Program %1 nelze spustit.").arg(programName);
    switch (end) {
    case TEnd::Stopped:
        return terminationRequested()
                   ? QStringLiteral("Program %1 byl ukončen, protože byl tento program požádán o ukončení.")
                         .arg(programName)
                   : QStringLiteral("Program %1 byl ukončen na žádost uživatele.").arg(programName);
    case TEnd::Silent:
        return QStringLiteral("Program %1 byl ukončen, protože dlouho nijak nepokračoval.").arg(programName);
    case TEnd::Question:
        return QStringLiteral("Program %1 byl ukončen, protože čekal na odpověď uživatele (obvykle pro plný disk).")
                   .arg(programName) +
               lastLines(3);
    case TEnd::Finished: break;
    }
    if (crashed)
        return QStringLiteral("Program %1 byl ukončen signálem %2.").arg(programName, signalInWords(exitCode)) +
               lastLines(1);
    // The output alone is the message here, so mid(1) drops the line break that lastLines() puts
    // first.
    return output.trimmed().isEmpty() ? QStringLiteral("Program %1 skončil s chybou %2.").arg(programName).arg(exitCode)
                                      : lastLines(10).mid(1);
}

// Lines are trimmed and blank ones dropped before counting: "a\n\n b \n" gives "\ra\rb" for a
// count of 3 and "\rb" for 1.
QString TProcessResult::lastLines(int count) const
{
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    const QStringList last = lines.mid(std::max<qsizetype>(0, lines.size() - count));
    return last.isEmpty() ? QString() : QLatin1Char('\r') + last.join(QLatin1Char('\r'));
}

TProcessResult runProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                          const TProcessWatch &watch)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // With the channels merged, errors go into the file too. It is emptied first, so that a
    // question left by an earlier run cannot end this one.
    if (!watch.outputFile.isEmpty())
        process.setStandardOutputFile(watch.outputFile, QIODevice::Truncate);
    process.setProgram(program);
    process.setArguments(arguments);
    // The program dies with this one (with the thread that waits for it, which
    // outlives it): killed, this program leaves no program of its own running.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, its death signal would never come; a
        // changed parent shows this, and the child leaves before running the program.
        if (::getppid() != parent)
            ::_exit(127);
    });
    TProcessWatcher watcher(process, watch);
    TProcessResult result;
    // A program asked to end, or a Storno already answered, starts nothing
    // the user could stop.
    if (watch.stopRequested && (terminationRequested() || watch.stopRequested())) {
        // Set although nothing ran, so that failureText() speaks of a stop and not of a program
        // that cannot be started.
        result.started = true;
        result.end = TProcessResult::TEnd::Stopped;
        return result;
    }
    QCoreApplication *app = QCoreApplication::instance();
    process.start();
    if (process.waitForStarted(-1)) {
        if (app && app->thread() == QThread::currentThread()) {
            QEventLoop loop;
            QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] { watcher.check(); });
            poll.start(kPollMs);
            // A program that finished during waitForStarted() gave its signal before the
            // connection above, and the loop would never quit.
            if (process.state() != QProcess::NotRunning)
                loop.exec();
            // The loop ended before the program: this program is ending (a
            // SIGTERM quits every event loop). A program the user could stop
            // is stopped; one that must finish (putting a database back) is
            // waited for, the windows painted meanwhile (the waiting window
            // says why the program does not end yet).
            if (process.state() != QProcess::NotRunning && watch.stopRequested)
                watcher.stop();
            // The poll timer still fires inside processEvents(), so the limits on silence and
            // questions go on applying during this wait.
            while (process.state() != QProcess::NotRunning && !process.waitForFinished(kPollMs))
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } else {
            // waitForFinished() answers false for a timeout and also for a program no longer
            // running, hence the look at the state before the next check.
            while (!process.waitForFinished(kPollMs))
                if (process.state() == QProcess::NotRunning || watcher.check())
                    break;
        }
        // Collects a program just killed, so that its exit status is known below; returns at once
        // when it has already ended.
        process.waitForFinished(-1);
    }
    result.started = process.error() != QProcess::FailedToStart;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.end = watcher.ending();
    // Read last, since the program may have written more after the final poll.
    result.output = watcher.output();
    return result;
}
