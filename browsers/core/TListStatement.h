#pragma once
// The statement of a client-server list window. The list's query statement as
// the window found it is split into its clauses once; every change of the
// order, the filter or the quick search composes a new statement from those
// clauses and the conditions in force:
//
//   select <select list> from <from>
//   where (<own where>) and (<quick filter>) and (<filter>)
//         and (<quick search>)                     -- empty ones left out
//   group by ... having ... union ...
//   order by <current order>                       -- the statement's own only
//                                                     with a fixed order; texts
//                                                     in the Czech collation
//
// Every statement the list ever opens, including the one it falls back to
// when a composed statement fails, reads under the user's row restriction
// table by table (TDataSet::setRestrictedTables: on SQLite through copies of
// the rows inside it, on Firebird through each reference read through it), so
// that it meets no hidden row whatever it shows and in whatever order the
// database works. A statement that holds an own SQL condition runs under the
// guard of own conditions.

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
    // The user's row restriction table by table (TBrowserServices::restrictedTables).
    std::shared_ptr<const TRestrictedTables> restrictedTables;
    QString filterCondition;
    // Whether the filter holds an own SQL condition.
    bool filterHoldsOwnCondition = false;
    QString quickSearchCondition;

    // The statement with every condition in force and the current order.
    QStringList compose() const;
    // The statement with only its own conditions and the quick filter, and its
    // own order as written: what the list opens when the composed statement
    // fails.
    QStringList restrictedInitial() const;
    // The guard the composed statement runs under: none unless the filter
    // holds an own SQL condition.
    std::shared_ptr<const TUserSQLGuard> guard() const;
    // The restriction table by table every statement of the list reads under.
    std::shared_ptr<const TRestrictedTables> restrictedReading() const;
    // The conditions the list adds to its own WHERE, joined (the report
    // variable "FILTER").
    QString addedConditions() const;
    // The ORDER BY of the initial statement.
    QString initialOrder() const { return m_clauses.orderBy; }

private:
    QStringList build(const QStringList &conditions, const QString &order) const;
    // Whether the composed statement holds an own SQL condition.
    bool guarded() const;

    bool m_decomposed = false;
    TDBPlatformCode m_platform = dbpSQLite;
    QStringList m_initial;
    TSQLSelectClauses m_clauses;
};
