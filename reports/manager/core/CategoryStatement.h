#pragma once
// The statements a report category runs. A category's statement is written by
// users and runs for every user of a public category, so it must be a single
// SELECT (a WITH before it allowed); the rows it gives are filtered by the
// chosen filter and the user's row restriction, also through UNION (the whole
// union is then filtered as one derived table).
//
// Every text is read as the database of the connection reads it, and the
// filter's condition is checked as it will run: with the values in place,
// read by that database's lexicon, it must stay one condition inside its
// parentheses (checkOwnSQLCondition), whoever stored it and whenever.

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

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
    QString restriction;     // the user's row restriction
    // Column names the filter condition may not use (upper case): given for a
    // kept condition that holds an own SQL condition.
    QSet<QString> unreadableColumns;
    // Gives the order its texts' collation (collateNameOrder); the order as it
    // stands without it.
    std::function<QString(const QString &order)> collateOrder;
};

// The statement that gives the rows to print, its ":" parameters (and those of
// the filter) replaced by the literals of the values. A filter condition that
// does not stay inside its parentheses raises EFilterConditionError.
QStringList composeCategoryStatement(const TDBConnectionInfo &dialect, const QString &sql,
                                     const TCategoryStatementChoice &choice,
                                     const TGConfigurationContainer &values);
// The statement that gives the columns without rows.
QStringList composeCategoryStructureStatement(const TDBConnectionInfo &dialect, const QString &sql,
                                              const TGConfigurationContainer &values);
