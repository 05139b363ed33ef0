#pragma once
// A statement that holds SQL a user wrote into it (an own condition of a
// filter) runs under a guard, which a data set carries with the statement:
//   - whatever failure the database reports while it prepares, runs or reads
//     the statement, the caller gets the guard's fixed text: the database's
//     own may quote values of rows the user may not see;
//   - on SQLite the statement is prepared under an authorizer that lets it
//     read no table but those its own statement reads (the same statement
//     without the user's SQL), so that no form of SQLite's syntax reaches
//     another table.

#include "LockWait.h"
#include "RestrictedTableCopies.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

struct sqlite3;
class TStatementStop;

struct TUserSQLGuard {
    QString failureMessage;
    // The statement without the user's SQL: the tables it reads are the only
    // ones the guarded statement may read.
    QString ownStatement;
};

// For as long as it lives, on a SQLite connection: a statement prepared
// meanwhile reads no restricted table past its copy (RestrictedTableCopies.h;
// the copies prepareRestrictedCopies answered), and under a guard no table
// but those the guard's own statement reads; a prepare that reads so fails.
// Nothing on other databases. SQLite keeps one authorizer per connection:
// none is left set afterwards.
class TSQLiteReadLimit {
public:
    TSQLiteReadLimit(const QSqlDatabase &database, const TUserSQLGuard *guard,
                     const TRestrictedTables *restricted = nullptr, QSet<QString> copies = {});
    ~TSQLiteReadLimit();
    TSQLiteReadLimit(const TSQLiteReadLimit &) = delete;
    TSQLiteReadLimit &operator=(const TSQLiteReadLimit &) = delete;
    // The restricted table a statement was refused to read past its copy
    // (empty when none was).
    const QString &refusedTable() const { return m_refused; }

private:
    static int record(void *self, int action, const char *table, const char *, const char *, const char *);
    static int limit(void *self, int action, const char *table, const char *, const char *database, const char *);
    sqlite3 *m_db = nullptr;
    bool m_guarded = false;
    QStringList m_tables; // in the database's spelling
    const TRestrictedTables *m_restricted = nullptr;
    QSet<QString> m_copies;
    QString m_refused;
};

// For as long as it lives, on a SQLite connection, while a guarded statement
// is prepared, run or its rows read: no text or BLOB grows beyond
// kGuardedValueLimit bytes (a printf width, a replace nested ten times end in
// an error instead of taking the memory), and the statement is interrupted
// once the deadline has passed or the Storno of the waiting window was pressed
// (the indicator the window thread registered, pulsed while the statement
// works). Both limits are the connection's own again afterwards. Nothing on
// other databases.
class TSQLiteWorkBound {
public:
    static constexpr int kGuardedValueLimit = 10 * 1000 * 1000;
    TSQLiteWorkBound(const QSqlDatabase &database, std::chrono::steady_clock::time_point deadline);
    // The same for a statement the program runs on its own: the waiting
    // window given (none when null) instead of the guarded statements' one.
    TSQLiteWorkBound(const QSqlDatabase &database, std::chrono::steady_clock::time_point deadline,
                     std::unique_ptr<TLockWaitIndicator> indicator);
    ~TSQLiteWorkBound();
    TSQLiteWorkBound(const TSQLiteWorkBound &) = delete;
    TSQLiteWorkBound &operator=(const TSQLiteWorkBound &) = delete;
    // Whether the statement was interrupted by the deadline or the Storno.
    bool interrupted() const { return m_interrupted; }

    // How long a guarded statement may work in all, from its open to its last
    // row (30 s unless set).
    static void setTimeLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds timeLimit();
    // Registers the waiting window of the calling thread's guarded statements
    // (the window thread's); an empty function takes it back.
    static void setWaitingIndicator(std::function<std::unique_ptr<TLockWaitIndicator>()> make);

private:
    static int progress(void *self);
    sqlite3 *m_db = nullptr;
    const TStatementStop *m_stop = nullptr;
    int m_valueLimit = 0;
    bool m_interrupted = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::unique_ptr<TLockWaitIndicator> m_indicator;
};

