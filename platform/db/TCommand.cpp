#include "TCommand.h"

#include "FirebirdExactNumbers.h"
#include "TSQLiteStatement.h"

#include <QSqlError>
#include <QSqlRecord>

#include <limits>
#include <optional>

TCommand::TCommand(TConnection *connection)
{
    setConnection(connection);
}

TCommand::~TCommand()
{
    setConnection(nullptr);
}

void TCommand::setConnection(TConnection *c)
{
    if (c == m_connection)
        return;
    m_sqliteRun.reset();
    m_prepared.reset();
    if (m_connection)
        m_connection->detachCommand(this);
    m_connection = c;
    if (m_connection)
        m_connection->attachCommand(this);
}

void TCommand::dropConnection()
{
    setConnection(nullptr);
}

void TCommand::releaseStatements(quint64 opening)
{
    if (m_opening.load() != opening)
        return;
    m_sqliteRun.reset();
    m_prepared.reset();
    m_opening = 0;
}

void TCommand::setCommandText(const QString &sql)
{
    m_sql = sql;
    m_sqliteRun.reset();
    m_prepared.reset();
    if (m_paramCheck)
        m_params.parseSQL(sql);
}

void TCommand::prepare()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    m_sqliteRun.reset();
    m_prepared.reset();
    m_order.clear();
    m_index.clear();
    quint64 opening = 0;
    QSqlDatabase db = m_connection->database(&opening, &m_transactions);
    if (!m_paramCheck)
        return; // runs unprepared
    const QString text = TParameters::toPositional(m_sql, &m_order);
    auto q = std::make_shared<QSqlQuery>(db);
    // Firebird prepares in the transaction the statement then runs in: it
    // waits for locks as a write does (LockWait.h).
    std::optional<TLockWait> asAWrite;
    if (m_connection->isFirebird())
        asAWrite.emplace(*m_connection);
    if (!q->prepare(text))
        TConnection::raise(q->lastError(), m_sql);
    m_prepared = std::move(q);
    m_opening = opening;
}

int TCommand::execute()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    if (!m_paramCheck)
        return m_connection->executeDirect(m_sql);
    if (!m_connection->isSQLite())
        return m_connection->writing([this] {
            run();
            return m_prepared->numRowsAffected();
        });
    // Without QSqlQuery's work around every run (its bound values' bookkeeping,
    // its cached result), which costs more than the run of a small statement.
    ensurePrepared();
    if (!m_sqliteRun)
        m_sqliteRun = std::make_unique<TSQLiteStatement>(m_prepared);
    bindParameters([this](int i, QVariant value) { m_sqliteRun->bindValue(i, std::move(value)); });
    return m_connection->writing([this] {
        m_sqliteRun->exec();
        return m_sqliteRun->changes();
    });
}

void TCommand::executeUncounted()
{
    // Only a prepared statement on a server asks for the count in a round trip
    // of its own; SQLite counts the rows without a word to anyone.
    if (m_connection && m_paramCheck && !m_connection->isSQLite())
        m_connection->writing([this] { run(); });
    else
        execute();
}

QVariantList TCommand::executeRow()
{
    const QList<QVariantList> rows = look(1);
    return rows.isEmpty() ? QVariantList() : rows.first();
}

QList<QVariantList> TCommand::executeRows()
{
    return look(std::numeric_limits<qsizetype>::max());
}

QList<QVariantList> TCommand::look(qsizetype maxRows)
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    if (!m_paramCheck)
        throw EDatabaseError(QStringLiteral("A look-up needs its parameters checked"));
    run();
    QList<QVariantList> rows;
    const int columns = m_prepared->record().count();
    while (rows.size() < maxRows && m_prepared->next()) {
        QVariantList values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i)
            values << m_prepared->value(i);
        rows << values;
    }
    m_prepared->finish();
    return rows;
}

void TCommand::ensurePrepared()
{
    // Asking for the connection replaces a closed one (our statement let go of
    // with it): prepare again then. On Firebird a statement prepared in a
    // transaction cannot run after it.
    quint64 opening = 0, transactions = 0;
    m_connection->database(&opening, &transactions);
    if (!m_prepared || opening != m_opening.load() || (m_connection->isFirebird() && transactions != m_transactions))
        prepare();
}

template <class Bind>
void TCommand::bindParameters(Bind &&bind)
{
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
        bind(int(i), p < 0 ? QVariant() : m_connection->toDbValue(m_params[p].value));
    }
}

void TCommand::run()
{
    ensurePrepared();
    bindParameters([this](int i, const QVariant &value) { m_prepared->bindValue(i, value); });
    checkFirebirdParameters(*m_prepared);
    if (!m_prepared->exec()) {
        const QSqlError error = m_prepared->lastError();
        // A failed statement keeps the transaction it ran in on Firebird, and
        // with it that moment's view of the data: run again, it is prepared
        // anew, in a transaction of its own.
        if (m_connection->isFirebird())
            m_prepared.reset();
        TConnection::raise(error, m_sql);
    }
}
