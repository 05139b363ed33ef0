#include "TCommand.h"

#include <QSqlError>

void TCommand::setCommandText(const QString &sql)
{
    m_sql = sql;
    m_prepared.reset();
    if (m_paramCheck)
        m_params.parseSQL(sql);
}

void TCommand::prepare()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    m_order.clear();
    const QString text = m_paramCheck ? TParameters::toPositional(m_sql, &m_order) : m_sql;
    auto q = std::make_unique<QSqlQuery>(m_connection->database());
    if (!q->prepare(text))
        TConnection::raise(q->lastError(), m_sql);
    m_prepared = std::move(q);
    m_index.clear();
}

int TCommand::execute()
{
    if (!m_prepared)
        prepare();
    // Positions of the parameters by name, resolved once per preparation.
    if (m_index.size() != size_t(m_order.size())) {
        m_index.clear();
        for (const QString &name : std::as_const(m_order)) {
            int found = -1;
            for (int i = 0; i < m_params.count() && found < 0; ++i)
                if (m_params[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    found = i;
            m_index.push_back(found);
        }
    }
    for (size_t i = 0; i < m_index.size(); ++i) {
        const int p = m_index[i];
        m_prepared->bindValue(int(i), p < 0 ? QVariant() : m_connection->toDbValue(m_params[p].value));
    }
    if (!m_prepared->exec())
        TConnection::raise(m_prepared->lastError(), m_sql);
    return m_prepared->numRowsAffected();
}
