#pragma once
// Own SQL conditions of filters: SQL a user writes into a filter, which runs
// inside the statements of lists, their counts and exports, and reports,
// beside the user's row restriction.
//
// Read as the database of the connection reads it (one lexicon, the
// SQLTokenizer's), an own condition must
//   - stay one condition inside the parentheses put around it: balanced
//     parentheses outside literals, no statement separator, no comment, no
//     positional parameter, no control character, nothing the lexer cannot
//     read;
//   - read nothing but the row it is tested on: no sub-query (the word
//     SELECT), nothing but a list of values in parentheses after IN (SQLite
//     reads a table or a table-valued function there), no column the user may
//     not read (also written as a string after a dot, which SQLite takes for
//     a name);
//   - neither change nor read the state of the database or the session, and
//     ask the server for bounded work only: it calls only the functions of
//     its database's list, and every value it makes stays within a bound
//     judged against the list's columns, no BLOB made on Firebird
//     (OwnConditionValues.h); no SIMILAR TO;
//   - stay small enough for the server: at most kOwnConditionMaxLength
//     characters and kOwnConditionMaxDepth levels of parentheses, and on
//     SQLite nested no deeper than its parser reads inside a statement
//     (SQLiteParseDepth.h).
// In a statement, a filter that holds an own condition is evaluated only on
// rows inside the restriction (filterUnderRestriction), so that neither its
// errors nor its answers depend on a row the user may not see, and the
// statement runs under a guard (ownConditionGuard): its failures say a fixed
// text, never the database's, and on SQLite it reads no other table.

#include "FilterConditions.h"
#include "OwnConditionColumns.h"
#include "TUserSQLGuard.h"

#include <QSet>
#include <QString>
#include <memory>

inline constexpr int kOwnConditionMaxLength = 4000;
inline constexpr int kOwnConditionMaxDepth = 32;

// Raises EFilterConditionError unless the SQL text, read as the platform's
// database reads it, keeps every rule above but the one on columns the user
// may not read; the columns are those of the list it filters. Answers the
// text as it must run (checkOwnConditionValues: on Firebird each MOD's
// divisor made safe), which is what a statement puts in.
[[nodiscard]] QString checkedOwnSQLCondition(const QString &sql, TDBPlatformCode platform,
                                             const TOwnConditionColumns &columns);
// Raises EFilterConditionError when the text is longer or nests parentheses
// deeper than an own condition may (also the whole condition of a filter that
// holds one).
void checkOwnSQLConditionSize(const QString &sql, TDBPlatformCode platform);
// Raises EFilterConditionError when the SQL text, read as the platform's
// database reads it, names one of the columns (upper case), alone or after a
// table's name or alias.
void checkOwnSQLConditionColumns(const QString &sql, TDBPlatformCode platform,
                                 const QSet<QString> &unreadableColumns);
// The same for the condition of a filter without an own SQL condition, kept
// as text since its lines were written (a favourite's): raises
// EFilterConditionError unreadableFilterFieldMessage for such a column.
void checkKeptFilterColumns(const QString &sql, TDBPlatformCode platform, const QSet<QString> &unreadableColumns);

// The names under which the SELECTs of a statement (those of its common table
// expressions and derived tables above all) pass values read from the columns
// (upper case) on to the query around them: "Plat AS Mzda", "Plat * 12 Rocni",
// the names of a common table expression's column list, and the text of an
// expression without a name (SQLite names such a column by it). In upper
// case; a name given so counts as such a column in turn.
QSet<QString> namesGivenToColumns(const QString &statement, TDBPlatformCode platform, const QSet<QString> &columns);

// What a row of a statement meets besides the row restriction: the
// statement's own WHERE and the ON conditions of the joins of its FROM (an
// outer join's as "not false", which also its rows without a partner meet).
// Empty when nothing.
QString statementRowCondition(TDBPlatformCode platform, const QString &where, const QString &from);

// The filter's condition as a statement joins it to the row restriction (the
// statement holds the restriction as a condition of its own as well): a
// filter that holds an own condition is evaluated only on the rows of the
// statement inside the restriction, whatever order the database tests
// conditions and joins tables in (a join is tested for pairs of rows that do
// not belong together too),
//   (CASE WHEN (restriction) AND (row condition) THEN CASE WHEN (filter) THEN 1 END END = 1)
// (IIF on Jet); any other filter, and any filter without a restriction, as it
// stands. Rows of the statement inside the restriction are those of
// (restriction) AND (filter).
QString filterUnderRestriction(TDBPlatformCode platform, const QString &filter, bool holdsOwnCondition,
                               const QString &restriction, const QString &rowCondition = {});

// What a failure of a statement that holds an own condition says.
QString ownConditionFailureMessage();
// The guard of a statement that holds an own condition; its own statement is
// the same statement without the filter.
std::shared_ptr<const TUserSQLGuard> ownConditionGuard(const QString &ownStatement);
