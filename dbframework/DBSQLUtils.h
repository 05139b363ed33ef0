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

    bool operator==(const TSQLSelectClauses &) const = default;
};

// Splits the statement. Comments are dropped and blanks outside literals become
// single blanks, so the texts come out on one line each.
TSQLSelectClauses decomposeSQLSelectClause(const QStringList &sql);
// Replaces the lines by one line per non-empty clause ("select ...", "from ...").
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
void addSQLWhereCondition(QStringList &sql, const QString &condition);
// Cuts the statement from its ORDER BY to the end; lines without one stay as they are.
void removeSQLOrderByClause(QStringList &sql);

// "( a ) and ( b )" of the non-empty conditions; empty when there are none.
QString joinSQLConditions(const QStringList &conditions);

// The alias under which the table stands in the statement's FROM clause, or the
// table name when it has none or is not there.
QString getTableAliasFromSQL(const QStringList &sql, const QString &tableName);
QString getTableAliasFromSQLText(const QString &sqlText, const QString &tableName);
