#include "TerminalRowsSnapshot.h"

#include "TField.h"

#include <QSqlIndex>
#include <QSqlRecord>

namespace {

// The lists of a terminal, each keyed by its column Terminal; the ones that
// refer to another list come before it, so that they are deleted first and
// inserted last.
constexpr const char *kLists[] = {"CasNastaveniOperace",   "PovoleneCasyPristupu",     "PovoleneCasyPristupuOsob",
                                  "PovolenaOperaceTerminalu", "PovoleniPristupuRozdeleni", "PovoleniPristupuOsoby",
                                  "OperacePruchoduProSkupinu", "SpinaniRele"};
// What the program itself keeps of a terminal (status, who works with it,
// unattended reads), keyed by KodTerminalu.
constexpr const char *kStates[] = {"StavTerminalu", "PraceSTerminalem", "CteniBezObsluhy"};

QStringList columnsOf(const TLoggedSQL &sql, const char *table)
{
    QStringList columns;
    const QSqlRecord record = sql.connection().database().record(QLatin1String(table));
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    return columns;
}

QString parameters(qsizetype count)
{
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names << QStringLiteral(":p%1").arg(i);
    return names.join(u',');
}

} // namespace

TTerminalRowsSnapshot TTerminalRowsSnapshot::take(const TLoggedSQL &sql, const QString &code)
{
    TTerminalRowsSnapshot snapshot;
    snapshot.m_code = code;
    // The column lists are the tables' own, read from the database.
    snapshot.m_terminalColumns = columnsOf(sql, "Terminal");
    const QList<QVariantList> terminal =
        sql.rows(QStringLiteral("select ") + snapshot.m_terminalColumns.join(u',')
                     + QStringLiteral(" from Terminal where (Kod = :k)"),
                 {code});
    if (!terminal.isEmpty())
        snapshot.m_terminalRow = terminal.first();
    for (const char *name : kLists) {
        TTable table{QLatin1String(name), columnsOf(sql, name), {}};
        if (table.columns.isEmpty())
            continue;
        // In the order of the key, so that equal lists compare equal.
        const QSqlIndex key = sql.connection().database().primaryIndex(table.name);
        QStringList order;
        for (int i = 0; i < key.count(); ++i)
            order << key.fieldName(i);
        table.rows = sql.rows(QStringLiteral("select ") + table.columns.join(u',') + QStringLiteral(" from ")
                                  + table.name + QStringLiteral(" where (Terminal = :k)")
                                  + (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order.join(u',')),
                              {code});
        snapshot.m_lists.push_back(std::move(table));
    }
    return snapshot;
}

bool TTerminalRowsSnapshot::sameRows(const TTerminalRowsSnapshot &other) const
{
    if (m_code != other.m_code || m_terminalRow != other.m_terminalRow || m_lists.size() != other.m_lists.size())
        return false;
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i].name != other.m_lists[i].name || m_lists[i].rows != other.m_lists[i].rows)
            return false;
    return true;
}

void TTerminalRowsSnapshot::checkLeft(const TLoggedSQL &sql, const TTerminalRowsSnapshot &left)
{
    if (!left.isEmpty() && !take(sql, left.code()).sameRows(left))
        throw EDatabaseError(rowNotLocatedMessage());
}

void TTerminalRowsSnapshot::restore(TLoggedSQL &sql, const QString &codeNow, const TTerminalRowsSnapshot &left) const
{
    if (isEmpty())
        return;
    sql.inTransaction([&] {
        checkLeft(sql, left);
        for (const TTable &table : m_lists)
            sql.execute(QStringLiteral("delete from ") + table.name + QStringLiteral(" where (Terminal = :k)"),
                        {codeNow});
        if (codeNow != m_code)
            for (const TTable &table : m_lists)
                sql.execute(QStringLiteral("delete from ") + table.name + QStringLiteral(" where (Terminal = :k)"),
                            {m_code});
        if (!m_terminalRow.isEmpty()) {
            QStringList assignments;
            for (qsizetype i = 0; i < m_terminalColumns.size(); ++i)
                assignments << QStringLiteral("%1 = :p%2").arg(m_terminalColumns[i]).arg(i);
            QVariantList values = m_terminalRow;
            values << codeNow;
            sql.execute(QStringLiteral("update Terminal set ") + assignments.join(u',')
                            + QStringLiteral(" where (Kod = :k)"),
                        values);
        }
        for (auto table = m_lists.rbegin(); table != m_lists.rend(); ++table)
            for (const QVariantList &row : table->rows)
                sql.execute(QStringLiteral("insert into ") + table->name + QStringLiteral(" (")
                                + table->columns.join(u',') + QStringLiteral(") values (")
                                + parameters(table->columns.size()) + u')',
                            row);
    });
}

void TTerminalRowsSnapshot::remove(TLoggedSQL &sql, const QString &code, const TTerminalRowsSnapshot &left)
{
    sql.inTransaction([&] {
        checkLeft(sql, left);
        // A table this database does not have holds nothing of it.
        for (const char *table : kLists)
            if (!columnsOf(sql, table).isEmpty())
                sql.execute(QStringLiteral("delete from %1 where (Terminal = :k)").arg(QLatin1String(table)), {code});
        for (const char *table : kStates)
            if (!columnsOf(sql, table).isEmpty())
                sql.execute(QStringLiteral("delete from %1 where (KodTerminalu = :k)").arg(QLatin1String(table)),
                            {code});
        sql.execute(QStringLiteral("delete from Terminal where (Kod = :k)"), {code});
    });
}
