#pragma once
// Running the SQL an administrator types into the SQL terminal. A text may
// hold several statements (SQLite): they run in order as one transaction,
// each prepared just before it runs, so that a statement may use a table an
// earlier one created; when one fails (or is refused) the transaction is
// rolled back and nothing of the text stays done. Whether a statement returns
// rows is decided by the prepared statement (its result columns), not by its
// first word: SELECT, WITH, PRAGMA, EXECUTE BLOCK and a leading comment all
// fall on the right side. A statement that returns rows may only come last:
// its rows go to the terminal's grid. A text of one statement runs as it
// stands (VACUUM and the like cannot run inside a transaction).
//
// On SQLite an authorizer refuses ATTACH, DETACH, load_extension and the
// writable_schema pragma while the terminal's statements are prepared and run.
// Every statement is written to the change log before it runs, and again
// after it ran (or as an error when it failed).

#include "TGException.h"

#include <QList>
#include <QString>
#include <functional>

class TConnection;
class TDataSet;
class TSQLiteTerminalGuard;

KVORIX_EXCEPTION(ESQLTerminalError, TGException)

struct TSQLTerminalStatement {
    QString text;
    bool returnsRows = false;
    bool operator==(const TSQLTerminalStatement &) const = default;
};

class TSQLTerminalRunner {
public:
    // The change log is written for this application and user, with the
    // window's caption as the source.
    TSQLTerminalRunner(TConnection &connection, QString applicationID, QString userName, QString sourceDescription);

    // The statements of the text, each prepared and classified; raises
    // ESQLTerminalError for a refused statement (and the database's error for
    // one that does not prepare). Empty statements are left out.
    QList<TSQLTerminalStatement> prepare(const QString &text);

    struct TResult {
        int commands = 0;          // statements run without rows
        bool rowsShown = false;    // the last statement's rows are in the query
    };
    // Runs the text: the commands in order, then the statement with rows (if
    // any) opened in the query (the query's parameter check is switched off,
    // so ":name" stays the database's). A failing statement is logged as an
    // error with "Chyba při provedení SQL dotazu/příkazu!" and raised as
    // ESQLTerminalError; in a text of several statements the message names
    // the one that failed and says that none of them stays done.
    //
    // On SQLite, stopAsked (when given) is asked about every twentieth of a
    // second while a statement runs; true stops it, the text's work is rolled
    // back and "SQL příkaz přerušen uživatelem!" raised and logged. Other
    // databases run each statement in one piece.
    TResult run(const QString &text, TDataSet &query, const std::function<bool()> &stopAsked = {});

    // The event type of the change-log row written before a statement runs.
    static QString startEventType() { return QStringLiteral("START"); }

private:
    // A statement's failure inside a text, raised again once the text's
    // transaction is rolled back (so that its log row stays).
    struct TPendingFailure {
        QString statement;
        QString message;
    };
    // Runs one prepared statement and logs it; on SQLite (with the guard) a
    // failure is left to the text's run as a TPendingFailure.
    void runStatement(const TSQLTerminalStatement &statement, TDataSet &query, TSQLiteTerminalGuard *guard,
                      TResult &result);
    static QString failureText(const QString &message, int index, int count);

    void logBefore(const QString &statement);
    void logAfter(const QString &statement);
    void logError(const QString &statement, const QString &message);

    TConnection &m_connection;
    QString m_applicationID;
    QString m_userName;
    QString m_sourceDescription;
};
