#pragma once
// Each MOD(a, b) of a Firebird statement written as MOD(a, ABS(b)), so that
// the server's division of whole numbers never meets the smallest BIGINT
// divided by -1, which ends the server process (FirebirdStatementSafety.h).
// The remainder keeps the dividend's sign whatever the divisor's, so every
// result stays as it was; ABS of the smallest BIGINT is an overflow the
// server reports. MOD is found as the database reads the text (not in
// literals, quoted names or comments). Every statement Qt's Firebird driver
// sends in a program that links this library goes through it.

#include <QString>

// Raises EDatabaseError (firebirdStatementRefusal) where a MOD's parentheses
// do not close.
QString withSafeRemainders(const QString &statement);
