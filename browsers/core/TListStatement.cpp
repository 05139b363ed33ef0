#include "TListStatement.h"

void TListStatement::setInitialSQL(const QStringList &lines, TDBPlatformCode platform)
{
    if (m_decomposed)
        return;
    m_initial = lines;
    m_clauses = decomposeSQLSelectClause(lines, platform);
    m_decomposed = true;
}

QStringList TListStatement::build(const QStringList &conditions, const QString &order) const
{
    TSQLSelectClauses clauses = m_clauses;
    QStringList all{m_clauses.where};
    all += conditions;
    clauses.where = joinSQLConditions(all);
    clauses.orderBy = order;
    QStringList lines;
    composeSQLSelectClause(lines, clauses);
    return lines;
}

QStringList TListStatement::compose() const
{
    const QString order = fixedOrder ? m_clauses.orderBy : currentOrder;
    return build({quickFilterCondition, restrictionCondition, filterCondition, quickSearchCondition},
                 collateOrder ? collateOrder(order) : order);
}

QStringList TListStatement::restrictedInitial() const
{
    return build({quickFilterCondition, restrictionCondition}, m_clauses.orderBy);
}

QString TListStatement::addedConditions() const
{
    return joinSQLConditions({quickFilterCondition, restrictionCondition, filterCondition, quickSearchCondition});
}
