#pragma once
// A database connection opened from an ADO-style connection string. The
// provider chooses the Qt driver: SQLite (QSQLITE), Firebird (QIBASE), SQL
// Server (QODBC).
//
// Each thread that uses the connection gets its own Qt connection; no Qt
// connection object crosses threads, and only its own thread closes it. Closing
// in one thread therefore never pulls another thread's connection away: the
// other threads close theirs the next time they ask for it (after the
// transaction they are in) and open a new one. Before a thread's Qt connection
// closes, the commands and data sets that prepared statements on it let go of
// them, and prepare them again on their next use. A thread that ends closes the
// Qt connections it opened.
//
// Dates and times are wall-clock values without a time zone (see TDateTime.h):
// a QDateTime is bound as its own date and time, and read back as such.

#include "LockWait.h"
#include "TConnectionString.h"
#include "TDbTypes.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TCommand;
class TDataSet;

class TConnection {
public:
    TConnection();
    explicit TConnection(const QString &connectionString);
    // Commands and the calling thread's data sets still using the connection
    // are left without one. Other threads must have stopped using it (their
    // data sets gone); their Qt connections close when those threads end.
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Closes the calling thread's connection (as close()) and takes the new text.
    void setConnectionString(const QString &text);
    QString connectionString() const { return parsedConnectionString().toString(); }
    TConnectionString parsedConnectionString() const;
    QString provider() const { return parsedConnectionString().provider(); }
    QString driverName() const { return parsedConnectionString().driverName(); }
    // A connection string with "Mode=Read" opens a connection that cannot change
    // the database: SQLite opens the file read-only; on Firebird every statement
    // runs in one transaction that is never committed. Commands and
    // transactions are refused on it (EDatabaseError readOnlyMessage()), and
    // data sets on it cannot be edited.
    bool readOnly() const;
    // A read-only Firebird connection reads what was committed when its
    // transaction began: its connection closes (when none of its data sets is
    // open), so that the next statement reads what is committed by then.
    // Nothing on other connections, whose every statement reads anew.
    void beginNewReadOnlySnapshot();
    static QString readOnlyMessage();
    // The connection string with "Mode=Read".
    static QString readOnlyConnectionString(const QString &connectionString);
    // A connection to the same database that cannot change it, made at the
    // first asking, closed whenever this one closes: statements read under
    // row restrictions run there, on SQLite through copies of the restricted
    // tables under their names (RestrictedTableCopies.h), which never meet
    // this connection's statements.
    TConnection &restrictedReadingConnection();
    bool isSQLite() const { return m_kind.load(std::memory_order_relaxed) == Kind::SQLite; }
    bool isFirebird() const { return m_kind.load(std::memory_order_relaxed) == Kind::Firebird; }

    // Opens the connection of the calling thread (raises EDatabaseError). A
    // SQLite connection string must name its database file ("Data Source").
    void open();
    // Closes the calling thread's connection; every other thread closes its own
    // on its next use and opens a new one.
    void close();
    // Closes and removes the calling thread's connection.
    void releaseThreadConnection();
    bool connected() const;
    // The Qt connection of the calling thread, opened on first use.
    QSqlDatabase database();
    // The same, with the number of its opening (no two openings share one) and
    // how many transactions began or ended on it: a holder of prepared
    // statements keeps both to know when to prepare again (Firebird ties a
    // statement to the transaction it was prepared in).
    QSqlDatabase database(quint64 *opening, quint64 *transactions = nullptr);
    // A number that changes whenever a thread's connection may have been
    // opened, closed or replaced, or a transaction began or ended on it: a
    // holder of a thread's connection that saw the same number when it last
    // asked for it may use it again without asking.
    quint64 stateStamp() const;

    // Runs a statement without rows; returns the number of rows it touched.
    // ":name" in the text are parameters (bound from params in order).
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs a text as it stands, unprepared and without parameters: DDL and
    // procedure texts (a Firebird trigger, EXECUTE BLOCK) whose ":name" are
    // their own variables. Returns the number of rows a data change touched.
    // After CREATE, ALTER or DROP the tables' keys are read anew.
    int executeDirect(const QString &sql);
    void beginTransaction();
    void commit();
    void rollback();
    // Whether the calling thread has a transaction open through beginTransaction.
    // Data sets opened in it on Firebird read the rest of their rows before it
    // ends, because their statement ends with it.
    bool inTransaction() const;
    // Runs the work on the calling thread once its transaction has ended,
    // committed or rolled back (a close rolls back), outside any transaction;
    // at once when none is open. The logs hold their rows here, so that a
    // rollback cannot take them along.
    void afterTransaction(std::function<void()> work);
    // Runs a write of the calling thread. Refused because another connection
    // holds the data, it waits and runs again until the lock time-out
    // (LockWait.h: in the window thread between the pulses of a waiting
    // window with Storno), then raises who holds the data. On SQLite, rows a
    // data set of this thread has left unread keep its statement open, and
    // with it a read of the database as it stood then: a write outside a
    // transaction is then refused at once while another program writes, and
    // for as long as the statement stays open once another program has
    // written. Refused so, the write runs again after those rows are read.
    template <typename Write>
    decltype(auto) writing(Write &&write)
    {
        TLockWait wait(*this);
        bool rowsRead = false;
        for (;;) {
            try {
                return write();
            } catch (const EDatabaseError &e) {
                if (!rowsRead && readRowsHeldForWrite(e)) {
                    rowsRead = true;
                    continue;
                }
                if (!wait.again(e))
                    throw;
            }
        }
    }
    // How long a write waits for another connection's lock: "BusyTimeout=<ms>"
    // of the connection string, 10 s without it.
    int lockTimeoutMs() const;

