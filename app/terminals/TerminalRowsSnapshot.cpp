/*
 * Reads a terminal's rows into snapshots, works out from pairs of them what the form wrote, and
 * takes back only that. note nets the differences of each pair into m_added and m_removed; undo
 * and removeMade later compare these with a fresh snapshot. Rows are compared by value in all
 * their columns, so the columns must come in the same order in each snapshot. m_tables follows the
 * order of kLists, on which deleting and putting back rely.
 */
#include "TerminalRowsSnapshot.h"

#include "RowAsRead.h"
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

// An empty answer means that the database has no such table; take and removeRows use it as their
// test for existence.
QStringList columnsOf(const TLoggedSQL &sql, const char *table)
{
    QStringList columns;
    const QSqlRecord record = sql.connection().database().record(QLatin1String(table));
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    return columns;
}

// A count of 3 gives ":p0,:p1,:p2".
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
    // A code without a terminal leaves the row empty while m_code is set, so isEmpty() does not
    // tell whether the terminal exists.
    if (!terminal.isEmpty())
        snapshot.m_terminalRow = terminal.first();
    for (const char *name : kLists) {
        TTable table{QLatin1String(name), columnsOf(sql, name), {}};
        // A missing table is skipped, so positions in m_lists may differ from those in kLists, but
        // they agree between snapshots of the same database. note pairs the lists by position.
        if (table.columns.isEmpty())
            continue;
        // In the order of the key, so that equal lists compare equal.
        const QSqlIndex key = sql.connection().database().primaryIndex(table.name);
        for (int i = 0; i < key.count(); ++i)
            table.key << key.fieldName(i);
        table.rows = sql.rows(QStringLiteral("select ") + table.columns.join(u',') + QStringLiteral(" from ")
                                  + table.name + QStringLiteral(" where (Terminal = :k)")
                                  + (table.key.isEmpty() ? QString() : QStringLiteral(" order by ") + table.key.join(u',')),
                              {code});
        snapshot.m_lists.push_back(std::move(table));
    }
    return snapshot;
}

void TTerminalRowsSnapshot::removeRows(TLoggedSQL &sql, const QString &code)
{
    // A table this database does not have holds nothing of it.
    for (const char *table : kLists)
        if (!columnsOf(sql, table).isEmpty())
            sql.execute(QStringLiteral("delete from %1 where (Terminal = :k)").arg(QLatin1String(table)), {code});
    for (const char *table : kStates)
        if (!columnsOf(sql, table).isEmpty())
            sql.execute(QStringLiteral("delete from %1 where (KodTerminalu = :k)").arg(QLatin1String(table)), {code});
    // Last, after the rows that name this terminal.
    sql.execute(QStringLiteral("delete from Terminal where (Kod = :k)"), {code});
}

// --- the form's own writes ---

namespace {

// "<table>: <key column> = <value>, ..." without the terminal, for the user.
QString describeRow(const TTerminalRowsSnapshot::TTable &t, const QVariantList &values)
{
    QStringList parts;
    for (const QString &column : t.key.isEmpty() ? t.columns : t.key) {
        if (column.compare(QStringLiteral("Terminal"), Qt::CaseInsensitive) == 0)
            continue;
        // A column not found has index -1, for which value() gives an invalid variant, shown as
        // empty text.
        const QVariant value = values.value(t.columns.indexOf(column));
        parts << QStringLiteral("%1 = %2").arg(column, value.typeId() == QMetaType::QDateTime
                                                           ? value.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"))
                                                           : value.toString().trimmed());
    }
    return QStringLiteral("%1: %2").arg(t.name, parts.join(QStringLiteral(", ")));
}

} // namespace

// Keeps the net effect of all writes. If the form changes row A to B and later B to C, the first
// call notes A removed and B added; the second adds C and cancels B, leaving A removed and C
// added. A row added and then removed again leaves no trace.
void TTerminalOwnWrites::note(const TTerminalRowsSnapshot &before, const TTerminalRowsSnapshot &after)
{
    // Taken from the snapshot after the write, since the one before is empty when the terminal has
    // just been made.
    if (m_tables.empty()) {
        for (const TTerminalRowsSnapshot::TTable &t : after.m_lists)
            m_tables.push_back({t.name, t.columns, t.key, {}});
        m_terminalColumns = after.m_terminalColumns;
    }
    static const QList<QVariantList> none;
    for (size_t i = 0; i < after.m_lists.size(); ++i) {
        const QString &name = after.m_lists[i].name;
        // Before a terminal was made: no rows.
        const QList<QVariantList> &rowsBefore = i < before.m_lists.size() ? before.m_lists[i].rows : none;
        for (const QVariantList &values : after.m_lists[i].rows)
            if (!rowsBefore.contains(values)) {
                // Put back what it removed itself: neither added nor removed.
                if (!m_removed.removeOne(TRow{name, values}) && !m_added.contains(TRow{name, values}))
                    m_added.append(TRow{name, values});
            }
        for (const QVariantList &values : rowsBefore)
            if (!after.m_lists[i].rows.contains(values)) {
                if (!m_added.removeOne(TRow{name, values}) && !m_removed.contains(TRow{name, values}))
                    m_removed.append(TRow{name, values});
            }
    }
    // The terminal's row as it was before the form first changed it.
    if (after.m_terminalRow != before.m_terminalRow) {
        // Set at the first change only, while the written row follows each change: A to B to C
        // keeps A as found and C as written. For a terminal the form made, the found row stays
        // empty.
        if (m_terminalWritten.isEmpty())
            m_terminalFound = before.m_terminalRow;
        m_terminalWritten = after.m_terminalRow;
    }
}

