#pragma once
// Puts a terminal's log messages into the event log (SYS_LOG). Queued, a
// thread of its own writes them on a connection of its own, held only while
// messages wait; direct, they are written at once on the main connection. A
// connection that cannot be opened ends the thread: its message and the number
// of messages left unwritten go to the error lines, for the reader to report.

#include "TThreadObjectList.h"

#include <QStringList>
#include <memory>

class TConnection;

struct TPendingLOGRecord {
    QString description;
    QString category;
    QString comment;
};

class TAbstractThreadedLogWriter : public TThreadObjectList<TPendingLOGRecord> {
public:
    explicit TAbstractThreadedLogWriter(const QString &defaultCategory) : m_defaultCategory(defaultCategory) {}

    // An empty category becomes the writer's default category.
    virtual void AddMessage(const QString &description, const QString &category, const QString &comment);
    virtual void AddMessageDefault(const QString &description, const QString &comment);

protected:
    virtual void put(TPendingLOGRecord record) = 0;

private:
    QString m_defaultCategory;
};

class TThreadedDBLogWriter final : public TAbstractThreadedLogWriter {
public:
    TThreadedDBLogWriter(bool threaded, TConnection &mainConnection, const QString &applicationID,
                         const QString &userName, const QString &defaultCategory = QString());
    ~TThreadedDBLogWriter() override;

    bool threaded() const { return m_threaded; }
    QStringList errorLines() const;
    // Every message added was handed to the event log.
    bool AllWritten() const;

protected:
    void put(TPendingLOGRecord record) override;
    void writeBatch(std::vector<TPendingLOGRecord> &batch) override;
    void endWork() override;
    void threadFailed(const QString &message) override;

private:
    const bool m_threaded;
    TConnection &m_mainConnection;
    const QString m_connectionString;
    const QString m_applicationID;
    const QString m_userName;
    std::unique_ptr<TConnection> m_connection;
    mutable std::mutex m_errorLock;
    QStringList m_errorLines;
    bool m_failed = false;
};
