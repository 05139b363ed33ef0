/*
 * Runs the text typed in the SQL terminal and logs each statement before and after it. On SQLite
 * the text is cut into statements that are prepared and run one after another under a guard,
 * inside one transaction when there are several; on other databases the whole text is a single
 * statement. A failure on SQLite travels from runStatement to run as a TPendingFailure, so that
 * the rollback comes before the error is logged. Callers get a result telling how many commands
 * ran and whether rows are shown, or an exception with the user's message.
 */
#include "TSQLTerminalRunner.h"

#include "DBLog.h"
#include "DBPlatform.h"
#include "SQLTokenizer.h"
#include "SQLiteTerminalGuard.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace {

// Stands in front of each failure message. Both run and logError rely on it being followed by a
// single carriage return.
const QString kFailed = QStringLiteral("Chyba při provedení SQL dotazu/příkazu!");

// Whether the text holds more than blanks and comments, as the connection's database reads it.
bool hasStatement(const QString &text, TConnection &connection)
{
    for (const TSQLToken &token : tokenizeSQL(text, getDBPlatformOfConnection(connection)))
        if (token.kind != TSQLTokenKind::Blank && token.kind != TSQLTokenKind::Comment)
            return true;
    return false;
}

} // namespace

TSQLTerminalRunner::TSQLTerminalRunner(TConnection &connection, QString applicationID, QString userName,
                                       QString sourceDescription)
    : m_connection(connection),
      m_applicationID(std::move(applicationID)),
      m_userName(std::move(userName)),
      m_sourceDescription(std::move(sourceDescription))
{
}

// Runs nothing. On SQLite all statements are prepared against the database as it is now, so a text
// that creates a table and then uses it does not pass here; run prepares them one by one instead.
QList<TSQLTerminalStatement> TSQLTerminalRunner::prepare(const QString &text)
{
    QList<TSQLTerminalStatement> statements;
    if (m_connection.isSQLite()) {
        TSQLiteTerminalGuard guard(m_connection.database());
        for (const TSQLiteTerminalGuard::TStatement &s : guard.split(text))
            statements.append({s.text, s.columns > 0});
    } else if (hasStatement(text, m_connection)) {
        // Other databases take one statement at a time and refuse a second one
        // when they prepare the text.
        QSqlQuery query(m_connection.database());
        if (!query.prepare(text))
            TConnection::raise(query.lastError(), text);
        // Either sign is enough: the query calls itself a select, or its record already has
        // columns.
        statements.append({text.trimmed(), query.isSelect() || query.record().count() > 0});
    }
    // Stops before the last statement, which may return rows. "SELECT 1; DELETE FROM a" is
    // refused, the reverse order is accepted.
    for (int i = 0; i + 1 < statements.size(); ++i)
        if (statements[i].returnsRows)
            throw ESQLTerminalError(QStringLiteral("Dotaz vracející záznamy může být jen posledním příkazem "
                                                   "textu. Žádný příkaz nebyl proveden."));
    return statements;
}

TSQLTerminalRunner::TResult TSQLTerminalRunner::run(const QString &text, TDataSet &query,
                                                   const std::function<bool()> &stopAsked)
{
    // The previous result is closed even when the new text turns out to be empty or wrong.
    query.close();
    if (!hasStatement(text, m_connection))
        throw ESQLTerminalError(QStringLiteral("Není zadán žádný SQL příkaz!"));
    // Without SQLite there is no guard, so stopAsked is not consulted on this path.
    if (!m_connection.isSQLite()) {
        QList<TSQLTerminalStatement> statements;
        try {
            statements = prepare(text);
        } catch (const TGException &e) {
            // Nothing ran: the text is logged as failed as a whole.
            logError(text.trimmed(), e.message());
            throw;
        }
        TResult result;
        for (const TSQLTerminalStatement &statement : statements)
            runStatement(statement, query, nullptr, result);
        return result;
    }

    // The text is only cut here. Each piece is prepared just before it runs, so "CREATE TABLE
    // t(a); INSERT INTO t VALUES(1)" finds its table.
    const QStringList texts = TSQLiteTerminalGuard::statementTexts(text);
    TSQLiteTerminalGuard guard(m_connection.database());
    if (stopAsked)
        guard.setStopAsked(stopAsked);
    // A single statement runs without a transaction of the terminal's own, which also lets through
    // commands such as VACUUM that SQLite refuses inside one.
    const bool together = texts.size() > 1;
    if (together)
        m_connection.beginTransaction();
    TResult result;
    for (int i = 0; i < texts.size(); ++i) {
        try {
            QList<TSQLTerminalStatement> prepared;
            try {
                for (const TSQLiteTerminalGuard::TStatement &s : guard.split(texts[i]))
                    prepared.append({s.text, s.columns > 0});
                // Found only when the loop reaches this piece, so earlier ones may already have
                // run; the rollback below undoes them.
                if (i + 1 < texts.size() && !prepared.isEmpty() && prepared.last().returnsRows)
                    throw ESQLTerminalError(QStringLiteral("Dotaz vracející záznamy může být jen posledním "
                                                           "příkazem textu."));
            } catch (const TGException &e) {
                // Never ran: logged once the text's work is rolled back.
                throw TPendingFailure{texts[i], e.message()};
            }
            for (const TSQLTerminalStatement &statement : prepared)
                runStatement(statement, query, &guard, result);
        } catch (const TPendingFailure &failure) {
            // Comes before logError, which is given the same connection: a record written inside
            // the transaction would be undone with it.
            if (together)
                m_connection.rollback();
            query.close();
            const QString text = failureText(failure.message, i, int(texts.size()));
            // logError puts kFailed and the carriage return in front itself, so they are cut off
            // here: the length of kFailed plus 1 for the return.
            logError(failure.statement, text.mid(kFailed.size() + 1));
            throw ESQLTerminalError(text);
        } catch (...) {
            // Other exceptions are not reworded or logged here, but the transaction must not stay
            // open after them.
            if (together)
                m_connection.rollback();
            throw;
        }
    }
    if (together)
        m_connection.commit();
    return result;
}

