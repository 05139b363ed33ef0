#pragma once
// The rows of a data set's statement read by a thread of its own, for a data
// set that reads its rows again while its thread goes on with other work (see
// TDataSet::refreshBeside). The thread opens its own connection (TConnection
// gives each thread one), runs the statement in a data set of its own and
// hands the values of its rows over as plain values: no database object
// leaves the thread. It reads the first rows at once, then more on request,
// and keeps its statement open meanwhile; it closes it, and its connection,
// once the rows end or the feed goes.
//
// A feed that goes while its statement still runs (a list closed or read
// again meanwhile) stops it: SQLite's and Firebird's own interruption of a
// running statement from another thread.

#include "TColumnMetadata.h"
#include "TDataSet.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TWorkThread;

class TRowFeed {
public:
    // What the statement is: copied from the data set in its own thread.
    struct Source {
        TConnection *connection = nullptr;
        TDataSet::TCommandType commandType = TDataSet::TCommandType::Text;
        QString sql, tableName;
        TParameters parameters;
        bool paramCheck = true;
        std::shared_ptr<const TUserSQLGuard> guard;
        // The reader's restricted tables: the thread reads through copies of
        // its own, as the data set does (TDataSet::setRestrictedTables).
        std::shared_ptr<const TRestrictedTables> restricted;
    };
    using Rows = std::vector<QVector<QVariant>>;
    // Work for the reading thread once the statement runs, with the thread's
    // data set over it (a count of the rows); its value comes with the rows.
    using Beside = std::function<QVariant(TDataSet &reader)>;

    // Starts reading: `ready` is called in the thread of `context` once the
    // first `firstRows` rows are read (or the statement failed), unless the
    // feed or the context is gone by then.
    TRowFeed(Source source, int firstRows, Beside beside, QObject *context, std::function<void()> ready);
    // Stops the reading thread (its statement interrupted) and waits for it.
    ~TRowFeed();
    TRowFeed(const TRowFeed &) = delete;
    TRowFeed &operator=(const TRowFeed &) = delete;

    // Once ready: why the statement failed (empty when it did not), the
    // names of its columns, the value of the work beside, the first rows.
    QString error() const;
    QStringList columnNames() const;
    // The statement's columns as the reading data set described them.
    QVector<TColumnInfo> columns() const;
    QVariant besideValue() const;
    Rows takeFirstRows();
    // The notices of values the rows handed over so far could not hold
    // (TDataSet::unreadableValue), each once.
    QStringList takeNotices();
    // Whether every row has been handed over.
    bool atEnd() const;
    // Waits at most `ms` for the first rows (or the statement's failure);
    // whether they are there. The thread of `context` waiting for `ready`
    // wakes as soon as they are, not at its next look.
    bool waitFirstRows(int ms);
    // Reads up to `rows` more rows in the reading thread and waits for them;
    // fewer only at the end. Raises EDatabaseError with the reading's error.
    Rows read(int rows);

private:
    void run();
    // Runs in the reading thread: its connection can be interrupted from
    // now on, unless the feed is stopping already.
    bool publishInterruption();
    // The connection whose thread link runs the statement: the restricted
    // reading one where the reader reads through copies.
    bool readsRestricted() const;
    TConnection &readingConnection() const;

    Source m_source;
    int m_firstRows;
    Beside m_beside;
    QObject *m_context;
    std::function<void()> m_ready;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::function<void()> m_interrupt; // set while the thread's connection is open
    int m_request = 0;                 // rows asked for and not yet read
    bool m_answered = false;
    bool m_firstRead = false; // the first rows (or the failure) are there
    bool m_atEnd = false;
    QString m_error;
    QVector<TColumnInfo> m_columns;
    QVariant m_beside_value;
    Rows m_rows;
    QStringList m_notices;
    std::function<void()> m_work;
    std::unique_ptr<TWorkThread> m_thread;
};
