#pragma once
// The statements a report category runs. A category's statement is written by
// users and runs for every user of a public category, so it must be a single
// SELECT (a WITH before it allowed); the rows it gives are filtered by the
// chosen filter and the user's row restriction, also through UNION (the whole
// union is then filtered as one derived table).

#include <QString>
#include <QStringList>

class TConnection;
class TGConfigurationContainer;

// Raises TReportManagerException "Dotaz kategorie musí být jediný příkaz SELECT!"
// for anything else: another command, several statements, an unterminated
// literal or comment. An empty text passes (a category without a statement).
void checkCategoryStatement(const QString &sql);

struct TCategoryStatementChoice {
    QString orderList;       // the current ordering's order list (empty: the statement's own ORDER BY)
    QString groupingOrder;   // the current grouping's order list, put in front of the order
    QString filterCondition; // the current filter's condition
    QString restriction;     // the user's row restriction
};

// The statement that gives the rows to print, its ":" parameters replaced by
// the literals of the values.
QStringList composeCategoryStatement(TConnection &connection, const QString &sql,
                                     const TCategoryStatementChoice &choice,
                                     const TGConfigurationContainer &values);
// The statement that gives the columns without rows.
QStringList composeCategoryStructureStatement(TConnection &connection, const QString &sql,
                                              const TGConfigurationContainer &values);