// Runs one prepared statement. With a guard a failure is thrown as TPendingFailure and left for
// run to log; without one there is no rollback to wait for, so it is logged and raised right here.
void TSQLTerminalRunner::runStatement(const TSQLTerminalStatement &statement, TDataSet &query,
                                      TSQLiteTerminalGuard *guard, TResult &result)
{
    logBefore(statement.text);
    try {
        if (statement.returnsRows) {
            // Set before setSQL, so that a colon in the typed text is not taken for a parameter.
            query.setParamCheck(false);
            query.setSQL(statement.text);
            query.open();
            result.rowsShown = true;
        } else {
            m_connection.executeDirect(statement.text);
            ++result.commands;
        }
        // Catches a refusal that did not show as an error of the statement itself. It is thrown
        // inside the try, so it goes through the same handling as a database error.
        if (guard)
            guard->checkRefused();
    } catch (const TGException &e) {
        if (!guard) {
            logError(statement.text, e.message());
            throw ESQLTerminalError(kFailed + QLatin1Char('\r') + e.message());
        }
        // What the guard refused fails at run time too (VACUUM INTO attaches
        // its file then): the refusal in the terminal's words, not SQLite's.
        QString message = e.message();
        // checkRefused clears what it raises. If the exception already came from the call above,
        // this one finds nothing and the message stays as it is.
        try {
            guard->checkRefused();
        } catch (const ESQLTerminalError &refused) {
            message = refused.message();
        }
        // A stop asked for by the user outranks the message, since SQLite then reports only an
        // interruption.
        throw TPendingFailure{statement.text, guard->stopped() ? QStringLiteral("SQL příkaz přerušen uživatelem!")
                                                               : message};
    }
    // Reached only after success, so a failed statement gets an error record in place of this one.
    logAfter(statement.text);
}

// The index counts from 0 and the message from 1: index 1 of 3 reads "Příkaz 2 z 3". A single
// statement gets the short form, as there are no others whose fate needs telling.
QString TSQLTerminalRunner::failureText(const QString &message, int index, int count)
{
    if (count < 2)
        return kFailed + QLatin1Char('\r') + message;
    return kFailed + QLatin1Char('\r')
           + QStringLiteral("Příkaz %1 z %2 textu selhal, žádný z příkazů textu nebyl proveden.").arg(index + 1).arg(count)
           + QLatin1Char('\r') + message;
}

// Written before the statement runs, with the table name taken from its text as the connection's
// platform reads it.
void TSQLTerminalRunner::logBefore(const QString &statement)
{
    DBLog_AddRecord(&m_connection, m_applicationID, m_userName,
                    DBLog_statementTableName(statement, getDBPlatformOfConnection(m_connection)), startEventType(),
                    m_sourceDescription, statement);
}

void TSQLTerminalRunner::logAfter(const QString &statement)
{
    DBLog_SQLCommand(&m_connection, m_applicationID, m_userName, statement, m_sourceDescription);
}

// Expects the bare message; one that already begins with kFailed would carry it twice.
void TSQLTerminalRunner::logError(const QString &statement, const QString &message)
{
    DBLog_SQLError(&m_connection, m_applicationID, m_userName, statement, kFailed + QLatin1Char('\r') + message,
                   m_sourceDescription);
}
