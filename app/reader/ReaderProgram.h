#pragma once
// kvorix-reader from its options to its exit status: the database connected
// and logged in to (TReaderDataModule), then one round of reads (--once) or
// rounds until a stop is asked for (--watch), each round when the next read
// falls due, when a read ends, and at least once a minute, so that terminals
// added and schedules changed are seen. Until the reads begin, a stop ends
// the program at once (nothing is held that it would have to give back). A round that fails on the database (the server
// restarted, the network down) is told to the journal, and the next one
// connects again.
//
// Exit status: 0 all went well (and a --watch that was stopped), 1 a read of
// --once failed, 2 the reader could not start (options, database, login, an
// older structure of the database).

#include <condition_variable>
#include <functional>
#include <mutex>

struct TReaderOptions;
class TReaderJournal;

// A stop asked for from another thread (the signal thread), waited for by the rounds.
class TStopRequest {
public:
    void request();
    bool requested() const;
    // Waits up to the milliseconds given, or until woken; answers whether a
    // stop was asked for.
    bool waitFor(qint64 milliseconds);
    // Ends the wait on its way (or the next one) without asking for a stop.
    void wake();
    // Called (in the requesting thread) when a stop is asked for, while set.
    // Once replaced, the handler before is not running and is not called
    // again: its objects may go.
    void setHandler(std::function<void()> handler);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_woken = false;
    std::mutex m_handlerLock;
    std::function<void()> m_handler;
};

enum TReaderExit { reOk = 0, reReadFailed = 1, reCannotStart = 2 };

// The application's identifier is set and its configuration loaded.
int runReader(const TReaderOptions &options, TReaderJournal &journal, TStopRequest &stop);
