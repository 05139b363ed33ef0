#include "TListStatement.h"

#include "OwnSQLCondition.h"

void TListStatement::setInitialSQL(const QStringList &lines, TDBPlatformCode platform)
{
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
    QStringList all{m_clauses.where};
    all += conditions;
    clauses.where = joinSQLConditions(all);
    clauses.orderBy = order;
    QStringList lines;
    composeSQLSelectClause(lines, clauses);
    return lines;
}

QString TListStatement::restrictedFilter() const
{
    return filterUnderRestriction(m_platform, filterCondition, filterHoldsOwnCondition, restrictionCondition,
                                  statementRowCondition(m_platform, m_clauses.where, m_clauses.from));
}

QStringList TListStatement::compose() const
{
    const QString order = fixedOrder ? m_clauses.orderBy : currentOrder;
    return build({quickFilterCondition, restrictionCondition, restrictedFilter(), quickSearchCondition},
                 collateOrder ? collateOrder(order) : order);
}

std::shared_ptr<const TUserSQLGuard> TListStatement::guard() const
{
    if (!filterHoldsOwnCondition || filterCondition.trimmed().isEmpty())
        return nullptr;
    return ownConditionGuard(build({quickFilterCondition, restrictionCondition, quickSearchCondition}, QString())
                                 .join(u'\n'));
}

QStringList TListStatement::restrictedInitial() const
{
    return build({quickFilterCondition, restrictionCondition}, m_clauses.orderBy);
}

QString TListStatement::addedConditions() const
{
    // A report's own statement joins other tables than the list's may: the
    // filter holds to the restriction alone there.
    const QString filter =
        filterUnderRestriction(m_platform, filterCondition, filterHoldsOwnCondition, restrictionCondition);
    return joinSQLConditions({quickFilterCondition, restrictionCondition, filter, quickSearchCondition});
}
