#pragma once
// The statement of a client-server list window. The list's query statement as
// the window found it is split into its clauses once; every change of the
// order, the filter or the quick search composes a new statement from those
// clauses and the conditions in force:
//
//   select <select list> from <from>
//   where (<own where>) and (<quick filter>) and (<row restriction>)
//         and (<filter>) and (<quick search>)        -- empty ones left out
//   group by ... having ... union ...
//   order by <current order>                       -- the statement's own only
//                                                     with a fixed order; texts
//                                                     in the Czech collation
//
// The row restriction is part of every statement the list ever opens,
// including the one it falls back to when a composed statement fails. A filter
// that holds an own SQL condition is evaluated only on rows inside the
// restriction (filterUnderRestriction), and the statement that holds it runs
// under the guard of own conditions and reads under the restriction table by
// table (on SQLite through copies of the rows inside it, TDataSet::
// setRestrictedTables), so that it meets no hidden row in whatever order the
// database works.

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "TUserSQLGuard.h"

#include <memory>

#include <QString>
#include <QStringList>
#include <functional>

class TListStatement {
public:
    // Takes the statement apart (only the first time it is given), read as the
    // platform's database reads it.
    void setInitialSQL(const QStringList &lines, TDBPlatformCode platform);
    bool isDecomposed() const { return m_decomposed; }
    const QStringList &initialSQL() const { return m_initial; }
    const TSQLSelectClauses &clauses() const { return m_clauses; }

    // A list with a fixed order keeps its statement's ORDER BY.
    bool fixedOrder = false;
    QString currentOrder;
    // Gives the order of the composed statement its texts' collation
    // (collateNameOrder); the order as it stands without it.
    std::function<QString(const QString &order)> collateOrder;
    QString quickFilterCondition;
    QString restrictionCondition;
    // The same restriction table by table (TBrowserServices::restrictedTables).
    std::shared_ptr<const TRestrictedTables> restrictedTables;
    QString filterCondition;
    // Whether the filter holds an own SQL condition.
    bool filterHoldsOwnCondition = false;
    QString quickSearchCondition;

    // The statement with every condition in force and the current order.
    QStringList compose() const;
    // The statement with only its own conditions, the quick filter and the row
    // restriction, and its own order as written: what the list opens when the
    // composed statement fails.
    QStringList restrictedInitial() const;
    // The guard the composed statement runs under: none unless the filter
    // holds an own SQL condition.
    std::shared_ptr<const TUserSQLGuard> guard() const;
    // The restriction table by table the composed statement reads under:
    // none unless it runs under a guard.
    std::shared_ptr<const TRestrictedTables> restrictedReading() const;
    // The conditions the list adds to its own WHERE, joined (the report
    // variable "FILTER").
    QString addedConditions() const;
    // The ORDER BY of the initial statement.
    QString initialOrder() const { return m_clauses.orderBy; }

private:
    QStringList build(const QStringList &conditions, const QString &order) const;
    // The filter as the restriction lets it run.
    QString restrictedFilter() const;
    // Whether the composed statement holds an own SQL condition.
    bool guarded() const;

    bool m_decomposed = false;
    TDBPlatformCode m_platform = dbpSQLite;
    QStringList m_initial;
    TSQLSelectClauses m_clauses;
};
