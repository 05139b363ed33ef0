#pragma once
// SQLite's parser works on a stack of a fixed depth: an expression nested too
// deeply (some thirty calls, or fewer inside the CASE and parentheses a
// statement puts around a user's condition) fails when its statement is
// prepared, with "parser stack overflow". Whether an expression is read is
// asked of SQLite itself, on a private database in memory, with the
// expression nested as deeply as the program's statements nest a condition
// and a margin more, so that a condition is refused in the program's words
// before a statement holds it.

#include <QString>

// Whether SQLite reads the expression at the depth the program's statements
// put a condition at. An expression SQLite cannot read for another reason
// (a name it does not know, a syntax error) counts as read: other checks
// judge it.
bool sqliteReadsNestedExpression(const QString &expression);
