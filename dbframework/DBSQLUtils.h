#pragma once
// Taking a SELECT statement apart into its clauses and putting it together again,
// so that windows, filters, row restrictions and the record count can replace the
// select list, add a condition or drop the ORDER BY clause of a statement that a
// user or a definition wrote. A statement travels as its lines of text.
//
// Keywords count only where the database would read them: outside parentheses,
// string literals, quoted names and comments.

#include "TGException.h"

#include <QString>
#include <QStringList>

// Unbalanced parentheses in a statement being taken apart.
KVORIX_EXCEPTION(ESQLClauseError, TGException)

// The clause texts of a statement, without their keywords; empty when absent.
struct TSQLSelectClauses {
    QString selectList;
    QString from;
    QString where;
    QString groupBy;
    QString having;
    QString unionPart; // everything after UNION up to the outer ORDER BY
    QString orderBy;
    QString withClause; // the common table expressions between WITH and the main query
    QString rowLimit;   // LIMIT, OFFSET, FETCH or ROWS at the end, with its keyword, as written

    bool operator==(const TSQLSelectClauses &) const = default;
};

// Splits the statement. Comments are dropped and blanks outside literals become
// single blanks, so the texts come out on one line each. Parentheses around the
// whole main query are taken off.
TSQLSelectClauses decomposeSQLSelectClause(const QStringList &sql);
// Replaces the lines by one line per non-empty clause ("with ...", "select ...",
// "from ...", ..., the rows limit last).
void composeSQLSelectClause(QStringList &sql, const TSQLSelectClauses &clauses);

QString getSQLSelectClause(const QStringList &sql);
QString getSQLFromClause(const QStringList &sql);
QString getSQLWhereClause(const QStringList &sql);
QString getSQLOrderByClause(const QStringList &sql);
// The first table named after the statement's own FROM (not one of a subquery);
// empty when there is none.
QString getFirstTableNameFromSQL(const QString &sqlText);

void setSQLSelectClause(QStringList &sql, const QString &selectClause);
// An empty text removes the WHERE clause.
void setSQLWhereClause(QStringList &sql, const QString &whereClause);
// The WHERE clause becomes the old one and the condition joined by joinSQLConditions.
// The condition holds for every row of the statement: SELECTs joined by UNION,
// EXCEPT, INTERSECT or MINUS are filtered as one derived table ("select * from
// (...) x where ..."), so the condition names columns of the result there.
void addSQLWhereCondition(QStringList &sql, const QString &condition);
// A statement giving the number of rows of the given one in the column RecCount:
// a plain SELECT with COUNT(*) in place of its select list, any other (DISTINCT,
// GROUP BY, aggregates, set operators, a rows limit) counted as a derived table.
// With nameDerivedColumns the derived table's columns are named c1, c2, ... (for
// a database that wants them named once each, as Firebird does).
QStringList composeSQLRecordCountStatement(const QStringList &sql, bool nameDerivedColumns);
// Cuts the statement from its ORDER BY to the end; lines without one stay as they are.
void removeSQLOrderByClause(QStringList &sql);

// "( a ) and ( b )" of the non-empty conditions; empty when there are none.
QString joinSQLConditions(const QStringList &conditions);

// The alias under which the table stands in the statement's FROM clause, or the
// table name when it has none or is not there.
QString getTableAliasFromSQL(const QStringList &sql, const QString &tableName);
QString getTableAliasFromSQLText(const QString &sqlText, const QString &tableName);
