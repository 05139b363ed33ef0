#include "DBLog.h"
#include "DBSQLUtils.h"

#include "EventLog.h"
#include "GStrUtil.h"
#include "LogTableWriter.h"
#include "SystemTableNames.h"
#include "TConnection.h"

#include <QLocale>

namespace {

LogTable::Sequence &sequence()
{
    static LogTable::Sequence instance;
    return instance;
}

const TCharSet &blanks()
{
    static const TCharSet set = charSet(u"\t\n\r ");
    return set;
}


} // namespace

QString DBLog_statementTableName(const QString &sqlText)
{
    const QString verb = ExtractWord(1, sqlText, blanks()).toUpper();
    if (verb == u"INSERT") {
        static const TCharSet withParenthesis = charSet(u"\t\n\r (");
        return ExtractWord(2, sqlText, withParenthesis).toUpper() == u"INTO" ? ExtractWord(3, sqlText, withParenthesis)
                                                                            : ExtractWord(2, sqlText, withParenthesis);
    }
    if (verb == u"UPDATE")
        return ExtractWord(2, sqlText, blanks());
    if (verb == u"DELETE")
        return ExtractWord(3, sqlText, blanks());
    return getFirstTableNameFromSQL(sqlText);
}

void DBLog_AddRecord(TConnection *connection, const QString &applicationID, const QString &userName,
                     const QString &tableName, const QString &eventType, const QString &sourceDescription,
                     const QString &comment)
{
    std::lock_guard guard(sequence().lock());
    const int number = sequence().next();
    try {
        if (!connection)
            return;
        connection->execute(QStringLiteral("insert into ") + SystemTableNames::SYS_DB_LOG
                                + QStringLiteral(" (applicationID,GTimeStamp,GTimeStampAddValue,UserName,GComputerName,"
                                                 "GNetUser,GTableName,GEventType,GSrcDescription,GComment) "
                                                 "values (?,?,?,?,?,?,?,?,?,?)"),
                            {applicationID, LogTable::stampFor(*connection), number,
                             userName.isEmpty() ? QStringLiteral("¤") : userName, LogTable::computerName(),
                             LogTable::netUserName(), LogTable::textOrNull(tableName), eventType,
                             LogTable::textOrNull(sourceDescription),
                             LogTable::textOrNull(LogTable::withoutPasswords(comment))});
    } catch (...) {
        // A change that cannot be written is dropped; the caller goes on.
    }
}

void DBLog_SQLCommand(TConnection *connection, const QString &applicationID, const QString &userName,
                      const QString &sqlText, const QString &sourceDescription)
{
    QString type = ExtractWord(1, sqlText, blanks()).toUpper();
    if (type != u"INSERT" && type != u"UPDATE" && type != u"DELETE" && type != u"SELECT")
        type = QStringLiteral("EXECUTE");
    DBLog_AddRecord(connection, applicationID, userName, DBLog_statementTableName(sqlText), type, sourceDescription,
                    sqlText);
}

void DBLog_SQLError(TConnection *connection, const QString &applicationID, const QString &userName,
                    const QString &sqlText, const QString &errorMessage, const QString &sourceDescription)
{
    DBLog_AddRecord(connection, applicationID, userName, DBLog_statementTableName(sqlText), QStringLiteral("ERROR"),
                    sourceDescription, errorMessage + QStringLiteral("\r\r") + sqlText);
}

void DBLog_DeleteOldRecords(TConnection *connection, const QString &applicationID, const QString &userName)
{
    DBLog_DeleteOldRecords(connection, applicationID, userName, QDate::currentDate());
}

void DBLog_DeleteOldRecords(TConnection *connection, const QString &applicationID, const QString &userName,
                            const QDate &today)
{
    try {
        if (!connection)
            return;
        const QDate horizon = LogTable::purgeOldRows(*connection, SystemTableNames::SYS_DB_LOG, 6, today);
        if (horizon.isNull())
            return;
        DB_AddRecordToLog(connection, applicationID, userName,
                          QStringLiteral("Proběhlo čištění db log tabulky. Byly vymazány záznamy s datem starším než: %1")
                              .arg(QLocale().toString(horizon, QLocale::ShortFormat)),
                          QStringLiteral("Systém"));
    } catch (...) {
    }
}
