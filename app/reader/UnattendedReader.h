#pragma once
// The rounds of the unattended reader. A round looks at every master terminal
// of the database (UnattendedReads.h) and starts the read of each whose read
// is due by its schedule (ReadSchedule.h), through the program's own terminal
// task (TTerminalTaskRunner: the spool, the writer, the event log); the first
// read of a day also sets the terminal's clock from this computer's, as the
// program's task "Nastavení data a času terminálu" does (unless the terminal
// is set not to have its date and time set). The outcome of each read goes
// into CteniBezObsluhy for the main window and as one line into the journal.
// A terminal that another copy of the program works with is left for later.
//
// Every round (the first at the reader's start) first stores what this
// account's spools hold for any terminal not being read by this reader,
// whatever its schedule and whoever holds it (SpoolReplay.h): records a read
// took and could not commit do not wait for that terminal's next read. A
// spool it could not store yet (the terminal held by another copy, the
// database refusing) is tried again within seconds.
//
// Reads run side by side, each in a thread of the reader's (with a database
// connection of its own), a bounded number at once; terminals on one line (a
// serial port, a TCP address, a broker's line, those a driver reaches by its
// own parameters) are read one after another. A read that runs longer than
// its bound of time is asked to stop: it ends between two records (a transfer
// the driver waits for gives up), what it took is stored, the terminal
// delivers the rest again, and the read counts as failed. So a terminal is
// read on its schedule whatever the others do.
//
// A read that found nothing leaves no entry in the event log (the program's
// own reads do): fifty terminals read every minute would bury the clerks'
// entries. Reads that stored records, set a clock or failed are logged as the
// program logs them.
//
// A stop asked for from another thread (SIGTERM) ends the reads on their way
// between two records, and no further read begins. Everything but the reads
// themselves (the journal, the outcome rows) happens in the caller's thread.

#include "ReadSchedule.h"
#include "UnattendedReads.h"
#include "TDateTime.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class TConnection;
class TReaderJournal;
class TTerminalTaskRunner;

class TUnattendedReader {
public:
    static constexpr int kParallelReads = 4;
    static constexpr std::chrono::milliseconds kReadBound = std::chrono::minutes(30);

    TUnattendedReader(TConnection &connection, const QString &applicationID, const QString &userName,
                      TReaderJournal &journal, std::chrono::seconds defaultInterval,
                      int parallelReads = kParallelReads);
    // Asks the reads on their way to stop and waits for them.
    ~TUnattendedReader();
    TUnattendedReader(const TUnattendedReader &) = delete;
    TUnattendedReader &operator=(const TUnattendedReader &) = delete;

    struct TRound {
        int read = 0;   // reads that ended
        int failed = 0; // of them failed
        int busy = 0;   // terminals another copy worked with
        // When the next read falls due, or a read on its way reaches its
        // bound (invalid: none ever).
        QDateTime nextDue;
    };
    // Reads every terminal whose read is due, each once, and returns when all
    // those reads have ended (--once). Raises the database's failures of the
    // round's own work (the list of terminals, the outcome rows); a read's
    // failures are its outcome.
    TRound runRound();
    // Takes in the reads that have ended since the last call and starts those
    // that are due, without waiting for them (--watch); the handler of
    // setReadEnded hears when a read ends. Raises as runRound does.
    TRound step();
    // Told in the read's thread when a read ends.
    void setReadEnded(std::function<void()> handler) { m_readEnded = std::move(handler); }
    // Waits for the reads on their way and takes them in.
    TRound finish();

    // From any thread: the reads on their way end between two records, and no
    // further read begins.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // For tests: the clock of the rounds (the database's by default), each
    // read's runner before its task (its clock, a look at its terminal), and
    // the bound of a read.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setRunnerPrepared(std::function<void(TTerminalTaskRunner &)> prepared)
    {
        m_runnerPrepared = std::move(prepared);
    }
    void setReadBound(std::chrono::milliseconds bound) { m_readBound = bound; }

private:
    struct TRead;
    // Starts what is due (not the terminals of skip, to which it adds those it
    // starts), or with start false only plans; counts what is due but waits
    // for its line or a thread in waiting. The next due moments go into round.
    void startDue(TRound &round, std::set<QString> *skip, int &waiting, bool start);
    // The reads that have ended, told and written; the bounds of the others.
    void takeEnded(TRound &round);
    void noteOutcome(const TRead &read, TRound &round);
    // Stores the spools of the terminals not being read (SpoolReplay.h).
    void replaySpools(const std::vector<TUnattendedRead> &terminals);
    // The name the reader's leases carry.
    QString holderName() const;
    // Until a read ends, or a while (the caller holds the lock).
    void waitForAnEnd(std::unique_lock<std::mutex> &lock);
    void work();
    bool running(const QString &code) const;

    TConnection &m_connection;
    const QString m_applicationID;
    const QString m_userName;
    TReaderJournal &m_journal;
    const std::chrono::seconds m_defaultInterval;
    const int m_parallelReads;
    std::function<QDateTime()> m_clock;
    std::function<void(TTerminalTaskRunner &)> m_runnerPrepared;
    std::function<void()> m_readEnded;
    std::chrono::milliseconds m_readBound = kReadBound;
    std::atomic<bool> m_stop{false};

    // The reads not yet taken in (waiting for a thread, on their way, ended),
    // and the threads; under the lock.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<TRead>> m_reads;
    std::deque<std::shared_ptr<TRead>> m_waiting;
    std::vector<std::thread> m_threads;
    int m_idleThreads = 0;
    bool m_closing = false;

    // When this reader last began a read of a terminal, and when a terminal
    // another copy held is looked at again (the caller's thread only).
    std::map<QString, QDateTime> m_began;
    std::map<QString, QDateTime> m_retryAt;
    // Settings already reported as wrong, so that a round does not repeat them.
    std::map<QString, QString> m_badSettings;
    // The failure a spool's storing last told, so that a round does not repeat it.
    std::map<QString, QString> m_replayFailures;
    // When a spool the last rounds could not store is tried again (invalid: none waits).
    QDateTime m_spoolRetry;
};
