#pragma once
// The change log (SYS_DB_LOG): one row for each logged change of a record, each
// SQL command the program reports and each failed post, delete or command.
// Database errors while writing it never reach the caller.

#include <QDate>
#include <QString>

class TConnection;
enum TDBPlatformCode : quint8;

void DBLog_AddRecord(TConnection *connection, const QString &applicationID, const QString &userName,
                     const QString &tableName, const QString &eventType, const QString &sourceDescription,
                     const QString &comment);

// A row for an executed command: INSERT, UPDATE, DELETE or SELECT by its first
// word, else EXECUTE; the comment is the SQL text.
void DBLog_SQLCommand(TConnection *connection, const QString &applicationID, const QString &userName,
                      const QString &sqlText, const QString &sourceDescription);

// An ERROR row for a failed command: the message, two carriage returns, the SQL.
void DBLog_SQLError(TConnection *connection, const QString &applicationID, const QString &userName,
                    const QString &sqlText, const QString &errorMessage, const QString &sourceDescription);

// Purges rows older than 6 months when the table is large; the purge is
// reported in the event log.
void DBLog_DeleteOldRecords(TConnection *connection, const QString &applicationID, const QString &userName);
void DBLog_DeleteOldRecords(TConnection *connection, const QString &applicationID, const QString &userName,
                            const QDate &today);

// The table an INSERT, UPDATE, DELETE or SELECT statement works on, or empty;
// the statement read as the platform's database reads it.
QString DBLog_statementTableName(const QString &sqlText, TDBPlatformCode platform);
