#pragma once
// What the event log and the change log share: one lock and one counter per log
// for the whole process, the writing of a row, the names of this computer and
// its user, the purge of old rows, and the removal of passwords from texts that
// are logged.

#include "TDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <mutex>

class TConnection;

namespace LogTable {

// One log's process-wide state. Events of one process get distinct counter
// values within a cycle: 1, 2, ... 10001, then 0, 1, ...
class Sequence {
public:
    std::mutex &lock() { return m_lock; }
    // Advances the counter; call only while holding the lock.
    int next()
    {
        m_counter = m_counter <= 10000 ? m_counter + 1 : 0;
        return m_counter;
    }
    void reset(int value) { m_counter = value; }

private:
    std::mutex m_lock;
    int m_counter = 0;
};

// One row of a log table: its columns and values, without the counter.
struct Row {
    QString table;
    QStringList columns;
    QVariantList values;
    // Told why, when the database does not take the row (a full disk, say).
    std::function<void(const QString &reason)> refused;
};

// How often a row whose key another program took is tried again with the next
// counter value.
constexpr int kKeyRetries = 20;

// Writes a row with the next counter value; never fails for the caller (a row
// the database refuses goes to the row's `refused`).
// - Every text is cut to the width of its column (a database refuses or keeps
//   a longer one, depending on the database).
// - Two programs count on their own: when the key is taken, the next counter
//   value is tried, at most kKeyRetries times.
// - Inside a transaction of the caller's connection the row waits until the
//   transaction ends, so that a rollback cannot take it along (another
//   connection would wait for SQLite's write lock that this one holds).
// The lock is held while the counter advances and for every database round trip.
void append(TConnection *connection, Sequence &sequence, Row row);
// Writes the row in the transaction the connection has open, so that it is
// committed or rolled back with the caller's work; raises the database's
// refusal (the row's `refused` is not called). Texts are cut and taken keys
// tried again as above, but the lock is held only while the counter advances:
// the connection may hold the database's write lock, which another thread
// that logs meanwhile waits for.
void appendInTransaction(TConnection &connection, Sequence &sequence, Row row);

// This computer's name and the login name.
QString computerName();
QString netUserName();

// The time stamp of a new row: whole seconds on the platforms whose literals
// carry no milliseconds.
QDateTime stampFor(TConnection &connection);
// The clock new rows read; tests fix it. An empty function restores the real one.
void setClock(std::function<QDateTime()> clock);

// Empty text as SQL NULL, else the text.
QVariant textOrNull(const QString &text);

// The text with the value of every password entry of a connection string
// ("Password=...", "Pwd=...", "Jet OLEDB:Database Password=...") removed.
QString withoutPasswords(const QString &text);

// Today's midnight moved back by the given calendar months (day clipped).
QDate purgeHorizon(const QDate &today, int months);

// Rows above which a log table is purged: 8000 on Jet and SQLite (the file
// database of the first start), 50000 on the server databases.
int purgeThreshold(TConnection &connection);
// Tests put a small threshold in place of the platform's, so that crossing it
// takes a few rows; 0 gives the platform's back.
void setPurgeThreshold(int rows);

// Counts the rows of the table and, above the threshold, deletes those older
// than the horizon; the horizon when rows were deleted, else a null date.
// Raises on database errors.
QDate purgeOldRows(TConnection &connection, const QString &table, int months, const QDate &today);

// Told the log table of every row written, in the thread that wrote it (so
// that the open lists of the log show it); one observer for the process.
using RowObserver = std::function<void(const QString &table)>;
void setRowObserver(RowObserver observer);

// Told when a purge starts and ends, so that a window can show the wait.
using PurgeObserver = std::function<void(bool running, const QString &text)>;
void setPurgeObserver(PurgeObserver observer);
void notifyPurge(bool running);

} // namespace LogTable
