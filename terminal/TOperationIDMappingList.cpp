/*
 * Loads the operation mapping once, in the constructor, into one group per terminal, and then
 * answers lookups from memory. A lookup finds the terminal's group first and scans its pairs in
 * query order; a miss at either level hands the code back unchanged. The group that matched last
 * is kept in an atomic pointer as a shortcut for the next call.
 */
#include "TOperationIDMappingList.h"

#include "TDataSet.h"

QString TOperationIDTerminal::MapOperation(const QString &code) const
{
    for (const TOperationIDMapping &pair : m_pairs)
        if (pair.codeInTerminal == code)
            return pair.operation;
    return code;
}

TOperationIDMappingList::TOperationIDMappingList(TConnection &connection)
{
    TDataSet rows(&connection);
    rows.setReadOnly(true);
    rows.setSQLLines({QStringLiteral("select terminal, operace, kodOperaceVTerminalu, OteviratZamek"),
                      QStringLiteral("from PovolenaOperaceTerminalu"),
                      QStringLiteral("where (kodOperaceVTerminalu is not null)"),
                      QStringLiteral("order by terminal, kodOperaceVTerminalu")});
    rows.open();
    TOperationIDTerminal *group = nullptr;
    for (; !rows.eof(); rows.next()) {
        const QString code = rows.fieldByName(QStringLiteral("kodOperaceVTerminalu")).asString();
        if (code.isEmpty())
            continue;
        const QString terminal = rows.fieldByName(QStringLiteral("terminal")).asString();
        // Relies on the query's sort by terminal: a changed name starts a new group, so rows A, A,
        // B give two groups.
        if (!group || group->terminal() != terminal) {
            m_terminals.push_back(std::make_unique<TOperationIDTerminal>(terminal));
            group = m_terminals.back().get();
        }
        const TField &lock = rows.fieldByName(QStringLiteral("OteviratZamek"));
        group->add({rows.fieldByName(QStringLiteral("operace")).asString(), code, lock.isNull() ? 0 : lock.asInteger()});
    }
}

QString TOperationIDMappingList::MapOperation(const QString &terminal, const QString &code) const
{
    const TOperationIDTerminal *last = m_lastFound.load();
    if (last && last->terminal() == terminal)
        return last->MapOperation(code);
    for (const auto &group : m_terminals) {
        if (group->terminal() == terminal) {
            // The pointer stays valid because each group has its own allocation and none is added
            // after construction.
            m_lastFound.store(group.get());
            return group->MapOperation(code);
        }
    }
    return code;
}
