#pragma once
// Taking a SELECT statement apart into its clauses and putting it together again,
// so that windows, filters, row restrictions and the record count can replace the
// select list, add a condition or drop the ORDER BY clause of a statement that a
// user or a definition wrote. A statement travels as its lines of text.
//
// Keywords count only where the database would read them: outside parentheses,
// string literals, quoted names and comments. Every routine that reads a
// statement takes the platform whose database will run it, and reads the text
// with that database's lexicon (SQLTokenizer.h): a condition checked as Firebird
// reads it is composed, counted and reworked as Firebird reads it too.

#include "TGException.h"

#include <QString>
#include <QStringList>
#include <functional>

enum TDBPlatformCode : quint8;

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
TSQLSelectClauses decomposeSQLSelectClause(const QStringList &sql, TDBPlatformCode platform);
// Replaces the lines by one line per non-empty clause ("with ...", "select ...",
// "from ...", ..., the rows limit last).
void composeSQLSelectClause(QStringList &sql, const TSQLSelectClauses &clauses);

QString getSQLSelectClause(const QStringList &sql, TDBPlatformCode platform);
QString getSQLFromClause(const QStringList &sql, TDBPlatformCode platform);
QString getSQLWhereClause(const QStringList &sql, TDBPlatformCode platform);
QString getSQLOrderByClause(const QStringList &sql, TDBPlatformCode platform);
// The first table named after the statement's own FROM (not one of a subquery);
// empty when there is none.
QString getFirstTableNameFromSQL(const QString &sqlText, TDBPlatformCode platform);

void setSQLSelectClause(QStringList &sql, const QString &selectClause, TDBPlatformCode platform);
// An empty text removes the WHERE clause.
void setSQLWhereClause(QStringList &sql, const QString &whereClause, TDBPlatformCode platform);
// The WHERE clause becomes the old one and the condition joined by joinSQLConditions.
// The condition holds for every row of the statement: SELECTs joined by UNION,
// EXCEPT, INTERSECT or MINUS are filtered as one derived table ("select * from
// (...) x where ..."), so the condition names columns of the result there.
void addSQLWhereCondition(QStringList &sql, const QString &condition, TDBPlatformCode platform);
// A statement giving the number of rows of the given one in the column RecCount:
// a plain SELECT with COUNT(*) in place of its select list, any other (DISTINCT,
// GROUP BY, aggregates, set operators, a rows limit) counted as a derived table.
// On Firebird, which wants them named once each, the derived table's columns
// are named c1, c2, ...
QStringList composeSQLRecordCountStatement(const QStringList &sql, TDBPlatformCode platform);
// Cuts the statement from its ORDER BY to the end; lines without one stay as they are.
void removeSQLOrderByClause(QStringList &sql, TDBPlatformCode platform);

// "( a ) and ( b )" of the non-empty conditions; empty when there are none.
QString joinSQLConditions(const QStringList &conditions);

// An ORDER BY list ("O.Prijmeni desc, Kod") with each item that orders by a
// column name alone, or by UPPER of one, replaced by what `collated` answers
// for it, given the name and the item's expression as written ("O.Prijmeni",
// "upper(Prijmeni)"); an empty answer keeps the item. The item's direction and
// NULLS stay after it. Other expressions and items that name a collation
// already stay as they are.
QString collateSQLOrderItems(const QString &orderList, TDBPlatformCode platform,
                             const std::function<QString(const QString &name, const QString &item)> &collated);
// The same with the collation clause (" COLLATE CZECH") put after the
// expression of each such item that isText answers for; the list as it is
// when the clause is empty.
QString collateSQLOrderItems(const QString &orderList, const QString &collation, TDBPlatformCode platform,
                             const std::function<bool(const QString &name)> &isText);

// The alias under which the table stands in the statement's FROM clause, or the
// table name when it has none or is not there.
QString getTableAliasFromSQL(const QStringList &sql, const QString &tableName, TDBPlatformCode platform);
QString getTableAliasFromSQLText(const QString &sqlText, const QString &tableName, TDBPlatformCode platform);
// The table the statement's own FROM clause names under the alias, the names
// read as its database reads them (quoted or not; case aside); empty when
// none does.
QString getTableNameOfSQLAlias(const QStringList &sql, const QString &alias, TDBPlatformCode platform);
// The tables the statement's own FROM clause names (their last name part, each
// once), not those of its sub-queries.
QStringList getTableNamesFromSQL(const QStringList &sql, TDBPlatformCode platform);
// A query the statement's own FROM clause reads as a table: a derived table
// ("(select ...) x") or a common table expression of its WITH clause that it
// names. Its name is the one the statement knows it by (the alias, else the
// expression's name; empty for a derived table without an alias), as written.
struct TSQLDerivedTable {
    QString name;
    QString query;
    // Names its columns itself ("x (a, b)"): they are not its select's names.
    bool namesItsColumns = false;
    bool operator==(const TSQLDerivedTable &) const = default;
};
QList<TSQLDerivedTable> getSQLDerivedTables(const QStringList &sql, TDBPlatformCode platform);
// The ON condition of a join in a FROM clause, and whether the join is an
// outer one (LEFT, RIGHT or FULL).
struct TSQLJoinCondition {
    QString condition;
    bool outer = false;
    bool operator==(const TSQLJoinCondition &) const = default;
};
// The ON conditions of the joins a FROM clause (without its keyword) makes,
// also inside parenthesised joins, in order; not those inside a derived
// table's query. Joins by USING or NATURAL have none.
QList<TSQLJoinCondition> getSQLJoinConditions(const QString &from, TDBPlatformCode platform);
// Every SELECT of the statement, each as the text from its SELECT to its end:
// the main query (with what UNION and the like join to it), the parts so
// joined, and each common table expression, derived table and sub-query.
QStringList getSQLSelectTexts(const QStringList &sql, TDBPlatformCode platform);
// The tables the FROM clauses of all those SELECTs name (their last name
// part, each once): all a statement reads, however deep.
QStringList getTableNamesOfAllSelects(const QStringList &sql, TDBPlatformCode platform);
