/*
 * Each pass of the caller's thread loads the terminal list, stores leftover spools and queues due
 * reads in m_reads and m_waiting, and threads running work() take them from the queue. A thread
 * only marks its read as ended; the caller's next takeEnded() removes it and noteOutcome() does
 * the counting, the outcome row and the journal line. The lock guards the lists and the state
 * flags of the reads, while the maps of retries and reported failures belong to the caller's
 * thread. runRound() repeats passes until nothing is left, step() makes one pass, and finish()
 * only takes in what is already queued or running.
 */
#include "UnattendedReader.h"

#include "DisplayedUserName.h"
#include "FirmClock.h"
#include "GTranslate.h"
#include "ReaderJournal.h"
#include "TAgentStatusNotificator.h"
#include "TConnection.h"
#include "TOperationIDMappingList.h"
#include "SpoolReplay.h"
#include "THistoryReception.h"
#include "TTerminalLease.h"
#include "TTerminalSettingsList.h"
#include "TThreadedDBLogWriter.h"
#include "TTerminalTaskRunner.h"
#include "UnattendedReads.h"

#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

// A terminal another copy works with is looked at again after this long.
constexpr int kBusyRetrySeconds = 30;
// A spool whose records could not be stored yet is tried again after this long.
constexpr int kSpoolRetrySeconds = 10;
// Longest error line put into the journal; what exceeds it is cut off at the end, so the
// terminal's label and the start of the failure survive.
constexpr int kJournalWidth = 2000;
// How often a round that waits for its reads looks at their bounds.
constexpr std::chrono::milliseconds kBoundLook{1000};

using Clock = std::chrono::steady_clock;

QString terminalLabel(const TUnattendedRead &terminal)
{
    return terminal.name.isEmpty() ? terminal.code : QStringLiteral("%1 (%2)").arg(terminal.code, terminal.name);
}

// What went wrong, from the reporter's lines.
QString failureOf(const TAgentStatusNotificator &reporter)
{
    // Why it failed first, then what the read told besides: the journal's
    // line and the panel keep only the start of it.
    QStringList lines;
    // Drops blank lines and dashed separators, so the one-line text spends its limited width on
    // content.
    const auto add = [&lines](const QString &line) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("-----")))
            lines << line.trimmed();
    };
    const QStringList failures = reporter.failureLines();
    for (const QString &line : failures)
        add(line);
    // A failure line can stand in the log too, so one occurrence of each is taken out. With
    // failures B and log A, B, C the result is B, A, C.
    QStringList rest = reporter.logLines();
    for (const QString &line : failures)
        rest.removeOne(line);
    for (const QString &line : rest)
        add(line);
    // The final message is the fallback when filtering leaves no line at all.
    return TReaderJournal::oneLine(lines.isEmpty() ? reporter.GetFinalMessage() : lines.join(u'\n'));
}

// One decimal in the locale's format: 1234 ms gives 1.2 s, or 1,2 s where the comma is the decimal
// sign.
QString seconds(qint64 ms)
{
    return QLocale().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// Keeps the earliest moment offered and ignores invalid ones: 10:05, then 10:02, then 10:07 leaves
// 10:02.
void dueAt(TUnattendedReader::TRound &round, const QDateTime &moment)
{
    if (moment.isValid() && (!round.nextDue.isValid() || moment < round.nextDue))
        round.nextDue = moment;
}

} // namespace

// One read from its queueing to its outcome. It is shared between m_reads, m_waiting and the
// thread that runs it, so it stays alive whichever lets go of it first.
struct TUnattendedReader::TRead {
    TUnattendedRead terminal;
    bool setClock = false;
    // Taken from the rounds' clock when the read is prepared; startedAt below is the steady clock
    // at the moment a thread takes it, so time spent in the queue does not count towards the
    // bound.
    QDateTime began;
    std::unique_ptr<TTerminalTaskRunner> runner;
    // Under the reader's lock: taken by a thread (and when), ended, stopped at its bound.
    bool running = false;
    Clock::time_point startedAt;
    bool ended = false;
    bool boundReached = false;
    // Written by its thread before it ends: whether the task ran (a stop may
    // come first), its result and how long it took.
    bool ran = false;
    // Starts as an error, so only a task that returned success can count as one.
    int result = TAgentStatusNotificator::arError;
    qint64 tookMs = 0;
};

