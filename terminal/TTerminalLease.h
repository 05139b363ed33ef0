#pragma once
// Who works with a terminal now, across every computer of the database: a row
// of PraceSTerminalem per terminal, taken before a task talks to the terminal
// and given back when it ends, so that a terminal read by the unattended
// reader is not read at the same time by a clerk's program, nor by a reader on
// another computer (the spool's file lock covers only one computer and one
// user).
//
// Taking is one insert: the row's key lets only one copy of the program have
// it. The holder moves its row on while its work lasts (a thread of the lease
// renews it on a connection of its own for as long as the lease is held):
// every renewal sets its time "Do" a period ahead, and always later than
// before, so that a renewal always changes the row. A copy that ended without
// giving the row back (killed, the computer switched off) leaves it to the
// others once it expires, or at once to a copy on the same computer that sees
// its process gone.
//
// When a row expires does not depend on the computers' clocks agreeing. Its
// times are compared only with the clock that wrote them: on Firebird the
// server's, on a database file a row of a copy on this computer with this
// computer's clock; such a row has expired once its "Do" has passed, and one
// whose "Do" lies further ahead than a lease period was not written by a
// holder (a script, the SQL terminal) and binds nobody. A row another computer
// wrote into a database file binds until this account on this computer has
// seen it unchanged for a whole lease period by its own steady clock (its
// sightings are kept in the user's state folder, so that every run of the
// reader and of the program counts); a holder renews it four times in that
// period, and a row nobody renews (a holder gone, a row a script wrote) is
// taken then. A copy is named as in the rows of connected computers
// (ConnectionRows.h): the computer's name and the process id. An
// administrator may release a terminal from the terminals' window.
//
// The holder's work is fenced: a copy that stalled past its time (a suspended
// computer, a paused machine, a database it could not reach) may find its
// terminal taken by another. fence() runs in the transaction that stores a
// read's records and moves its own row's "Do" on: it must touch exactly that
// row (the copy and the moment it took it), else the transaction fails and
// the read ends without confirming. held() tells the read between two records
// whether the lease can still be trusted without asking the database: not
// once a renewal found the row gone, nor once the time since the row was
// last moved on (by this computer's steady clock) reaches the lease period,
// unless a fenced transaction holds the row then.
//
// A fenced transaction (inFencedTransaction) moves the row on as it begins,
// so that the row is the transaction's own while it is open: nobody can take
// the terminal meanwhile (another copy's change of the row waits for it, and
// fails once it commits), and the lease is trusted for as long, however long
// the transaction takes. It and the renewer never race: a renewal committed
// after such a transaction began would refuse its fence (a snapshot
// transaction cannot change a row changed since it began), so the renewer
// leaves the row to the fence while one is open in this copy, and the
// transaction begins only once a renewal under way has ended.

#include "TGException.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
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

// The copy no longer holds the terminal it worked with.
class ETerminalLeaseLost : public TGException {
public:
    using TGException::TGException;
};

struct TTerminalHolder {
    QString copy;  // the computer and process: "SERVER:4711"
    QString who;   // what the holder said of itself: "kvorix-reader (uživatel kvorix)"
    QDateTime since, until;
    // A row another computer's clock wrote into a database file: its times
    // say nothing of this computer's; it is taken once seen unchanged for a
    // whole lease period, at the earliest at takenFrom (this computer's
    // clock; not known when the row was only read).
    bool otherClock = false;
    std::optional<QDateTime> takenFrom;
};

// Who takes a terminal: this copy of the program, or (for tests of copies on
// several computers) a copy of another name whose computer's clock stands the
// seconds given ahead of this one's; the server's clock (Firebird) is the same
// for every copy.
struct TLeaseCopy {
    QString name; // "COMPUTER:4711"; empty: this copy (TTerminalLease::ownCopy())
    int clockAhead = 0;
};

class TTerminalLease {
public:
    static constexpr int kDefaultSeconds = 120;
    // The lease period of this copy: kDefaultSeconds, or for tests the
    // seconds in KVORIX_TEST_LEASE_SECONDS (at least 4).
    static int period();

    // Takes the terminal for this copy, valid for the seconds given (the
    // period when none) and renewed while held. Raises ETerminalBusy when
    // another copy holds it, and the database's failures.
    TTerminalLease(TConnection &connection, const QString &terminalCode, const QString &who, int seconds = 0,
                   const TLeaseCopy &copy = {});
    // Gives the terminal back (a failure leaves the row to expire).
    ~TTerminalLease();
    TTerminalLease(const TTerminalLease &) = delete;
    TTerminalLease &operator=(const TTerminalLease &) = delete;

