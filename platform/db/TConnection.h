#pragma once
// A database connection opened from an ADO-style connection string. The
// provider chooses the Qt driver: SQLite (QSQLITE), Firebird (QIBASE), SQL
// Server (QODBC). Each thread that uses the connection gets its own Qt
// connection, named after the object and the thread; no Qt connection object
// crosses threads.

#include "TConnectionString.h"
#include "TDbTypes.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>

class TDataSet;

class TConnection {
public:
    TConnection() = default;
    explicit TConnection(const QString &connectionString);
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    void setConnectionString(const QString &text);
    QString connectionString() const { return m_connectionString.toString(); }
    const TConnectionString &parsedConnectionString() const { return m_connectionString; }
    QString provider() const { return m_connectionString.provider(); }
    QString driverName() const { return m_connectionString.driverName(); }
    bool isSQLite() const { return driverName() == QLatin1String("QSQLITE"); }
    bool isFirebird() const { return driverName() == QLatin1String("QIBASE"); }

    // Opens the connection of the calling thread (raises EDatabaseError).
    void open();
    // Closes the calling thread's connection and forgets the others (a worker
    // thread releases its own before it ends).
    void close();
    // Closes and removes the calling thread's connection.
    void releaseThreadConnection();
    bool connected() const;
    // The Qt connection of the calling thread, opened on first use.
    QSqlDatabase database();

    // Runs a statement without rows; returns the number of rows it touched.
    int execute(const QString &sql, const QVariantList &params = {});
    void beginTransaction();
    void commit();
    void rollback();
    // Whether the calling thread has a transaction open through beginTransaction.
    bool inTransaction() const;
    // Runs the work on the calling thread once its transaction has ended,
    // committed or rolled back (a close rolls back), outside any transaction;
    // at once when none is open. The logs hold their rows here, so that a
    // rollback cannot take them along.
    void afterTransaction(std::function<void()> work);

    // The primary-key columns of a table, as the database names them (cached).
    QStringList primaryKey(const QString &table);
    // Columns the database numbers itself (Firebird identity columns; SQLite's
    // row-id keys are known from the column metadata).
    QStringList generatedColumns(const QString &table);
    QStringList tableNames();

    // A value as it is bound to a statement: on SQLite dates and times become
    // the text "YYYY-MM-DD hh:nn:ss.zzz".
    QVariant toDbValue(const QVariant &value) const;
    static QString sqliteDateTimeText(const QDateTime &dt);
    static QDateTime parseDateTimeText(const QString &text);

    // The data sets that work through this connection, in the order they were
    // attached (to close them all around work on the database file and reopen
    // them afterwards).
    QList<TDataSet *> dataSets() const;
    int dataSetCount() const { return int(dataSets().size()); }
    // Called by TDataSet when it takes or leaves the connection.
    void attachDataSet(TDataSet *dataSet);
    void detachDataSet(TDataSet *dataSet);

    // Raises EDatabaseError with the text of a failed Qt error.
    [[noreturn]] static void raise(const class QSqlError &error, const QString &context = {});

private:
    QString threadConnectionName() const;
    // The transaction of the calling thread is over: its waiting work runs.
    void transactionEnded();
    void configure(QSqlDatabase &db) const;

    TConnectionString m_connectionString;
    QString m_baseName;
    mutable QMutex m_mutex;
    QStringList m_openedNames;
    QHash<QString, QStringList> m_primaryKeys;
    // Per thread connection with a transaction open: the work waiting for its end.
    QHash<QString, QList<std::function<void()>>> m_transactionEnd;
    QList<TDataSet *> m_dataSets;
    bool m_wantOpen = false;
};