const TTerminalRowsSnapshot::TTable &TTerminalOwnWrites::tableOf(const TRow &row) const
{
    for (const TTerminalRowsSnapshot::TTable &t : m_tables)
        if (t.name == row.table)
            return t;
    throw EDatabaseError(QStringLiteral("Tabulka \"%1\" nebyla načtena.").arg(row.table));
}

// Condition and values are built in step, with parameters named k0, k1 and so on. Callers pass an
// empty list and use it with the returned text in one statement.
QString TTerminalOwnWrites::keyCondition(const TLoggedSQL &sql, const TRow &row, QVariantList &values) const
{
    const TTerminalRowsSnapshot::TTable &t = tableOf(row);
    // A table without a primary key is compared in all its columns.
    const QStringList &key = t.key.isEmpty() ? t.columns : t.key;
    QStringList where;
    for (const QString &column : key) {
        const QVariant value = row.values.value(t.columns.indexOf(column));
        // A time read back as the database holds it: Firebird's
        // ten-thousandths within the millisecond read.
        where << keyColumnCondition(sql.connection(), column,
                                    value.typeId() == QMetaType::QDateTime ? TFieldType::DateTime : TFieldType::Unknown,
                                    value, values, QStringLiteral("k%1").arg(where.size()));
    }
    return where.join(QStringLiteral(" and "));
}

QString TTerminalOwnWrites::describe(const TRow &row) const
{
    return describeRow(tableOf(row), row.values);
}

QStringList TTerminalOwnWrites::undo(TLoggedSQL &sql, const QString &codeNow) const
{
    QStringList stays;
    sql.inTransaction([&] {
        // Starts the body from an empty list, so that running it again would not repeat lines.
        stays.clear();
        // Read once, before anything is undone. rowsNow therefore shows the state the form left or
        // others changed, while the count queries below also see the deletes and inserts made
        // here.
        const TTerminalRowsSnapshot now = TTerminalRowsSnapshot::take(sql, codeNow);
        const auto rowsNow = [&](const QString &table) -> const QList<QVariantList> & {
            for (const TTerminalRowsSnapshot::TTable &t : now.m_lists)
                if (t.name == table)
                    return t.rows;
            static const QList<QVariantList> none;
            return none;
        };
        // The lists that refer to others first: deleted before what they refer
        // to, put back after it.
        for (const TTerminalRowsSnapshot::TTable &t : m_tables)
            for (const TRow &row : m_added) {
                if (row.table != t.name)
                    continue;
                QVariantList values;
                const QString key = keyCondition(sql, row, values);
                // Three cases: the row is there unchanged and is deleted; its key is there with
                // other values, so it stays and is reported; or the key is gone and nothing is
                // left to undo.
                if (rowsNow(t.name).contains(row.values))
                    sql.execute(QStringLiteral("delete from %1 where %2").arg(t.name, key), values);
                else if (sql.value(QStringLiteral("select count(*) from %1 where %2").arg(t.name, key), values).toInt() > 0)
                    stays << describe(row);
            }
        // Runs after all deletes, because a changed row is noted as one removed and one added,
        // often under the same key. Deleting the new version frees the key; otherwise the count
        // below would find it and the old version would not return.
        for (auto t = m_tables.rbegin(); t != m_tables.rend(); ++t)
            for (const TRow &row : m_removed) {
                if (row.table != t->name)
                    continue;
                QVariantList values;
                const QString key = keyCondition(sql, row, values);
                if (sql.value(QStringLiteral("select count(*) from %1 where %2").arg(t->name, key), values).toInt() > 0) {
                    // The key is occupied. If the very row is back already there is nothing to
                    // report; otherwise the present one is kept and named.
                    if (!rowsNow(t->name).contains(row.values))
                        stays << describe(row);
                    continue;
                }
                // The values were read with the same column list, so each goes to the parameter of
                // its position.
                sql.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(t->name, t->columns.join(u','), parameters(t->columns.size())),
                            row.values);
            }
        // An empty written row means that the form did not change it, an empty found row that
        // there was none before the form's write; neither leaves anything to put back.
        if (!m_terminalWritten.isEmpty() && !m_terminalFound.isEmpty()) {
            // The whole row is compared, so a single column changed by someone else keeps all of
            // it as it is.
            if (now.m_terminalRow != m_terminalWritten) {
                stays << QStringLiteral("Údaje terminálu \"%1\"").arg(codeNow);
            } else {
                QStringList assignments;
                for (qsizetype i = 0; i < m_terminalColumns.size(); ++i)
                    assignments << QStringLiteral("%1 = :p%2").arg(m_terminalColumns[i]).arg(i);
                // The assignments include Kod, so a rename is undone too: from T1 to T2, the
                // update sets T1 where the code is T2. The code for :k is appended last, after the
                // values of all columns.
                sql.execute(QStringLiteral("update Terminal set ") + assignments.join(u',')
                                + QStringLiteral(" where (Kod = :k)"),
                            QVariantList(m_terminalFound) << codeNow);
            }
        }
    });
    return stays;
}

// A list row that is not in m_added counts as another user's, and a single one stops the whole
// removal. The tables of kStates are not looked at for this, so a status row alone does not block
// it.
QStringList TTerminalOwnWrites::removeMade(TLoggedSQL &sql, const QString &code) const
{
    QStringList others;
    sql.inTransaction([&] {
        const TTerminalRowsSnapshot now = TTerminalRowsSnapshot::take(sql, code);
        others.clear();
        for (const TTerminalRowsSnapshot::TTable &t : now.m_lists)
            for (const QVariantList &values : t.rows)
                if (!m_added.contains(TRow{t.name, values}))
                    others << describeRow(t, values);
        if (others.isEmpty())
            TTerminalRowsSnapshot::removeRows(sql, code);
    });
    return others;
}
