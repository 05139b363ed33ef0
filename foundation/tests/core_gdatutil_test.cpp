/*
 * Checks the calendar and time-of-day arithmetic on TDateTime, a floating-point count of days
 * whose fraction is the time. Most tests run a table of inputs and expected values, built with the
 * D() and T() helpers, and print the inputs when a row fails. Whole dates are compared exactly,
 * while results with a time part mostly allow for the last bits of a double. Much of the care goes
 * to month ends, the limits of the calendar and dates before day zero, 30 December 1899, where the
 * number is negative.
 */
#include "GDatutil.h"
#include "TGException.h"

#include <gtest/gtest.h>

namespace {
TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}
// Add the result to a date from day zero on, but subtract it from an earlier one: the fraction
// counts away from zero, so 29 December 1899 at 6:00 is -1 - 0.25 = -1.25.
TDateTime T(int h, int n, int s = 0, int ms = 0)
{
    return EncodeTime(h, n, s, ms);
}
} // namespace

TEST(GDatutil, DaysInMonthAndValidity)
{
    // A century year is a leap year only if 400 divides it, hence 28 days for 1900 and 29 for
    // 2000. A month outside the year gives 0 instead of raising.
    EXPECT_EQ(DaysInMonthOf(2024, 2), 29);
    EXPECT_EQ(DaysInMonthOf(2023, 2), 28);
    EXPECT_EQ(DaysInMonthOf(1900, 2), 28);
    EXPECT_EQ(DaysInMonthOf(2000, 2), 29);
    EXPECT_EQ(DaysInMonthOf(2023, 4), 30);
    EXPECT_EQ(DaysInMonthOf(2023, 13), 0);
    EXPECT_TRUE(IsValidDate(2024, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    EXPECT_FALSE(IsValidDate(0, 1, 1));
    EXPECT_FALSE(IsValidDate(10000, 1, 1));
    // The last day is valid up to its end, and the next midnight is not. Negative values are
    // ordinary dates as far back as year 1, which -700000 precedes.
    EXPECT_TRUE(IsValidDateTime(D(9999, 12, 31) + T(23, 59)));
    EXPECT_TRUE(IsValidDateTime(-1.5));
    EXPECT_FALSE(IsValidDateTime(D(9999, 12, 31) + 1));
    EXPECT_FALSE(IsValidDateTime(-700000));
    EXPECT_FALSE(IsValidDateTime(std::nan("")));
}

TEST(GDatutil, PeriodBoundaries)
{
    // The functions share one signature, so a table of pointers can drive them all; the name is
    // there for the failure message.
    struct Case { TDateTime (*f)(TDateTime); TDateTime date; TDateTime expected; const char *name; };
    // The time of day is here on purpose: the results must be whole dates, so each function given
    // this value has to drop it.
    const TDateTime nov15 = D(2023, 11, 15) + T(10, 30);
    const Case cases[] = {
        {FirstDayOfMonth, nov15, D(2023, 11, 1), "FirstDayOfMonth"},
        {LastDayOfMonth, D(2024, 2, 10), D(2024, 2, 29), "LastDayOfMonth"},
        {DateBeginOfQuarter, nov15, D(2023, 10, 1), "DateBeginOfQuarter"},
        {DateEndOfQuarter, nov15, D(2023, 12, 31), "DateEndOfQuarter"},
        {DateEndOfQuarter, D(2023, 2, 1), D(2023, 3, 31), "DateEndOfQuarter Q1"},
        {DateEndOfQuarter, D(2023, 5, 31), D(2023, 6, 30), "DateEndOfQuarter Q2"},
        {DateBeginOfHalfYear, D(2023, 6, 30), D(2023, 1, 1), "DateBeginOfHalfYear"},
        {DateBeginOfHalfYear, D(2023, 7, 1), D(2023, 7, 1), "DateBeginOfHalfYear H2"},
        {DateEndOfHalfYear, D(2023, 4, 1), D(2023, 6, 30), "DateEndOfHalfYear"},
        {DateEndOfHalfYear, D(2023, 9, 30), D(2023, 12, 31), "DateEndOfHalfYear H2"},
        {DateBeginOfYear, nov15, D(2023, 1, 1), "DateBeginOfYear"},
        {DateEndOfYear, nov15, D(2023, 12, 31), "DateEndOfYear"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.f(c.date), c.expected) << c.name;
    EXPECT_EQ(ExtractDay(nov15), 15);
    EXPECT_EQ(ExtractMonth(nov15), 11);
    EXPECT_EQ(ExtractYear(nov15), 2023);
}

TEST(GDatutil, EncodingBeyondTheCalendarRaises)
{
    // The last quarter of 9999 raises although 31 December 9999 can itself be encoded. The first
    // half of that year ends in June and still works.
    EXPECT_THROW(DateEndOfYear(D(9999, 5, 1)), EConvertError);
    EXPECT_THROW(DateEndOfQuarter(D(9999, 11, 1)), EConvertError);
    EXPECT_THROW(IncYear(D(9999, 1, 1), 1), EConvertError);
    EXPECT_THROW(IncMonth(D(1, 1, 31), -1), EConvertError);
    EXPECT_THROW(FirstDayOfMonth(-700000), EConvertError);
    EXPECT_EQ(DateEndOfHalfYear(D(9999, 2, 1)), D(9999, 6, 30));
}

TEST(GDatutil, IncDateClipsTheDayAndKeepsTheTime)
{
    struct Case { TDateTime date; int days, months, years; TDateTime expected; };
    // The last row shows why days cannot simply be added to the number. 29 December 1899 at 6:00
    // is -1.25, and adding 2 would give 0.75, which is 30 December at 18:00. The right answer is
    // 1.25, 31 December at 6:00.
    const Case cases[] = {
        {D(2008, 1, 31), 0, 1, 0, D(2008, 2, 29)},
        {D(2008, 2, 29), 0, 0, 1, D(2009, 2, 28)},
        {D(2023, 3, 31), 0, -1, 0, D(2023, 2, 28)},
        {D(2010, 3, 15), 0, -13, 0, D(2009, 2, 15)},
        {D(2010, 3, 15), 0, 10, 0, D(2011, 1, 15)},
        {D(2010, 12, 15), 0, 12, 0, D(2011, 12, 15)},
        {D(2010, 1, 15), 0, -1, 0, D(2009, 12, 15)},
        {D(2008, 1, 31), 1, 1, 0, D(2008, 3, 1)},   // days after the months
        {D(2008, 1, 31) + T(10, 30), 0, 1, 0, D(2008, 2, 29) + T(10, 30)},
        {D(1899, 12, 29) - T(6, 0), 2, 0, 0, D(1899, 12, 31) + T(6, 0)},  // crossing day zero
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(IncDate(c.date, c.days, c.months, c.years), c.expected)
            << c.date << " " << c.days << "/" << c.months << "/" << c.years;
    EXPECT_DOUBLE_EQ(IncDay(D(2024, 2, 28) + T(10, 30), 2), D(2024, 3, 1) + T(10, 30));
    EXPECT_DOUBLE_EQ(IncMonth(D(2024, 1, 31), 1), D(2024, 2, 29));
    EXPECT_DOUBLE_EQ(IncYear(D(2024, 2, 29), -4), D(2020, 2, 29));
}

TEST(GDatutil, DateDiffInEitherOrder)
{
    // In the third row 10 - 20 borrows the 31 days of May and gives 21 days. The months then are 3
    // - 5 - 1 = -3, which borrows a year and gives 9 months and 0 years. The last row shows that
    // the time of day does not count.
    struct Case { TDateTime a, b; quint16 days, months, years; };
    const Case cases[] = {
        {D(2010, 1, 31), D(2010, 3, 1), 1, 1, 0},
        {D(2010, 1, 15), D(2012, 1, 15), 0, 0, 2},
        {D(2010, 5, 20), D(2011, 3, 10), 21, 9, 0},  // days borrowed from the earlier month (31)
        {D(2010, 12, 31), D(2011, 1, 1), 1, 0, 0},
        {D(2010, 1, 1) + T(23, 0), D(2010, 1, 1) + T(1, 0), 0, 0, 0},
    };
    for (const auto &c : cases) {
        for (const bool swap : {false, true}) {
            // Starting from 99 makes an output that is never written fail, where a start of 0
            // could pass by chance.
            quint16 d = 99, m = 99, y = 99;
            DateDiff(swap ? c.b : c.a, swap ? c.a : c.b, d, m, y);
            EXPECT_EQ(d, c.days) << c.a << " " << c.b;
            EXPECT_EQ(m, c.months) << c.a << " " << c.b;
            EXPECT_EQ(y, c.years) << c.a << " " << c.b;
        }
    }
}

TEST(GDatutil, DaysInPeriod)
{
    // Both end days count, so a period within one day is 1 long, and the ends may come in either
    // order. An end beyond the calendar gives 0.
    EXPECT_EQ(DaysInPeriod(D(2024, 1, 1), D(2024, 1, 1) + T(12, 0)), 1);
    EXPECT_EQ(DaysInPeriod(D(2024, 1, 1), D(2024, 1, 10)), 10);
    EXPECT_EQ(DaysInPeriod(D(2024, 1, 10), D(2024, 1, 1)), 10);
    EXPECT_EQ(DaysInPeriod(D(2024, 1, 10), 1e9), 0);
}

TEST(GDatutil, TimeArithmetic)
{
    const TDateTime day = D(2024, 5, 1);
    EXPECT_DOUBLE_EQ(IncTime(day, 25, 30, 0, 0), day + 1 + T(1, 30));
    EXPECT_DOUBLE_EQ(IncTime(day + T(10, 0), 0, -90, 0, 0), day + T(8, 30));
    EXPECT_DOUBLE_EQ(IncTime(day, 0, 0, 0, 1), day + T(0, 0, 0, 1));
    // Large minute counts do not wrap around.
    EXPECT_DOUBLE_EQ(IncTime(day, 0, 60 * 24 * 30, 0, 0), day + 30);
    EXPECT_EQ(CutTime(day + T(23, 59)), day);
    // Cutting goes towards zero: -1.75 is 18:00 on day -1, so rounding down to -2 would land on
    // the day before.
    EXPECT_EQ(CutTime(-1.75), -1);
    EXPECT_DOUBLE_EQ(CutSeconds(day + T(12, 34, 56, 789)), day + T(12, 34));
    EXPECT_DOUBLE_EQ(CutSeconds(-1 - T(12, 34, 56)), -1 - T(12, 34));
    EXPECT_DOUBLE_EQ(FloatToTime(36), 1.5);
}

TEST(GDatutil, TimeToFloatDropsSeconds)
{
    EXPECT_DOUBLE_EQ(TimeToFloat(1.5), 36);
    const TDateTime v = D(2024, 5, 1) + T(12, 34, 56);
    // The seconds are dropped, not rounded: 12:34:56 counts as 12 + 34/60 hours.
    EXPECT_DOUBLE_EQ(TimeToFloat(v), std::trunc(v) * 24 + 12 + 34.0 / 60);
    EXPECT_DOUBLE_EQ(TimeToFloat(-(2 + T(6, 30))), -(48 + 6.5));
    EXPECT_DOUBLE_EQ(TimeToFloat(-T(6, 30)), -6.5);
}

TEST(GDatutil, FloatToTimeString)
{
    // Hours are rounded to whole minutes: 0.0166 h is 0.996 min and shows as 0:01, while 23.99 h
    // is 1439.4 min and stays 23:59. The sign is kept even when the hour is 0, and values that
    // cannot be shown as a time become question marks.
    struct Case { double hours; const char *text; };
    const Case cases[] = {
        {0.999999, "1:00"}, {2.0, "2:00"}, {-1.75, "-1:45"}, {8.2, "8:12"}, {23.99, "23:59"},
        {0.0166, "0:01"}, {1.5, "1:30"}, {-0.25, "-0:15"}, {0, "0:00"}, {125.5, "125:30"},
        {std::nan(""), "??:??"}, {HUGE_VAL, "??:??"}, {1e30, "??:??"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToTimeString(c.hours), QString::fromLatin1(c.text)) << c.hours;
}

TEST(GDatutil, Intervals)
{
    // Both ends belong to the interval, and one with its ends reversed contains nothing.
    // IntervalOverlap differs: it accepts the ends of either interval in either order, and
    // intervals that merely touch overlap by 0.
    EXPECT_TRUE(inInterval(1, 2, 1));
    EXPECT_TRUE(inInterval(1, 2, 2));
    EXPECT_FALSE(inInterval(1, 2, 2.0001));
    EXPECT_FALSE(inInterval(2, 1, 1.5));
    EXPECT_DOUBLE_EQ(IntervalOverlap(1, 3, 2, 5), 1);
    EXPECT_DOUBLE_EQ(IntervalOverlap(3, 1, 2, 5), 1);
    EXPECT_DOUBLE_EQ(IntervalOverlap(1, 3, 5, 2), 1);
    EXPECT_DOUBLE_EQ(IntervalOverlap(1, 2, 2, 3), 0);
    EXPECT_DOUBLE_EQ(IntervalOverlap(1, 2, 3, 4), 0);
    EXPECT_DOUBLE_EQ(IntervalOverlap(1, 10, 2, 3), 1);
}
