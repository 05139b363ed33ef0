#include "GNumbers.h"

#include <cmath>

qint32 IntPow(qint32 Base, quint16 Exponent)
{
    // Unsigned arithmetic, so that overflow wraps instead of being undefined.
    quint32 result = 1;
    const auto base = static_cast<quint32>(Base);
    for (quint16 i = 0; i < Exponent; ++i)
        result *= base;
    return static_cast<qint32>(result);
}

qint32 PowerOfTen(quint16 N)
{
    return IntPow(10, N);
}

Extended FltRound(Extended P, int Decimals)
{
    // 0 to 9 places take the exact integer power; others an extended power of ten.
    const Extended m = Decimals >= 0 && Decimals <= 9 ? Extended(PowerOfTen(quint16(Decimals)))
                                                      : std::pow(10.0L, Extended(Decimals));
    const Extended r = std::trunc(P >= 0 ? P * m + 0.5L : P * m - 0.5L);
    const Extended result = r / m;
    return FltIsZero(result) ? 0.0L : result;
}

Extended FltRoundedDiff(Extended P1, Extended P2, int Decimals)
{
    return FltRound(FltRound(P1, Decimals) - FltRound(P2, Decimals), Decimals);
}

bool FltEqual(Extended P1, Extended P2, int Decimals)
{
    return FltIsZero(FltRoundedDiff(P1, P2, Decimals));
}

bool FltIsZero(Extended X)
{
    return X > -kFltTolerance && X < kFltTolerance;
}

bool FltIsPositive(Extended X)
{
    return X > kFltTolerance;
}

bool FltIsNegative(Extended X)
{
    return X < -kFltTolerance;
}

Extended FltRoundToIncrement(Extended P, int direction, Extended increment)
{
    // The tiny addition makes an exact half of a small value round upward.
    Extended r = P >= -2.9e37L && P <= 1.7e38L ? P + 1e-15L : 0.0L;
    if (increment != 0 && direction >= -1 && direction <= 1) {
        const Extended q0 = r * (1.0L / increment);
        Extended q;
        if (direction == 0) {
            q = std::nearbyint(q0); // the default rounding mode: ties to even
        } else {
            q = std::trunc(r < 0 ? q0 - kFltTolerance : q0 + kFltTolerance);
            if (direction < 0 && FltIsNegative(r - q * increment))
                q -= 1;
            else if (direction > 0 && FltIsPositive(r - q * increment))
                q += 1;
        }
        r = q * increment;
    }
    return r >= -1e-14L && r <= 1e-14L ? 0.0L : r;
}
