#pragma once
// The statements a report category runs. A category's statement is written by
// users and runs for every user of a public category, so it must be a single
// SELECT (a WITH before it allowed); the rows it gives are filtered by the
// chosen filter, also through UNION (the whole union is then filtered as one
// derived table).
//
// Every text is read as the database of the connection reads it, and a
// filter's condition that holds an own SQL condition is checked as it will
// run, with the values in place, whoever stored it and whenever
// (OwnSQLCondition.h); the statement then runs under the guard of own
// conditions. A kept filter without one reads no column the user may not read
// either.
//
// The user's row restriction is no condition of the statement: the data set
// that runs it reads each restricted table through its restriction
// (TDataSet::setRestrictedTables, RestrictedTableCopies.h), whatever the
// statement reads and shows.

#include "OwnConditionColumns.h"
#include "TUserSQLGuard.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDBConnectionInfo;
class TGConfigurationContainer;
enum TDBPlatformCode : quint8;

// Raises TReportManagerException "Dotaz kategorie musí být jediný příkaz SELECT!"
// for anything else: another command, several statements, an unterminated
// literal or comment. An empty text passes (a category without a statement).
void checkCategoryStatement(const QString &sql, TDBPlatformCode platform);

struct TCategoryStatementChoice {
    QString orderList;       // the current ordering's order list (empty: the statement's own ORDER BY)
    QString groupingOrder;   // the current grouping's order list, put in front of the order
    QString filterCondition; // the current filter's condition; its ":" parameters are replaced too
    // Column names the filter condition may not use (upper case): given for a
    // kept condition, which was written when they could be read.
    QSet<QString> unreadableColumns;
    // What the names of the filter's own SQL conditions stand for: the columns
    // of the category's statement (OwnConditionColumns.h).
    TOwnConditionColumns ownConditionColumns;
    // Whether the filter holds an own SQL condition.
    bool filterHoldsOwnCondition = false;
    // Gives the order its texts' collation (collateNameOrder); the order as it
    // stands without it.
    std::function<QString(const QString &order)> collateOrder;
};

// The statement that gives the rows to print, its ":" parameters (and those of
// the filter) replaced by the literals of the values. An own SQL condition
// that breaks a rule raises EFilterConditionError. The guard, when asked for,
// is the one the statement must run under (none for a filter without an own
// SQL condition).
QStringList composeCategoryStatement(const TDBConnectionInfo &dialect, const QString &sql,
                                     const TCategoryStatementChoice &choice,
                                     const TGConfigurationContainer &values,
                                     std::shared_ptr<const TUserSQLGuard> *guard = nullptr);
// The statement that gives the columns without rows.
QStringList composeCategoryStructureStatement(const TDBConnectionInfo &dialect, const QString &sql,
                                              const TGConfigurationContainer &values);
