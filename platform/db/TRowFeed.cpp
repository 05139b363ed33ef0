/*
 * Reads a statement in a thread of its own and passes the rows to the owner through members
 * guarded by m_lock. run() opens the statement, stores the first batch and queues m_ready, then
 * sleeps on m_wake until read() asks for more or the destructor sets m_stop. A batch replaces
 * m_rows, so the owner takes the first rows before it calls read(). The reader data set and its
 * connection are used in the reading thread alone; only the interruption reaches that connection
 * from outside.
 */
#include "TRowFeed.h"

#include "BesideWindows.h"
#include "FirebirdClient.h"

#include <QMetaObject>
#include <QPointer>
#include <QSqlDriver>

#include <sqlite3.h>

namespace {

// How to stop a statement running on the connection from another thread: the
// engines' own interruption, made for that. Nothing for other drivers.
std::function<void()> interruptionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        return {};
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData());
        return [sqlite] { sqlite3_interrupt(sqlite); };
    }
    // The Firebird driver registers its handle type under the typedef's own name (uint).
    if (db.driver()->dbmsType() == QSqlDriver::Interbase && handle.metaType().sizeOf() == sizeof(isc_db_handle)) {
        // The handle is copied into the closure, which is mutable because the client call takes a
        // pointer to it.
        isc_db_handle attachment = *static_cast<const isc_db_handle *>(handle.constData());
        // A cancel that finds nothing running holds for the next request.
        return [attachment]() mutable {
            ISC_STATUS_ARRAY status;
            fbclient::fb_cancel_operation(status, &attachment, fb_cancel_raise);
        };
    }
    // An empty function: the destructor then has nothing to call and waits until the running read
    // ends by itself.
    return {};
}

} // namespace

TRowFeed::TRowFeed(Source source, int firstRows, Beside beside, QObject *context, std::function<void()> ready)
    : m_source(std::move(source)), m_firstRows(firstRows), m_beside(std::move(beside)), m_context(context),
      m_ready(std::move(ready))
{
    m_work = [this] { run(); };
    m_thread = std::make_unique<TWorkThread>(m_work);
    // Started last, when all that run() uses is set.
    m_thread->start();
}

TRowFeed::~TRowFeed()
{
    {
        // The flag and the interruption share one lock with publishInterruption: either the
        // interruption is already there to be called, or the thread finds m_stop set and never
        // opens its statement.
        std::lock_guard lock(m_lock);
        m_stop = true;
        if (m_interrupt)
            m_interrupt();
    }
    m_wake.notify_all();
    // run() works on this object's members until it returns, so they must outlive it.
    m_thread->wait();
}

bool TRowFeed::publishInterruption()
{
    std::function<void()> interrupt = interruptionOf(readingConnection().database());
    std::lock_guard lock(m_lock);
    if (m_stop)
        return false;
    m_interrupt = std::move(interrupt);
    return true;
}