// The connection and the journal are kept by reference and must outlive the reader. At least one
// parallel read is enforced: with zero, every due terminal would count as waiting while no read
// could ever end, and runRound() would not return.
TUnattendedReader::TUnattendedReader(TConnection &connection, const QString &applicationID, const QString &userName,
                                     TReaderJournal &journal, std::chrono::seconds defaultInterval, int parallelReads)
    : m_connection(connection), m_applicationID(applicationID), m_userName(userName), m_journal(journal),
      m_defaultInterval(defaultInterval), m_parallelReads(std::max(1, parallelReads)),
      m_clock([&connection] { return firmNow(connection); })
{
}

// Joining waits for running tasks to come to their end. Their outcomes are not taken in here, so
// finish() has to be called before if they are to be recorded. The setReadEnded handler can still
// be called during the join, so what it uses must live until then.
TUnattendedReader::~TUnattendedReader()
{
    requestStop();
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void TUnattendedReader::requestStop()
{
    // Set before the lock is taken: a thread that takes a read later sees the flag and skips the
    // task, and one that took it earlier has marked it running, so the loop below finds it.
    m_stop = true;
    std::lock_guard lock(m_lock);
    // What waits for a thread does not begin; what runs ends between two records.
    m_waiting.clear();
    // Ended reads stay in the list, because their outcomes still have to be taken in.
    std::erase_if(m_reads, [](const std::shared_ptr<TRead> &read) { return !read->running && !read->ended; });
    for (const std::shared_ptr<TRead> &read : m_reads)
        if (read->running && !read->ended)
            read->runner->requestStop();
}

// True for anything in m_reads: a read queued for a thread, one in progress, or one ended but not
// yet taken in. A terminal therefore cannot be started again before its last outcome is noted.
bool TUnattendedReader::running(const QString &code) const
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_reads.begin(), m_reads.end(),
                       [&](const std::shared_ptr<TRead> &read) { return read->terminal.code == code; });
}

TUnattendedReader::TRound TUnattendedReader::runRound()
{
    TRound round;
    // Terminals this round has begun. Without it, one with a short interval could fall due again
    // while others are still being read, and the round might never end.
    std::set<QString> started;
    for (;;) {
        takeEnded(round);
        int waiting = 0;
        if (!m_stop)
            startDue(round, &started, waiting, true);
        // A read may end between takeEnded() and this lock; the wait then returns at once, since
        // its condition looks at the ended flags first.
        std::unique_lock lock(m_lock);
        if (m_reads.empty() && (waiting == 0 || m_stop))
            break;
        waitForAnEnd(lock);
    }
    // When each terminal falls due next, now that its read has ended.
    round.nextDue = QDateTime();
    int waiting = 0;
    if (!m_stop)
        startDue(round, nullptr, waiting, false);
    return round;
}

TUnattendedReader::TRound TUnattendedReader::step()
{
    TRound round;
    takeEnded(round);
    int waiting = 0;
    if (!m_stop)
        startDue(round, nullptr, waiting, true);
    return round;
}

TUnattendedReader::TRound TUnattendedReader::finish()
{
    TRound round;
    for (;;) {
        takeEnded(round);
        std::unique_lock lock(m_lock);
        if (m_reads.empty())
            break;
        waitForAnEnd(lock);
    }
    return round;
}

// The time limit also lets a caller notice reads that requestStop() dropped from the list, since
// that call does not notify.
void TUnattendedReader::waitForAnEnd(std::unique_lock<std::mutex> &lock)
{
    // A while at most: the bounds of the reads on their way are looked at again.
    m_changed.wait_for(lock, kBoundLook, [this] {
        return std::any_of(m_reads.begin(), m_reads.end(), [](const auto &read) { return read->ended; });
    });
}