// For as long as it lives, on a Firebird connection: a timer thread cancels
// the operation the connection runs on the server (fb_cancel_operation) once
// the deadline has passed, so that no guarded statement keeps a server thread
// busy. Nothing on other databases.
class TFirebirdWorkBound {
public:
    TFirebirdWorkBound(const QSqlDatabase &database, std::chrono::steady_clock::time_point deadline);
    ~TFirebirdWorkBound();
    TFirebirdWorkBound(const TFirebirdWorkBound &) = delete;
    TFirebirdWorkBound &operator=(const TFirebirdWorkBound &) = delete;
    bool interrupted() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The time a guarded statement may work, from its open to its last row,
// whoever reads them (a list, its count, an export walking it to the end):
// each stretch of work on it (running it, each fetch of rows) spends from the
// same time, so that a statement read a chunk at a time stops once it has
// worked the time limit in all. Time between the stretches (a list waiting
// for its user) is not spent.
class TGuardedWorkTime {
public:
    TGuardedWorkTime() : m_left(TSQLiteWorkBound::timeLimit()) {}
    bool spent() const { return m_left <= std::chrono::steady_clock::duration::zero(); }

private:
    friend class TGuardedWork;
    std::chrono::steady_clock::duration m_left;
};

// One stretch of work on a guarded statement, for as long as it lives: bounded
// on SQLite and Firebird by the time its statement has left, which it spends.
class TGuardedWork {
public:
    TGuardedWork(const QSqlDatabase &database, TGuardedWorkTime &time);
    ~TGuardedWork();
    TGuardedWork(const TGuardedWork &) = delete;
    TGuardedWork &operator=(const TGuardedWork &) = delete;
    bool interrupted() const { return m_sqlite.interrupted() || m_firebird.interrupted(); }

private:
    TGuardedWorkTime &m_time;
    std::chrono::steady_clock::time_point m_start;
    TSQLiteWorkBound m_sqlite;
    TFirebirdWorkBound m_firebird;
};

// For as long as it lives, in the calling thread (a script's run, the
// restore's reading of a foreign database): every statement the thread's data
// sets and connections run, and every read of their rows, works under the
// guarded statements' bound (TGuardedWork: the time limit, on SQLite the
// longest value) and ends once stop answers true. On SQLite the working
// thread asks stop and calls pulse (which may pump the windows) while the
// statement works; on Firebird a timer thread asks stop, which must therefore
// be safe to call from any thread. The scopes nest: the innermost holds.
class TStatementStop {
public:
    TStatementStop(std::function<bool()> stop, std::function<void()> pulse = {});
    ~TStatementStop();
    TStatementStop(const TStatementStop &) = delete;
    TStatementStop &operator=(const TStatementStop &) = delete;
    // The scope of the calling thread; none: nullptr.
    static const TStatementStop *current();
    // From any thread: whether the stop was asked for.
    bool stopped() const { return m_stop(); }
    // In the working thread: the pulse, then whether the stop was asked for.
    bool asked() const;
    // Before a statement of the calling thread starts: once its scope's stop
    // was asked for, none does (EDatabaseError, the interrupted text).
    static void refuseWhenStopped();

private:
    std::function<bool()> m_stop;
    std::function<void()> m_pulse;
    const TStatementStop *m_saved;
};

// What a guarded statement that its bound or the user interrupted says.
QString guardedStatementInterruptedMessage();
// What another bounded statement (TStatementStop) that its bound or the user
// interrupted says.
QString boundedStatementInterruptedMessage();

// Whether the connection of a guarded statement that failed is gone (on
// Firebird: the server no longer answers it, or shut it down), asked of the
// connection itself, not read from the failure's text, which may quote values.
bool guardedConnectionLost(const QSqlDatabase &database);