void TRowFeed::run()
{
    TDataSet reader(m_source.connection);
    // Told as the rows are read in this thread, handed over with them.
    QStringList told;
    QObject::connect(&reader, &TDataSet::unreadableValue, [&told](const QString &notice) { told << notice; });
    Rows first;
    QString error;
    QStringList columns;
    QVariant besideValue;
    // Stays true when the feed was stopped before the statement opened, as there is nothing more
    // to read then.
    bool atEnd = true;
    const auto take = [](Rows &into) { return [&into](QVector<QVariant> &&row) { into.push_back(std::move(row)); }; };
    try {
        if (m_source.commandType == TDataSet::TCommandType::Table) {
            reader.setTableName(m_source.tableName);
        } else {
            reader.setParamCheck(false);
            reader.setSQL(m_source.sql);
            reader.setParamCheck(m_source.paramCheck);
        }
        reader.parameters() = m_source.parameters;
        reader.setUserSQLGuard(m_source.guard);
        reader.setRestrictedTables(m_source.restricted);
        reader.setReadOnly(true);
        // Published before open(), so that a statement that takes long to give its first row can
        // be stopped too.
        if (publishInterruption()) {
            reader.open();
            for (int i = 0; i < reader.fieldCount(); ++i)
                if (reader.field(i)->isDataField())
                    columns << reader.field(i)->fieldName();
            if (m_beside)
                besideValue = m_beside(reader);
            reader.passRows(m_firstRows, take(first));
            atEnd = !reader.canFetchMore();
        }
    } catch (const TGException &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    {
        std::lock_guard lock(m_lock);
        m_error = error;
        m_columns = columns;
        m_beside_value = besideValue;
        m_rows = std::move(first);
        m_notices += std::exchange(told, {});
        // A failure counts as the end: a later read() returns no rows at once instead of asking a
        // reader that failed.
        m_atEnd = atEnd || !error.isEmpty();
        if (!m_stop && m_context)
            QMetaObject::invokeMethod(m_context, m_ready, Qt::QueuedConnection);
    }
    // More rows as they are asked for, until the feed goes.
    std::unique_lock lock(m_lock);
    for (;;) {
        // A request made before this wait is not lost, as the condition is looked at before
        // sleeping.
        m_wake.wait(lock, [this] { return m_stop || m_request > 0; });
        if (m_stop)
            break;
        const int wanted = std::exchange(m_request, 0);
        Rows rows;
        QString failure;
        bool end = true;
        // Read without the lock; otherwise the destructor could not reach the interruption until
        // the whole batch was in.
        lock.unlock();
        try {
            reader.passRows(wanted, take(rows));
            end = !reader.canFetchMore();
        } catch (const TGException &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // After a failure end is still true, so the statement is closed then as well. The
        // connection stays until the feed goes.
        if (end)
            reader.close();
        lock.lock();
        m_rows = std::move(rows);
        m_notices += std::exchange(told, {});
        m_error = failure;
        m_atEnd = end;
        m_answered = true;
        m_wake.notify_all();
    }
    // Nothing may interrupt the connection once it closes.
    m_interrupt = nullptr;
    lock.unlock();
    reader.close();
    if (readsRestricted())
        m_source.connection->restrictedReadingConnection().releaseThreadConnection();
    m_source.connection->releaseThreadConnection();
}

bool TRowFeed::readsRestricted() const
{
    // All of these must hold: a Table source, for one, reads through the plain connection even
    // with restricted tables given.
    return m_source.restricted && !m_source.restricted->isEmpty()
        && m_source.commandType == TDataSet::TCommandType::Text && m_source.connection->isSQLite();
}

TConnection &TRowFeed::readingConnection() const
{
    return readsRestricted() ? m_source.connection->restrictedReadingConnection() : *m_source.connection;
}

QString TRowFeed::error() const
{
    std::lock_guard lock(m_lock);
    return m_error;
}

QStringList TRowFeed::columnNames() const
{
    std::lock_guard lock(m_lock);
    return m_columns;
}

QVariant TRowFeed::besideValue() const
{
    std::lock_guard lock(m_lock);
    return m_beside_value;
}

// Notices gather over batches until taken; a second call without a new batch gives an empty list.
QStringList TRowFeed::takeNotices()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_notices, {});
}

TRowFeed::Rows TRowFeed::takeFirstRows()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_rows, {});
}

bool TRowFeed::atEnd() const
{
    std::lock_guard lock(m_lock);
    return m_atEnd;
}

// With 100 first rows of 180, read(50) gives 50 rows, the next one 30, and further calls none. The
// caller's thread is blocked meanwhile, and there is room for one request at a time.
TRowFeed::Rows TRowFeed::read(int rows)
{
    std::unique_lock lock(m_lock);
    if (m_atEnd || rows <= 0)
        return {};
    // Cleared before the request is made, or the wait below would end on the answer to the
    // previous batch.
    m_answered = false;
    m_request = rows;
    m_wake.notify_all();
    m_wake.wait(lock, [this] { return m_answered; });
    if (!m_error.isEmpty())
        throw EDatabaseError(m_error);
    return std::exchange(m_rows, {});
}
