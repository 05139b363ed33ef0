#pragma once
// The values an own SQL condition computes, read as the database of the
// connection reads the condition (the SQLTokenizer's tokens of its dialect)
// and checked against what the list's columns can hold (OwnConditionColumns):
//   - it calls only the functions of its database's list, with the forms of
//     their arguments, and converts (CAST) only to the types of that list,
//     never to a BLOB, a domain or a column's type (TYPE OF);
//   - each value it makes longer than its arguments (a chain of ||, REPLACE,
//     LPAD, a printf format, a CAST to a text, ...) may be at most
//     kOwnConditionMaxValueBytes long as UTF-8, judged from the longest text
//     each argument can be: a column its declared length, a literal its own,
//     a number or a date TOwnConditionColumns::kNumberText; a text without a
//     bound makes such a value refused;
//   - on Firebird a BLOB (a memo column, or a name the list does not know,
//     which may be one) is only read: compared, searched, measured, turned
//     into a number, or by CAST into a text of a declared length; nothing
//     makes another BLOB of it (the server keeps such values in the database
//     file).
// The server never sees a condition that breaks one of these: a REPLACE whose
// result passes 64 KB takes the whole Firebird server down. Nor does it see
// an integer operation that traps: Firebird checks its division, product,
// negation, ABS and CAST against the smallest BIGINT and -1 itself, its MOD
// is given a divisor that is never negative.

#include "OwnConditionColumns.h"
#include "SQLTokenizer.h"

#include <QString>
#include <vector>

enum TDBPlatformCode : quint8;

inline constexpr qint64 kOwnConditionMaxValueBytes = 32 * 1024;

// Raises EFilterConditionError (with the part of the condition at fault) when
// the condition, given by its tokens without blanks and comments, breaks one
// of the rules above or is no expression the reader knows. Answers the
// condition as it must run: on Firebird the divisor of each MOD is taken as
// its absolute value, which gives the same remainder, since the server's
// MOD of the smallest BIGINT by -1 ends the server process.
[[nodiscard]] QString checkOwnConditionValues(const QString &sql, const std::vector<TSQLToken> &tokens,
                                              TDBPlatformCode platform, const TOwnConditionColumns &columns);
