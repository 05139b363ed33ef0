#pragma once
// Who works with a terminal now, across every computer of the database: a row
// of PraceSTerminalem per terminal, taken before a task talks to the terminal
// and given back when it ends, so that a terminal read by the unattended
// reader is not read at the same time by a clerk's program, nor by a reader on
// another computer (the spool's file lock covers only one computer and one
// user).
//
// Taking is one insert: the row's key lets only one copy of the program have
// it. A row stays valid until its time "Do", which the holder moves on while
// its work lasts (a thread of the lease renews it on a connection of its own
// for as long as the lease is held); a copy that ended without giving the row
// back (killed, the computer switched off) leaves it to the others once that
// time has passed, or at once to a copy on the same computer that sees its
// process gone. Times are the database server's (Firebird), so that the clocks
// of the computers do not decide; on a database file they are this computer's.
//
// A copy is named as in the rows of connected computers (ConnectionRows.h):
// the computer's name and the process id.

#include "TGException.h"

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class TConnection;

// The terminal is worked with by another copy of the program; the message
// says who and until when.
class ETerminalBusy : public TGException {
public:
    using TGException::TGException;
};

struct TTerminalHolder {
    QString copy;  // the computer and process: "SERVER:4711"
    QString who;   // what the holder said of itself: "kvorix-reader (uživatel kvorix)"
    QDateTime since, until;
};

class TTerminalLease {
public:
    static constexpr int kDefaultSeconds = 120;

    // Takes the terminal for this copy, valid for the seconds given and renewed
    // while held. Raises ETerminalBusy when another copy holds it, and the
    // database's failures.
    TTerminalLease(TConnection &connection, const QString &terminalCode, const QString &who,
                   int seconds = kDefaultSeconds);
    // Gives the terminal back (a failure leaves the row to expire).
    ~TTerminalLease();
    TTerminalLease(const TTerminalLease &) = delete;
    TTerminalLease &operator=(const TTerminalLease &) = delete;

    // The copy that holds the terminal now, none when it is free (an expired
    // row counts as free). Raises the database's failures.
    static std::optional<TTerminalHolder> holder(TConnection &connection, const QString &terminalCode);
    // "Terminál T1 právě obsluhuje ... (počítač SERVER, od 10:00:05); bude volný nejpozději v 10:02:05."
    static QString busyText(const QString &terminalCode, const TTerminalHolder &holder);
    // The name of this copy in the rows.
    static QString ownCopy();
    // The database's time now.
    static QDateTime databaseNow(TConnection &connection);

private:
    // The row as it stands, expired or not.
    static std::optional<TTerminalHolder> row(TConnection &connection, const QString &terminalCode);
    void tryInsert(const QDateTime &now);
    void renewWhileHeld();

    TConnection &m_connection;
    const QString m_code;
    const QString m_who;
    const QString m_copy;
    const int m_seconds;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_done = false;
    std::thread m_renewer;
};
