#pragma once
// A statement prepared once and run many times with new parameter values:
// one without rows (execute), or a look-up of a few rows (executeRows) or of
// the first row alone (executeRow). The statement is prepared again after its thread's
// connection was closed and opened anew.

#include "TConnection.h"
#include "TParameters.h"

#include <QSqlQuery>
#include <atomic>
#include <memory>

class TSQLiteStatement;

class TCommand {
public:
    explicit TCommand(TConnection *connection = nullptr);
    ~TCommand();
    TCommand(const TCommand &) = delete;
    TCommand &operator=(const TCommand &) = delete;

    void setConnection(TConnection *c);
    TConnection *connection() const { return m_connection; }
    void setCommandText(const QString &sql);
    QString commandText() const { return m_sql; }
    TParameters &parameters() { return m_params; }
    // Whether ":name" in the text makes parameters (on by default). Without,
    // the text runs as it stands, unprepared (DDL and procedure texts whose
    // ":name" are their own variables).
    void setParamCheck(bool on) { m_paramCheck = on; m_prepared.reset(); }

    void prepare();
    // Runs the statement with the current parameter values; the number of rows touched.
    int execute();
    // The same for a caller that does not need the number: on a server
    // database, asking for it is a round trip of its own after every run.
    void executeUncounted();
    // Runs a statement that returns rows and answers the values of its first
    // row as the driver gives them (empty when there is none); the rest of
    // the rows are not read and the statement lets go of them at once.
    QVariantList executeRow();
    // The same with every row it returns (for look-ups of a few rows).
    QList<QVariantList> executeRows();

    // Called by TConnection before the Qt connection of an opening closes.
    void releaseStatements(quint64 opening);

private:
    friend class TConnection;
    // Prepares the statement when it is not (or no longer) prepared.
    void ensurePrepared();
    // The current parameter values as the database takes them, bound by bind(i, value).
    template <class Bind>
    void bindParameters(Bind &&bind);
    // Binds the parameters and runs the prepared statement.
    void run();
    // Runs a look-up and reads at most maxRows rows.
    QList<QVariantList> look(qsizetype maxRows);
    // The connection is going: the command is left without one.
    void dropConnection();

    TConnection *m_connection = nullptr;
    QString m_sql;
    TParameters m_params;
    bool m_paramCheck = true;
    QStringList m_order;
    std::vector<int> m_index;
    std::shared_ptr<QSqlQuery> m_prepared;
    // On SQLite, a statement without rows runs through SQLite's own interface.
    std::unique_ptr<TSQLiteStatement> m_sqliteRun;
    // The opening of the thread's connection the statement was prepared on, and
    // the count of its transactions then.
    std::atomic<quint64> m_opening{0};
    quint64 m_transactions = 0;
};
