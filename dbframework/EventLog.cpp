/*
 * Builds rows for SYS_LOG and hands them to LogTable, which writes them either on their own or
 * inside the caller's open transaction. Both ways share one row builder and draw from one
 * process-wide sequence. A purge deletes through LogTable and then records itself by the ordinary
 * append, so its record lands in SYS_LOG whichever table was purged.
 */
#include "EventLog.h"

#include "LogTableWriter.h"
#include "OwnLog.h"
#include "SystemTableNames.h"
#include "TConnection.h"

#include <QLocale>

namespace {

LogTable::Sequence &eventLogSequence()
{
    // Built on first use, and thread-safely, so the sequence exists before any thread can lock it.
    static LogTable::Sequence instance;
    return instance;
}

} // namespace

namespace {

// The row of an event; refused (a full disk, say), it stays in the user's own log.
LogTable::Row eventRow(const QString &applicationID, const QString &userName, const QString &description,
                       const QString &category, const QString &comment)
{
    // Every value is bound: a quote in a name or text cannot change the statement.
    return {SystemTableNames::SYS_LOG,
            {QStringLiteral("applicationID"), QStringLiteral("UserName"), QStringLiteral("GComputerName"),
             QStringLiteral("GNetUser"), QStringLiteral("GCategory"), QStringLiteral("GDecription"),
             QStringLiteral("GComment")},
            {applicationID, userName.isEmpty() ? QStringLiteral("¤") : userName, LogTable::computerName(),
             LogTable::netUserName(), LogTable::textOrNull(category),
             QVariant(description.isEmpty() ? QStringLiteral("") : LogTable::withoutPasswords(description)),
             LogTable::textOrNull(LogTable::withoutPasswords(comment))},
            [applicationID, userName, description, comment](const QString &reason) {
                // The texts are captured by copy because a row that waits for a transaction may be
                // refused after the caller's strings are gone. The reason follows the comment
                // after a "\r", which the own log turns into " / ".
                appendToOwnLog(applicationID, userName, description,
                               (comment.isEmpty() ? QString() : comment + QLatin1Char('\r')) +
                                   QStringLiteral("Záznam do log tabulky databáze nebyl zapsán: ") + reason);
            }};
}

} // namespace

void DB_AddRecordToLog(TConnection *connection, const QString &applicationID, const QString &userName,
                       const QString &description, const QString &category, const QString &comment)
{
    LogTable::append(connection, eventLogSequence(), eventRow(applicationID, userName, description, category, comment));
}

void DB_AddRecordToLogInTransaction(TConnection &connection, const QString &applicationID, const QString &userName,
                                    const QString &description, const QString &category, const QString &comment)
{
    LogTable::appendInTransaction(connection, eventLogSequence(),
                                  eventRow(applicationID, userName, description, category, comment));
}

void DB_DeleteOldLogRecords(TConnection *connection, const QString &applicationID, const QString &userName)
{
    DB_DeleteOldLogRecords(connection, applicationID, userName, QDate::currentDate());
}

void DB_DeleteOldLogRecords(TConnection *connection, const QString &applicationID, const QString &userName,
                            const QDate &today)
{
    purgeLogTable(connection, applicationID, userName, SystemTableNames::SYS_LOG, 3, today,
                  QStringLiteral("Proběhlo čištění log tabulky. Byly vymazány záznamy s datem starším než: %1"));
}

void purgeLogTable(TConnection *connection, const QString &applicationID, const QString &userName,
                   const QString &table, int months, const QDate &today, const QString &purgedText)
{
    // A failed count or delete raises out of purgeOldRows and is swallowed below, so such a purge
    // leaves no record in the event log.
    try {
        if (!connection)
            return;
        // A null date means that the table was not above its threshold: nothing was deleted and
        // nothing is logged.
        const QDate horizon = LogTable::purgeOldRows(*connection, table, months, today);
        if (horizon.isNull())
            return;
        DB_AddRecordToLog(connection, applicationID, userName,
                          purgedText.arg(QLocale().toString(horizon, QLocale::ShortFormat)), QStringLiteral("Systém"));
    } catch (...) {
    }
}

namespace EventLogDetail {
void setCounter(int value)
{
    // reset does not lock by itself. After setCounter(10000) the next rows get 10001 and then 0.
    std::lock_guard guard(eventLogSequence().lock());
    eventLogSequence().reset(value);
}
} // namespace EventLogDetail