void TUnattendedReader::replaySpools(const std::vector<TUnattendedRead> &terminals)
{
    // Loaded at the first spool that has work and then shared by the rest, so a pass with empty
    // spools does not load them.
    std::optional<TTerminalSettingsList> settings;
    std::optional<TOperationIDMappingList> operations;
    const QString connectionString = m_connection.connectionString();
    // Cleared for this pass and set again below if some spool still has to wait.
    m_spoolRetry = QDateTime();
    for (const TUnattendedRead &terminal : terminals) {
        if (m_stop)
            break;
        // A read of this reader on its way stores its spool itself.
        if (running(terminal.code))
            continue;
        // With nothing left to store, the last failure is forgotten, so the same text would be
        // told again if it came back.
        if (!THistoryReception::spoolHasWork(terminal.code, connectionString)) {
            m_replayFailures.erase(terminal.code);
            continue;
        }
        if (!settings) {
            settings.emplace(m_connection);
            operations.emplace(m_connection);
        }
        const TSpoolReplay replay = replaySpool(m_connection, *settings, *operations, terminal.code, holderName());
        const QDateTime retry = m_clock().addSecs(kSpoolRetrySeconds);
        if (replay.busy || replay.waiting > 0 || replay.staysUntold)
            m_spoolRetry = retry;
        // The spool was not tried, so the remembered failure stays as it is.
        if (replay.busy)
            continue;
        if (!replay.possibleRepeats.empty()) {
            TThreadedDBLogWriter log(false, m_connection, m_applicationID, m_userName);
            for (const TLogMessage &message : replay.possibleRepeats) {
                log.AddMessage(message.description, message.category, message.comment);
                m_journal.warning(gtr("%1: %2").arg(terminalLabel(terminal), message.description));
            }
        }
        if (replay.stored > 0)
            m_journal.info(gtr("%1: uloženo záznamů ze záložního souboru: %2").arg(terminalLabel(terminal)).arg(replay.stored));
        if (!replay.errors.isEmpty()) {
            // Told once while the same failure lasts.
            const QString failure = TReaderJournal::oneLine(replay.errors.join(u'\n'));
            // The exchange stores the new text and returns the previous one, so a line is written
            // only when the text changes.
            if (std::exchange(m_replayFailures[terminal.code], failure) != failure)
                m_journal.error(gtr("%1: záznamy ze záložního souboru nelze uložit: %2")
                                    .arg(terminalLabel(terminal), failure)
                                    .left(kJournalWidth));
        } else {
            m_replayFailures.erase(terminal.code);
        }
    }
}

QString TUnattendedReader::holderName() const
{
    return gtr("kvorix-reader, uživatel %1").arg(displayedUserName(m_userName));
}

void TUnattendedReader::startDue(TRound &round, std::set<QString> *skip, int &waiting, bool start)
{
    // The clock is asked once here and advanced by elapsed time, since the default clock goes to
    // the database and would otherwise be asked for each terminal.
    const QDateTime startedAt = m_clock();
    QElapsedTimer elapsed;
    elapsed.start();
    auto now = [&] { return startedAt.addMSecs(elapsed.elapsed()); };

    const std::vector<TUnattendedRead> terminals = loadUnattendedReads(m_connection);
    // What the spools hold goes into the database whatever the schedules.
    if (start && !m_stop)
        replaySpools(terminals);
    dueAt(round, m_spoolRetry);
    for (const TUnattendedRead &terminal : terminals) {
        if (m_stop)
            break;
        if ((skip && skip->count(terminal.code)) || running(terminal.code))
            continue;
        TReadSchedule schedule;
        try {
            schedule = TReadSchedule::parse(terminal.interval, m_defaultInterval);
            m_badSettings.erase(terminal.code);
        } catch (const EReadSchedule &e) {
            schedule = TReadSchedule::parse(QString(), m_defaultInterval);
            // Compares with the setting last complained about: a wrong value is told once, a
            // different wrong value is told again, and a value that parses clears the memory.
            if (m_badSettings[terminal.code] != terminal.interval || terminal.interval.isEmpty()) {
                m_badSettings[terminal.code] = terminal.interval;
                m_journal.warning(gtr("%1: %2 Terminál se čte %3.")
                                      .arg(terminalLabel(terminal), e.message(), schedule.describe()));
            }
        }
        // The later of the stored time and this reader's own memory. If the outcome row could not
        // be written, m_began still keeps the terminal from being read again at once.
        QDateTime last = terminal.lastRead;
        const auto began = m_began.find(terminal.code);
        if (began != m_began.end() && (!last.isValid() || began->second > last))
            last = began->second;
        const QDateTime moment = now();
        const auto retry = m_retryAt.find(terminal.code);
        // A terminal found busy waits for its retry moment even though its schedule says it is
        // due.
        if (retry != m_retryAt.end() && retry->second > moment) {
            dueAt(round, retry->second);
            continue;
        }
        if (!schedule.due(last, moment)) {
            dueAt(round, schedule.nextDue(last, moment));
            continue;
        }
        // When only planning, a terminal that is due already makes the next round due now.
        if (!start) {
            dueAt(round, moment);
            continue;
        }

        auto read = std::make_shared<TRead>();
        read->terminal = terminal;
        // Once per calendar day: a clock set on 4 March at 23:50 is set again by a read on 5 March
        // at 00:05, but not by one at 08:00 after that.
        read->setClock = terminal.setsClock && (!terminal.clockSet.isValid() || terminal.clockSet.date() < moment.date());
        read->began = m_clock();
        {
            std::lock_guard lock(m_lock);
            // Counts queued and ended reads as well as running ones, so m_reads never grows beyond
            // m_parallelReads.
            const int active = int(m_reads.size());
            const bool lineBusy = std::any_of(m_reads.begin(), m_reads.end(), [&](const std::shared_ptr<TRead> &r) {
                return r->terminal.line == terminal.line;
            });
            // A free place is not enough: with two of four places taken, a terminal on the line of
            // either read still waits. It is not added to skip, so a later pass of the same round
            // can start it.
            if (lineBusy || active >= m_parallelReads) {
                ++waiting;
                continue;
            }
            read->runner = std::make_unique<TTerminalTaskRunner>(m_connection, m_applicationID, m_userName);
            read->runner->setShowUI(false);
            read->runner->setLogEveryTask(false);
            read->runner->setHolderName(holderName());
            // The rounds store the other terminals' spools.
            read->runner->setReplaysOtherSpools(false);
            if (m_runnerPrepared)
                m_runnerPrepared(*read->runner);
            m_reads.push_back(read);
            m_waiting.push_back(read);
            // A thread is added only when the idle ones cannot cover the queue: two reads waiting
            // and one idle thread start another, one waiting and one idle do not.
            if (m_idleThreads < int(m_waiting.size()) && int(m_threads.size()) < m_parallelReads)
                m_threads.emplace_back([this] { work(); });
        }
        // The same condition variable serves idle threads and a waiting round, so all are woken; a
        // single wake-up could reach the wrong one.
        m_changed.notify_all();
        if (skip)
            skip->insert(terminal.code);
    }
}

