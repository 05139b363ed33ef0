/*
 * Checks integer powers and the tolerant rounding and comparison of floating-point numbers. The
 * comparisons treat differences below 1e-8 as nothing, and the rounding tests lean on similar
 * tolerances, so many rows sit just beside such a limit.
 */
#include "GNumbers.h"

#include <gtest/gtest.h>

TEST(GNumbers, IntPowInThirtyTwoBits)
{
    EXPECT_EQ(IntPow(7, 0), 1);
    EXPECT_EQ(IntPow(-2, 3), -8);
    EXPECT_EQ(IntPow(2, 31), INT32_MIN);  // wraps
    EXPECT_EQ(IntPow(2, 32), 0);
    // Nine is the highest power of ten that fits in 32 signed bits.
    for (quint16 n = 0; n <= 9; ++n)
        EXPECT_EQ(PowerOfTen(n), static_cast<qint32>(std::pow(10.0, n)));
}

TEST(GNumbers, FltRoundHalfAwayFromZero)
{
    // A negative number of decimals rounds to the left of the point: -2 means hundreds, so 1234.5
    // gives 1200.
    struct Case { Extended p; int decimals; Extended expected; };
    const Case cases[] = {
        {2.5L, 0, 3.0L},
        {-2.5L, 0, -3.0L},
        {2.4999L, 0, 2.0L},
        {1.005L, 2, 1.01L},
        {-1.234567L, 3, -1.235L},
        {0.000000001L, 9, 0.0L},   // results within the tolerance are zero
        {0.000000004L, 9, 0.0L},
        {0.00000005L, 8, 0.00000005L},
        {1234.5L, -2, 1200.0L},
        {123.456789012L, 11, 123.456789012L},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(double(FltRound(c.p, c.decimals)), double(c.expected), 1e-12)
            << double(c.p) << " " << c.decimals;
}

TEST(GNumbers, ToleranceAndEquality)
{
    // The limits are exclusive: exactly 1e-8 is neither zero nor positive.
    EXPECT_FALSE(FltIsZero(1e-8L));
    EXPECT_TRUE(FltIsZero(0.99e-8L));
    EXPECT_TRUE(FltIsZero(-0.99e-8L));
    EXPECT_FALSE(FltIsPositive(1e-8L));
    EXPECT_TRUE(FltIsPositive(1.01e-8L));
    EXPECT_TRUE(FltIsNegative(-1.01e-8L));
    EXPECT_FALSE(FltIsNegative(-1e-8L));
    EXPECT_TRUE(FltEqual(0.1 + 0.2, 0.3, 2));
    // The difference of 0.004 rounds to 0 at two decimals but survives at three.
    EXPECT_TRUE(FltEqual(1.004L, 1.0L, 2));
    EXPECT_FALSE(FltEqual(1.004L, 1.0L, 3));
    EXPECT_NEAR(double(FltRoundedDiff(1.006L, 1.0L, 2)), 0.01, 1e-15);
}

TEST(GNumbers, FltRoundToIncrement)
{
    // Direction -1 goes down, 0 to the nearest multiple and 1 up, along the number line and not
    // towards zero: -2.3 gives -3 downwards and -2 upwards. With an increment of 0.25, 1.26 is
    // 5.04 steps, which rounds to 5 and gives 1.25.
    struct Case { Extended p; int direction; Extended increment; Extended expected; };
    const Case cases[] = {
        {2.3L, -1, 1, 2}, {2.3L, 0, 1, 2}, {2.3L, 1, 1, 3},
        {-2.3L, -1, 1, -3}, {-2.3L, 0, 1, -2}, {-2.3L, 1, 1, -2},
        {2.5L, 0, 1, 3},
        {3.5L, 0, 1, 4},
        {7, -1, 0.5L, 7}, {7, 0, 0.5L, 7}, {7, 1, 0.5L, 7},
        {2.000000001L, 1, 1, 2},          // within the tolerance of a multiple
        {1.999999999L, -1, 1, 2},
        {1.26L, 0, 0.25L, 1.25L},
        {-3e37L, 0, 1, 0},                // outside the range: zero
        {2e38L, 1, 1, 0},
        {1e-16L, 0, 0, 0},                // tiny results are zero
    };
    for (const auto &c : cases)
        EXPECT_NEAR(double(FltRoundToIncrement(c.p, c.direction, c.increment)), double(c.expected), 1e-12)
            << double(c.p) << " dir " << c.direction << " inc " << double(c.increment);
    // No increment or an unknown direction: P itself, plus the tiny addition.
    EXPECT_EQ(FltRoundToIncrement(2.3L, 0, 0), 2.3L + 1e-15L);
    // The comparison is exact, so the added 1e-15 is itself part of what is checked.
    EXPECT_EQ(FltRoundToIncrement(2.3L, 2, 1), 2.3L + 1e-15L);
}