    // The primary-key columns of a table, as the database names them (cached).
    QStringList primaryKey(const QString &table);
    // Columns the database numbers itself (Firebird identity columns; SQLite's
    // row-id keys are known from the column metadata).
    QStringList generatedColumns(const QString &table);
    // What read() answers about the database's objects, kept under the name
    // as the tables' keys are: read again after a statement creates, alters
    // or drops something.
    QStringList cachedCatalogue(const QString &name, const std::function<QStringList()> &read);
    // The declared digits of a Firebird table's exact number column
    // (NUMERIC(9,2): 9), cached; 0 when unknown or on another database.
    int exactNumberDigits(const QString &table, const QString &column);
    QStringList tableNames();

    // A value as it is bound to a statement: dates and times as the wall clock
    // they hold (on SQLite the text "YYYY-MM-DD hh:nn:ss.zzz"), booleans on
    // SQLite as 1 and 0.
    QVariant toDbValue(const QVariant &value) const;
    static QString sqliteDateTimeText(const QDateTime &dt);
    // The same text in ASCII, for the years 1 to 9999 (false for others and
    // for an invalid value).
    static bool sqliteDateTimeAscii(const QDateTime &dt, char (&text)[23]);
    // The stored text of a date and time (also a date or a time alone) as a
    // wall-clock value; invalid when the text is none.
    static QDateTime parseDateTimeText(const QString &text);
    // Whether a text is a valid date and time exactly as toDbValue() writes it
    // on SQLite ("YYYY-MM-DD hh:nn:ss.zzz"): read and written again it stays
    // the same text.
    static bool isSqliteDateTimeText(QStringView text);

    // The calling thread's data sets that work through this connection, in
    // the order they were attached (to close them all around work on the
    // database file and reopen them afterwards).
    QList<TDataSet *> dataSets() const;
    int dataSetCount() const { return int(dataSets().size()); }
    // Called by TDataSet and TCommand when they take or leave the connection.
    void attachDataSet(TDataSet *dataSet);
    void detachDataSet(TDataSet *dataSet);
    void attachCommand(TCommand *command);
    // Reads the rows the calling thread's data sets left unread, when the
    // failure is SQLite's refusal of a write outside a transaction; answers
    // whether any were.
    bool readRowsHeldForWrite(const EDatabaseError &failure);
    void detachCommand(TCommand *command);

    // Raises EDatabaseError with the text of a failed Qt error.
    [[noreturn]] static void raise(const class QSqlError &error, const QString &context = {});

private:
    int executeText(const QString &sql);
    enum class Kind { Other, SQLite, Firebird };
    struct Shared;
    struct ThreadLink;
    struct ThreadRegistry;
    // The calling thread's registry; none while the thread ends.
    static ThreadRegistry *threadRegistry();
    static void configure(QSqlDatabase &db, const TConnectionString &cs);
    static bool isReadOnlyMode(const TConnectionString &cs);
    static int lockTimeoutMs(const TConnectionString &cs);
    void checkWritable() const;
    // Closes the calling thread's connection (after its transaction) and starts
    // a new generation for the others, with a new connection string when one is given.
    void restart(const QString *connectionString);
    // Whether the calling thread's connection is open and of this generation
    // (or of an earlier one but in a transaction), and then which it is.
    bool usableLink(ThreadLink *link, QSqlDatabase *db) const;
    // The calling thread's usable connection; another of the thread's goes
    // first and a new one opens.
    void openThreadConnection(ThreadLink *link, QSqlDatabase *db);
    // Takes the calling thread's connection off the list (the caller holds the
    // lock), and closes it.
    std::optional<ThreadLink> takeThreadLink();
    void closeThreadLink(const std::optional<ThreadLink> &link);
    // Run in the link's own thread: the holders of its statements let go of
    // them, then the Qt connection closes and goes.
    static void dropThreadConnection(Shared *shared, const ThreadLink &link);
    // A transaction of the calling thread begins or ends.
    void countTransaction(bool begins);
    // The transaction of the calling thread is over: its waiting work runs.
    void transactionEnded();
    // Before the calling thread's connection closes: its transaction rolls
    // back and the work waiting for its end runs.
    void rollBackForClose();
    // The transaction of the calling thread is about to end: the thread's data
    // sets whose statement lives in it read their rows first.
    void readRowsOfTransaction();

    std::shared_ptr<Shared> m_shared;
    std::atomic<Kind> m_kind{Kind::Other};
    std::atomic<bool> m_readOnly{false};
};
