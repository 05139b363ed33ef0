#pragma once
// Rounding and comparing of floating-point numbers with one fixed tolerance.
// The computation runs in extended precision (long double, a 64-bit significand).

#include <QtGlobal>

using Extended = long double;

// The tolerance: a number within it of zero counts as zero.
inline constexpr Extended kFltTolerance = 1e-8L;

// Base multiplied Exponent times in 32-bit integers (overflow wraps).
qint32 IntPow(qint32 Base, quint16 Exponent);
qint32 PowerOfTen(quint16 N);

// P rounded to Decimals places, half away from zero; a negative Decimals rounds
// to tens, hundreds and so on.
Extended FltRound(Extended P, int Decimals);
Extended FltRoundedDiff(Extended P1, Extended P2, int Decimals);
bool FltEqual(Extended P1, Extended P2, int Decimals);
bool FltIsZero(Extended X);
bool FltIsPositive(Extended X);
bool FltIsNegative(Extended X);

// P rounded to a multiple of increment: direction -1 down, 0 nearest (ties to
// even), 1 up; values within the tolerance of a multiple count as it.
Extended FltRoundToIncrement(Extended P, int direction, Extended increment);
