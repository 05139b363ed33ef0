#pragma once
// Firebird 3 computes MOD of whole numbers with the processor's division,
// which traps on the smallest BIGINT divided by -1 and ends the server process
// for every attachment. Users write SQL of their own (categories, lists,
// favourites, reports, scripts, the SQL terminal), so no statement may reach
// the server with a MOD whose divisor can be -1 there.
//
// Every statement Qt's Firebird driver sends goes through isc_dsql_prepare,
// which the program has of its own (as isc_start_transaction, see this
// folder's CMakeLists.txt): it sends the statement as the rewrite installed
// here makes it (dbframework's reading of SQL writes each MOD(a, b) as
// MOD(a, ABS(b)): the remainder keeps the dividend's sign, so no result
// changes, and ABS of the smallest BIGINT is an overflow the server
// reports). A statement the rewrite refuses, or one naming MOD where no
// rewrite is installed, is answered with the refusal and never sent.

#include <QString>

// Answers the statement as it may be sent; raises EDatabaseError where it
// may not be sent at all.
using TFirebirdStatementRewrite = QString (*)(const QString &statement);

void setFirebirdStatementRewrite(TFirebirdStatementRewrite rewrite);

// The text a statement is sent as; raises EDatabaseError (firebirdStatementRefusal's
// text) where it may not be sent.
QString firebirdStatementText(const QString &statement);

// What a statement whose MOD cannot be made safe is refused with.
QString firebirdStatementRefusal();
