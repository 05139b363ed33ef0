/*
 * Sends a log message to the event log either at once on the main connection or through the queue
 * to a thread with a connection of its own; both ways end in DB_AddRecordToLog. The thread opens
 * its connection when a batch needs one and lets it go once nothing more waits. What ends the
 * thread is kept as text under m_errorLock, where the reader picks it up through errorLines() and
 * AllWritten().
 */
#include "TThreadedDBLogWriter.h"

#include "EventLog.h"
#include "TConnection.h"

void TAbstractThreadedLogWriter::AddMessage(const QString &description, const QString &category,
                                            const QString &comment)
{
    put({description, category.isEmpty() ? m_defaultCategory : category, comment});
}

void TAbstractThreadedLogWriter::AddMessageDefault(const QString &description, const QString &comment)
{
    AddMessage(description, QString(), comment);
}

TThreadedDBLogWriter::TThreadedDBLogWriter(bool threaded, TConnection &mainConnection, const QString &applicationID,
                                           const QString &userName, const QString &defaultCategory)
    : TAbstractThreadedLogWriter(defaultCategory), m_threaded(threaded), m_mainConnection(mainConnection),
      m_connectionString(mainConnection.connectionString()), m_applicationID(applicationID), m_userName(userName)
{
    setBatching(100, 20);
    if (m_threaded)
        startThread();
}

TThreadedDBLogWriter::~TThreadedDBLogWriter()
{
    // The thread calls this class's overrides and uses its members, so it is joined here, before
    // they are destroyed; the base destructor would come too late.
    stopThread();
}

void TThreadedDBLogWriter::put(TPendingLOGRecord record)
{
    if (m_threaded)
        enqueue(std::move(record));
    else
        DB_AddRecordToLog(&m_mainConnection, m_applicationID, m_userName, record.description, record.category,
                          record.comment);
}

void TThreadedDBLogWriter::writeBatch(std::vector<TPendingLOGRecord> &batch)
{
    if (!m_connection) {
        m_connection = std::make_unique<TConnection>(m_connectionString);
        m_connection->open();
    }
    for (const TPendingLOGRecord &record : batch)
        DB_AddRecordToLog(m_connection.get(), m_applicationID, m_userName, record.description, record.category,
                          record.comment);
    // The connection is held only while messages wait.
    if (Count() <= int(batch.size()))
        m_connection.reset();
}

void TThreadedDBLogWriter::endWork()
{
    m_connection.reset();
}

void TThreadedDBLogWriter::threadFailed(const QString &message)
{
    m_connection.reset();
    // The failed batch is back in the queue by now, so Count() takes in its records too: 30 given
    // back and 5 waiting make 35.
    const int unwritten = Count();
    std::lock_guard lock(m_errorLock);
    m_failed = true;
    m_errorLines << QString() << message;
    if (unwritten > 0)
        m_errorLines << QStringLiteral("Nezapsaných hlášení terminálu: %1.").arg(unwritten);
}

QStringList TThreadedDBLogWriter::errorLines() const
{
    std::lock_guard lock(m_errorLock);
    return m_errorLines;
}

bool TThreadedDBLogWriter::AllWritten() const
{
    std::lock_guard lock(m_errorLock);
    return !m_failed && Count() == 0;
}
