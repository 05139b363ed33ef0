#pragma once
// Exact numbers of a Firebird column with decimal places (NUMERIC(18,4)).
// Qt's Firebird driver hands such a value over as the stored integer times an
// inexact power of ten (8999999999999999 * 0.0001), which for large values is
// a unit of the last place off (899 999 999 999,9999 read as 900 000 000 000).
// The program therefore has isc_dsql_fetch of its own, exported as its
// isc_start_transaction is (see FirebirdTransactions.cpp): it lets the client
// library fetch the row, and keeps the stored integers of the row's scaled
// columns for the thread that fetched it. A data set reading the row takes
// the value from them: the double nearest to the decimal, which is the
// decimal itself to its last place while the integer stays below 2^53 (for
// four places up to 900 719 925 474,0992).

#include <QtGlobal>

class QSqlQuery;

// The Firebird statement behind a query; 0 when it has none.
unsigned int firebirdStatementOf(const QSqlQuery &query);

// The value of the column (from 0) of the row the calling thread fetched last
// from the statement: the double nearest to the stored integer scaled by its
// decimal places. False when the column holds no scaled integer there (NULL,
// another type) or the statement fetched no row in this thread.
bool exactScaledValue(unsigned int statement, int column, double *value);

// Refuses a number bound to a parameter of the prepared Firebird statement
// that the parameter's column cannot hold (StoredNumber.h), and binds an exact
// number rounded to its places: Qt's driver would hand the server the integer
// of the parameter's width, wrapped. Raises EDatabaseError; nothing for a
// statement of another database.
void checkFirebirdParameters(QSqlQuery &query);