void TUnattendedReader::takeEnded(TRound &round)
{
    // Ended reads are moved out under the lock and noted after it is released, so database and
    // journal work does not hold up the threads or requestStop().
    std::vector<std::shared_ptr<TRead>> ended;
    std::vector<Clock::duration> boundsLeft;
    {
        std::lock_guard lock(m_lock);
        const Clock::time_point now = Clock::now();
        for (auto it = m_reads.begin(); it != m_reads.end();) {
            TRead &read = **it;
            if (read.ended) {
                ended.push_back(std::move(*it));
                it = m_reads.erase(it);
                continue;
            }
            if (read.running && !read.boundReached) {
                const Clock::duration left = read.startedAt + m_readBound - now;
                if (left <= Clock::duration::zero()) {
                    // Keeps the request from being repeated at each look while the read is still
                    // coming to its end.
                    read.boundReached = true;
                    read.runner->requestStop(TTerminalTaskRunner::TStopReason::TooLong);
                } else {
                    boundsLeft.push_back(left);
                }
            }
            ++it;
        }
    }
    if (!boundsLeft.empty()) {
        const auto left = *std::min_element(boundsLeft.begin(), boundsLeft.end());
        // The time left is measured on the steady clock and carried over to the rounds' clock.
        // Conversion cuts fractions, so 1500.4 ms becomes 1501 and the next look falls after the
        // bound, not just before it.
        dueAt(round, m_clock().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
    }
    for (const std::shared_ptr<TRead> &read : ended)
        noteOutcome(*read, round);
}

void TUnattendedReader::noteOutcome(const TRead &read, TRound &round)
{
    // The stop came before the task began, so the terminal's schedule and the counts stay
    // untouched.
    if (!read.ran)
        return;
    const TUnattendedRead &terminal = read.terminal;
    const TTerminalTaskRunner &runner = *read.runner;
    const TAgentStatusNotificator *reporter = runner.lastReporter();
    if (runner.lastTerminalBusy()) {
        ++round.busy;
        const QDateTime retry = m_clock().addSecs(kBusyRetrySeconds);
        // m_began is left alone here: nothing was read, so the terminal stays due and only the
        // retry moment holds it back.
        m_retryAt[terminal.code] = retry;
        dueAt(round, retry);
        m_journal.info(gtr("%1: %2 Přečte se později.")
                           .arg(terminalLabel(terminal), reporter ? reporter->GetFinalMessage() : QString()));
        return;
    }
    m_retryAt.erase(terminal.code);
    // The beginning, not the end, is what the next due check takes as the last read, so the length
    // of a read does not shift the schedule.
    m_began[terminal.code] = read.began;
    const bool succeeded = read.result == TAgentStatusNotificator::arSuccess;
    // Stopped with every record it took stored; a stopped read whose records
    // the database refused is told as the failure it is.
    const bool stopped = !succeeded && reporter && reporter->StopRequested() && runner.lastKeptInSpool() == 0;
    // A read cut short by the program's end is neither counted nor written as an outcome; one
    // stopped at its bound goes on and counts as failed.
    if (stopped && !read.boundReached) {
        m_journal.warning(gtr("%1: čtení přerušeno, program končí; přijaté záznamy jsou uloženy a terminál je předá "
                              "znovu.")
                              .arg(terminalLabel(terminal)));
        return;
    }
    ++round.read;
    const bool failed = !succeeded;
    // Only with a read that succeeded: the clock is set after a failed read
    // too, and set again by the next read then.
    const bool clockDone = read.setClock && succeeded && runner.lastUploadDone();
    QString failure;
    // Whole minutes are shown as minutes, anything else as seconds rounded up: 1800000 ms gives 30
    // min, 1500 ms gives 2 s.
    if (stopped)
        failure = gtr("Čtení neskončilo do %1, a bylo proto ukončeno; přijaté záznamy jsou uloženy a terminál "
                      "předá ostatní znovu.")
                      .arg(m_readBound.count() % 60000 == 0
                               ? QStringLiteral("%1 min").arg(m_readBound.count() / 60000)
                               : QStringLiteral("%1 s").arg((m_readBound.count() + 999) / 1000));
    else if (failed && reporter)
        failure = failureOf(*reporter);
    if (failed)
        ++round.failed;
    // A failure to write the row is only reported, so the read's own journal line below still
    // appears.
    try {
        noteUnattendedRead(m_connection, terminal.code, read.began, failed, failure, runner.lastRecordCount(),
                           clockDone ? std::optional<QDateTime>(read.began) : std::nullopt,
                           runner.lastOutsideAttendance());
    } catch (const TGException &e) {
        m_journal.error(gtr("%1: výsledek čtení nelze zapsat do databáze: %2").arg(terminalLabel(terminal), e.message()));
    }
    QString line = gtr("%1: načteno záznamů: %2").arg(terminalLabel(terminal)).arg(runner.lastRecordCount());
    if (const QString outside = outsideAttendanceLine(runner.lastOutsideAttendance());
        !outside.isEmpty())
        line += QStringLiteral(", ") + outside;
    if (clockDone)
        line += gtr(", hodiny nastaveny");
    line += QStringLiteral(" (%1)").arg(seconds(read.tookMs));
    if (failed)
        m_journal.error((line + QStringLiteral("; ") + gtr("CHYBA: %1").arg(failure)).left(kJournalWidth));
    else
        m_journal.info(line);
}

// Runs in each of the reader's threads. The lock is held except during the task and the handler,
// and closing takes precedence over reads still queued.
void TUnattendedReader::work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        ++m_idleThreads;
        m_changed.wait(lock, [this] { return m_closing || !m_waiting.empty(); });
        --m_idleThreads;
        if (m_closing)
            return;
        const std::shared_ptr<TRead> read = m_waiting.front();
        m_waiting.pop_front();
        read->running = true;
        read->startedAt = Clock::now();
        // Catches a read queued just as a stop was asked for; it is marked as ended without having
        // run.
        const bool stopped = m_stop.load();
        lock.unlock();
        if (!stopped) {
            QElapsedTimer took;
            took.start();
            read->ran = true;
            try {
                read->result = read->runner->RunTerminalTask(
                    read->setClock ? TTerminalTaskRunner::tmDateTime : TTerminalTaskRunner::tmReadHistory,
                    read->terminal.code);
            } catch (...) {
                // The task reports its failures; nothing else may end this thread.
                read->result = TAgentStatusNotificator::arError;
            }
            read->tookMs = took.elapsed();
        }
        lock.lock();
        // Set under the lock after the result fields are written, so whoever sees it there may
        // read them without further locking.
        read->ended = true;
        lock.unlock();
        m_changed.notify_all();
        // Called without the lock and after the read is marked as ended, so a step() made in
        // response can take it in. The handler must not throw, since nothing in this thread would
        // catch it.
        if (m_readEnded)
            m_readEnded();
        lock.lock();
    }
}
