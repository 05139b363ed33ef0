#pragma once
// The event log (SYS_LOG): one row per event that matters to an administrator.
// Any thread may append, each with its own connection; the writes of the
// process go one at a time. Writing to the log never fails for the caller,
// but for a row that belongs to the caller's transaction.

#include <QDate>
#include <QString>

class TConnection;

void DB_AddRecordToLog(TConnection *connection, const QString &applicationID, const QString &userName,
                       const QString &description, const QString &category = QString(),
                       const QString &comment = QString());
// The same row in the transaction the connection has open: committed or
// rolled back with the caller's work (a record of a terminal kept aside there
// counts as stored only with its row). Raises the database's refusal.
void DB_AddRecordToLogInTransaction(TConnection &connection, const QString &applicationID, const QString &userName,
                                    const QString &description, const QString &category, const QString &comment);

// Purges rows older than 3 months when the table has grown too large, and logs
// the purge under the given application and user. Never fails for the caller.
void DB_DeleteOldLogRecords(TConnection *connection, const QString &applicationID, const QString &userName);
// The same, as if run on the given day.
void DB_DeleteOldLogRecords(TConnection *connection, const QString &applicationID, const QString &userName,
                            const QDate &today);

// The purge of a log table: rows older than the given months go when the table
// has grown too large (LogTable::purgeOldRows), and the event log records it
// with the text, whose %1 is the horizon. Never fails for the caller.
void purgeLogTable(TConnection *connection, const QString &applicationID, const QString &userName,
                   const QString &table, int months, const QDate &today, const QString &purgedText);

namespace EventLogDetail {
// Sets the event counter, so that a test can reach the end of its cycle.
void setCounter(int value);
} // namespace EventLogDetail
