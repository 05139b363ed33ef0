#pragma once
// The types of the columns a SQLite statement computes (SUM(x), COALESCE(x, 0),
// x + 0, a CASE): SQLite declares none for them, and each value has a type of
// its own (a sum whose rows hold whole numbers is an integer, the next group's
// a real), so a column's type can never be taken from its first row. It is
// read from the statement's text instead: from the declared types of the
// columns the expression computes on (a NUMERIC(12,2) column gives its two
// decimal places to SUM, MIN, COALESCE, + and -), from the functions (COUNT
// an integer, AVG a real) and from the literals. Where the text tells nothing
// about a number, a real is taken, which holds a whole number as well: a
// computed number is never cut to a whole one.
//
// Only the select list is read, as SQLite reads its text (quotes, comments);
// the columns it names are resolved by SQLite itself, through a statement
// prepared on the same connection over the same FROM clause, never run.

#include "TDbTypes.h"

#include <QVector>

struct sqlite3_stmt;
struct TColumnInfo;

// Gives the columns of the prepared statement that SQLite declares no type
// for the type their expression computes; the others stay as they are.
void typeComputedColumns(sqlite3_stmt *stmt, QVector<TColumnInfo> &cols);
