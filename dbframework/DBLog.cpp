/*
 * Turns SQL statements and their outcomes into rows of the change log. A statement is split into
 * tokens as the connection's platform reads it; its first word gives the event type and the tokens
 * after it give the table name. Commands and errors both end in DBLog_AddRecord, which builds the
 * row and hands it to LogTable. When the platform can't be told, the row is still written, only
 * without a table name.
 */
#include "DBLog.h"
#include "DBSQLUtils.h"

#include "DBPlatform.h"

#include "EventLog.h"
#include "LogTableWriter.h"
#include "SQLTokenizer.h"
#include "SystemTableNames.h"
#include "TConnection.h"

namespace {

// One sequence shared by every append made here. It is built on the first call and kept until the
// program ends.
LogTable::Sequence &changeLogSequence()
{
    static LogTable::Sequence instance;
    return instance;
}

// The significant tokens of a statement (no blanks, no comments).
class LogStatement {
public:
    LogStatement(const QString &sql, TDBPlatformCode platform) : m_text(sql)
    {
        for (const TSQLToken &t : tokenizeSQL(m_text, platform))
            if (t.kind != TSQLTokenKind::Blank && t.kind != TSQLTokenKind::Comment)
                m_tokens.push_back(t);
    }
    // The first word in upper case; empty when the statement starts otherwise.
    QString verb() const
    {
        return !m_tokens.empty() && m_tokens[0].kind == TSQLTokenKind::Word
                   ? tokenText(m_text, m_tokens[0]).toString().toUpper()
                   : QString();
    }
    // An index past the last token is simply no match, so callers may ask about token 1 of a
    // one-word statement.
    bool isWord(size_t i, QLatin1StringView word) const { return i < m_tokens.size() && isSQLWord(m_text, m_tokens[i], word); }
    // The name that starts at token i: words, quoted names and the dots between
    // them ("dbo.Osoba"), as written.
    QString nameAt(size_t i) const
    {
        if (i >= m_tokens.size() || (m_tokens[i].kind != TSQLTokenKind::Word && m_tokens[i].kind != TSQLTokenKind::QuotedName))
            return QString();
        const qsizetype start = m_tokens[i].pos;
        qsizetype end = start;
        // Each token must start where the last one ended, so a blank ends the name, and so does
        // any symbol but a dot: "dbo.Osoba(Id)" gives "dbo.Osoba".
        for (; i < m_tokens.size() && m_tokens[i].pos == end; ++i) {
            const TSQLToken &t = m_tokens[i];
            if (t.kind != TSQLTokenKind::Word && t.kind != TSQLTokenKind::QuotedName && !isSQLSymbol(m_text, t, u'.'))
                break;
            end = t.pos + t.length;
        }
        return m_text.mid(start, end - start);
    }

private:
    QString m_text;
    std::vector<TSQLToken> m_tokens;
};

// The statement as the connection's database reads it; an empty one without a
// connection of a known platform (the log tells no table then, and fails never).
LogStatement statementOn(TConnection *connection, const QString &sqlText)
{
    try {
        if (connection)
            return LogStatement(sqlText, getDBPlatformOfConnection(*connection));
    } catch (const TGException &) {
    }
    // Empty text has no tokens, so the verb is empty whatever platform is passed here.
    return LogStatement(QString(), dbpSQLite);
}

// Same rule as statementOn: without a connection, or when its platform raises a TGException, the
// table name is empty and the caller carries on.
QString tableOf(TConnection *connection, const QString &sqlText)
{
    try {
        if (connection)
            return DBLog_statementTableName(sqlText, getDBPlatformOfConnection(*connection));
    } catch (const TGException &) {
    }
    return QString();
}

} // namespace

// For "DELETE FROM dbo.Osoba WHERE Id=1" token 1 is FROM, so the name is read at token 2; for
// "DELETE Osoba" it is read at token 1. If no name stands there the result is empty.
QString DBLog_statementTableName(const QString &sqlText, TDBPlatformCode platform)
{
    const LogStatement statement(sqlText, platform);
    const QString verb = statement.verb();
    // INSERT [INTO] name, UPDATE name, DELETE [FROM] name.
    if (verb == u"INSERT")
        return statement.nameAt(statement.isWord(1, QLatin1StringView("INTO")) ? 2 : 1);
    if (verb == u"UPDATE")
        return statement.nameAt(1);
    if (verb == u"DELETE")
        return statement.nameAt(statement.isWord(1, QLatin1StringView("FROM")) ? 2 : 1);
    // SELECT and everything else, a statement without a leading word included, goes to the general
    // search for the first table.
    return getFirstTableNameFromSQL(sqlText, platform);
}

void DBLog_AddRecord(TConnection *connection, const QString &applicationID, const QString &userName,
                     const QString &tableName, const QString &eventType, const QString &sourceDescription,
                     const QString &comment)
{
    // Columns and values are matched by position, so a column added to one list needs its value at
    // the same place in the other. An empty user name is stored as "¤", and only the comment goes
    // through withoutPasswords.
    LogTable::append(connection, changeLogSequence(),
                     {SystemTableNames::SYS_DB_LOG,
                      {QStringLiteral("applicationID"), QStringLiteral("UserName"), QStringLiteral("GComputerName"),
                       QStringLiteral("GNetUser"), QStringLiteral("GTableName"), QStringLiteral("GEventType"),
                       QStringLiteral("GSrcDescription"), QStringLiteral("GComment")},
                      {applicationID, userName.isEmpty() ? QStringLiteral("¤") : userName, LogTable::computerName(),
                       LogTable::netUserName(), LogTable::textOrNull(tableName), eventType,
                       LogTable::textOrNull(sourceDescription),
                       LogTable::textOrNull(LogTable::withoutPasswords(comment))}});
}

void DBLog_SQLCommand(TConnection *connection, const QString &applicationID, const QString &userName,
                      const QString &sqlText, const QString &sourceDescription)
{
    // Without a usable platform the verb is empty, so even an INSERT is then logged as EXECUTE.
    QString type = statementOn(connection, sqlText).verb();
    if (type != u"INSERT" && type != u"UPDATE" && type != u"DELETE" && type != u"SELECT")
        type = QStringLiteral("EXECUTE");
    DBLog_AddRecord(connection, applicationID, userName, tableOf(connection, sqlText), type, sourceDescription,
                    sqlText);
}

void DBLog_SQLError(TConnection *connection, const QString &applicationID, const QString &userName,
                    const QString &sqlText, const QString &errorMessage, const QString &sourceDescription)
{
    // The type is ERROR whatever the statement was; its kind can be read only from the SQL after
    // the message.
    DBLog_AddRecord(connection, applicationID, userName, tableOf(connection, sqlText), QStringLiteral("ERROR"),
                    sourceDescription, errorMessage + QStringLiteral("\r\r") + sqlText);
}

void DBLog_DeleteOldRecords(TConnection *connection, const QString &applicationID, const QString &userName)
{
    DBLog_DeleteOldRecords(connection, applicationID, userName, QDate::currentDate());
}

void DBLog_DeleteOldRecords(TConnection *connection, const QString &applicationID, const QString &userName,
                            const QDate &today)
{
    // The 6 is the age limit in months, counted from the given day. The text is passed on with its
    // %1 still unfilled.
    purgeLogTable(connection, applicationID, userName, SystemTableNames::SYS_DB_LOG, 6, today,
                  QStringLiteral("Proběhlo čištění db log tabulky. Byly vymazány záznamy s datem starším než: %1"));
}
