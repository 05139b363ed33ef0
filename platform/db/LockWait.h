#pragma once
// Waiting for another program's lock. Every write of the program passes
// TConnection::writing(): when the database refuses it because another
// connection holds the data (SQLite's write lock; a Firebird row another
// transaction changed), the write is tried again until the connection's lock
// time-out ("BusyTimeout" of the connection string, 10 s), and the failure
// then says who holds the data. Nothing is lost: a refused write leaves what
// its caller holds (a data set's record being edited) as it was.
//
// The database itself never waits without an end: SQLite waits its busy
// time-out, and Firebird transactions wait at most the lock time-out (Qt's
// driver would start them with the server's defaults, whose waits have no end:
// FirebirdTransactions.cpp). In the window thread a write never freezes the
// windows: while it runs, the database gives up at once (a busy wait of a
// moment on SQLite, a transaction that does not wait on Firebird) and the
// write is tried again between the pulses of an indicator, the waiting window
// with Storno that the windows layer registers (setLockWaitIndicator). A
// program asked to end (SIGTERM) gives a wait up at once, as Storno does.

#include <QString>

#include <functional>
#include <memory>

class EDatabaseError;
class QSqlDatabase;
class TConnection;

// What the window thread shows while a write waits: pulse() keeps the windows
// painted (a waiting window with Storno after a moment) and answers true once
// Storno was pressed.
class TLockWaitIndicator {
public:
    virtual ~TLockWaitIndicator() = default;
    virtual bool pulse() = 0;
};

// Registers the indicator of the calling thread's waits (the window thread);
// an empty function takes it back.
void setLockWaitIndicator(std::function<std::unique_ptr<TLockWaitIndicator>()> make);
// Whether the calling thread waits between pulses (it registered an indicator).
bool lockWaitsPulsed();

// One write's wait, from its start to its end.
class TLockWait {
public:
    explicit TLockWait(TConnection &connection);
    ~TLockWait();
    TLockWait(const TLockWait &) = delete;
    TLockWait &operator=(const TLockWait &) = delete;

    // After a refused write: false when the refusal is no lock (the caller
    // raises it); true when the write is to be tried again, after a pulse of
    // waiting. Raises the refusal in the system's words, with who holds the
    // data, once the time-out has passed or Storno was pressed.
    bool again(const EDatabaseError &refusal);

private:
    [[noreturn]] void giveUp(const EDatabaseError &refusal);

    TConnection &m_connection;
    qint64 m_started;
    bool m_pulsed;
    std::unique_ptr<TLockWaitIndicator> m_indicator;
};

// The lock wait a Firebird transaction of the calling thread starts with, in
// whole seconds: 0 does not wait at all. Set by the connection of the thread;
// 10 s for a thread that has none.
void setFirebirdLockWait(int seconds);
int firebirdLockWait();

// How long an SQLite connection waits for another connection's lock before
// it refuses: the milliseconds given at most, and not at all once the
// program is asked to end (SQLite's own busy time-out would wait on).
void setSQLiteBusyWait(const QSqlDatabase &database, int milliseconds);

// Who holds the data a write of the connection was refused for, in the
// system's words ("Data drží program „…“ (proces …) …"); empty when it
// cannot be told.
QString lockHolderOf(TConnection &connection, const EDatabaseError &refusal);
