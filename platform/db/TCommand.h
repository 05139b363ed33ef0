#pragma once
// A statement without rows, prepared once and run many times with new
// parameter values.

#include "TConnection.h"
#include "TParameters.h"

#include <QSqlQuery>
#include <memory>

class TCommand {
public:
    explicit TCommand(TConnection *connection = nullptr) : m_connection(connection) {}

    void setConnection(TConnection *c) { m_connection = c; m_prepared.reset(); }
    TConnection *connection() const { return m_connection; }
    void setCommandText(const QString &sql);
    QString commandText() const { return m_sql; }
    TParameters &parameters() { return m_params; }
    // Whether ":name" in the text makes parameters (on by default).
    void setParamCheck(bool on) { m_paramCheck = on; m_prepared.reset(); }

    void prepare();
    // Runs the statement with the current parameter values; the number of rows touched.
    int execute();

private:
    TConnection *m_connection;
    QString m_sql;
    TParameters m_params;
    bool m_paramCheck = true;
    QStringList m_order;
    std::vector<int> m_index;
    std::unique_ptr<QSqlQuery> m_prepared;
};
