/*
 * Splits a list's SQL statement once and composes each later statement from a copy of those
 * clauses, so conditions never pile up from one composition to the next. The public condition and
 * order members are read anew at every call.
 */
#include "TListStatement.h"

#include "OwnSQLCondition.h"

void TListStatement::setInitialSQL(const QStringList &lines, TDBPlatformCode platform)
{
    // Later calls change nothing, not even the platform.
    if (m_decomposed)
        return;
    m_initial = lines;
    m_clauses = decomposeSQLSelectClause(lines, platform);
    m_platform = platform;
    m_decomposed = true;
}

QStringList TListStatement::build(const QStringList &conditions, const QString &order) const
{
    TSQLSelectClauses clauses = m_clauses;
    QStringList lines;
    if (!m_clauses.unionPart.isEmpty()) {
        // Through UNION the conditions hold for every row, not for those of
        // the first SELECT alone: the union is filtered as one derived table.
        clauses.orderBy.clear();
        composeSQLSelectClause(lines, clauses);
        addSQLWhereCondition(lines, joinSQLConditions(conditions), m_platform);
        // Split again so that the order can be set on the outer statement, over all rows of the
        // union.
        clauses = decomposeSQLSelectClause(lines, m_platform);
    } else {
        QStringList all{m_clauses.where};
        all += conditions;
        clauses.where = joinSQLConditions(all);
    }
    clauses.orderBy = order;
    composeSQLSelectClause(lines, clauses);
    return lines;
}

QStringList TListStatement::compose() const
{
    // A fixed order passes through collateOrder as well.
    const QString order = fixedOrder ? m_clauses.orderBy : currentOrder;
    return build({quickFilterCondition, filterCondition, quickSearchCondition},
                 collateOrder ? collateOrder(order) : order);
}

std::shared_ptr<const TUserSQLGuard> TListStatement::guard() const
{
    if (!guarded())
        return nullptr;
    // Built without the filter, which holds the user's own SQL, and without an order.
    return ownConditionGuard(build({quickFilterCondition, quickSearchCondition}, QString())
                                 .join(u'\n'));
}

std::shared_ptr<const TRestrictedTables> TListStatement::restrictedReading() const
{
    return restrictedTables;
}

bool TListStatement::guarded() const
{
    // The flag alone is not enough: a blank filter adds no own SQL to the statement.
    return filterHoldsOwnCondition && !filterCondition.trimmed().isEmpty();
}

QStringList TListStatement::restrictedInitial() const
{
    // The order is used as written, without collateOrder.
    return build({quickFilterCondition}, m_clauses.orderBy);
}

QString TListStatement::addedConditions() const
{
    return joinSQLConditions({quickFilterCondition, filterCondition, quickSearchCondition});
}