    // Runs the work in a transaction of its own on the connection, committed
    // at its end and rolled back on a failure, run again as a whole in a new
    // one after an update conflict (inTransaction), and fenced by the lease:
    // its row is moved on as the transaction begins and again right before it
    // commits. Without a lease, inTransaction.
    // Raises ETerminalLeaseLost, and the work's and the database's failures.
    static void inFencedTransaction(const TTerminalLease *lease, TConnection &connection,
                                    const std::function<void()> &work);

    const QString &terminalCode() const { return m_code; }
    // Whether the lease can still be trusted (see above); from any thread.
    bool held() const;
    // In the caller's open transaction on the connection: this copy's row is
    // moved on, and must be the only one touched. Raises ETerminalLeaseLost
    // (and the lease counts as lost), or the database's failures.
    void fence(TConnection &connection) const;
    // "Terminál T1 mezitím převzal jiný program ...".
    QString lostText() const;

    // The copy that holds the terminal now, none when it is free (an expired
    // row counts as free), as this copy judges it (see above: a row of
    // another computer in a database file counts as free only once seen
    // unchanged for a period). Raises the database's failures.
    static std::optional<TTerminalHolder> holder(TConnection &connection, const QString &terminalCode);
    // "Terminál T1 právě obsluhuje „…“ (počítač SERVER, od 10:00:05); bude volný nejpozději v 10:02:05."
    // A row of another computer's clock names when it is taken if nobody
    // renews it. What the holder said of itself is shown as it stands,
    // quoted, its control characters as escapes. The server's times are told
    // by the firm's clock (FirmClock.h).
    static QString busyText(TConnection &connection, const QString &terminalCode, const TTerminalHolder &holder);
    // The terminal's row as it stands, binding or not (a row far ahead
    // too); none when there is none. Raises the database's failures.
    static std::optional<TTerminalHolder> row(TConnection &connection, const QString &terminalCode);
    // An administrator's release: the terminal's row goes, whoever holds it.
    // Answers whether there was one. Raises the database's failures.
    static bool release(TConnection &connection, const QString &terminalCode);
    // The name of this copy in the rows.
    static QString ownCopy();
    // The database's time now.
    static QDateTime databaseNow(TConnection &connection);

private:
    // Around the attempts of a fenced transaction: the renewer leaves the row alone.
    class TFencedWork {
    public:
        explicit TFencedWork(const TTerminalLease &lease);
        ~TFencedWork();
        TFencedWork(const TFencedWork &) = delete;
        TFencedWork &operator=(const TFencedWork &) = delete;

    private:
        const TTerminalLease &m_lease;
    };
    // Whether a row binds the copy named at its clock's moment now (see
    // above); a row of another computer's clock learns when it is taken.
    static bool binding(TConnection &connection, const QString &terminalCode, TTerminalHolder &row,
                        const QDateTime &now, const QString &copy);
    // This copy's clock: the database's, on a database file moved as the copy asks.
    QDateTime clockNow(TConnection &connection) const;
    void tryInsert(const QDateTime &now);
    // This copy's row moved on to a period from the database's now, on the
    // connection of the calling thread; answers the rows touched.
    int moveOn(TConnection &connection) const;
    void renewWhileHeld();

    TConnection &m_connection;
    const QString m_code;
    const QString m_who;
    const QString m_copy;
    const int m_seconds;
    const int m_clockAhead;
    QDateTime m_since; // the row's "Od": with the copy, what tells this lease's row
    mutable std::mutex m_untilLock;
    mutable QDateTime m_until; // the row's "Do" as last set
    // When (steady clock, ns) the lease stops being trusted without a word
    // from the database; moved on by every renewal and fence. Zero: lost.
    mutable std::atomic<qint64> m_trustedUntil{0};
    mutable std::atomic<bool> m_lost{false};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_released; // also: a renewal or a fenced transaction ended
    bool m_done = false;
    mutable int m_fencing = 0;       // fenced transactions open
    // Fenced transactions open whose row is moved on: the terminal is theirs.
    mutable std::atomic<int> m_holding{0};
    mutable bool m_renewing = false; // a renewal under way
    std::thread m_renewer;
};
