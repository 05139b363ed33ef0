/*
 * Checks the date value that counts days from 30 December 1899 and carries the time of day as a
 * fraction. Dates and times are encoded, decoded and converted to and from QDateTime, and the
 * limits of the calendar are tried from both sides. The helpers ymd and hms collect the decoder's
 * output arguments into one struct. The conversions run under several time zones, because the
 * value has to be the wall clock and not a moment in time.
 */
#include "TDateTime.h"
#include "TGException.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace {
struct Ymd { quint16 y, m, d; };
struct Hms { quint16 h, n, s, ms; };
Ymd ymd(TDateTime v)
{
    Ymd r{};
    DecodeDate(v, r.y, r.m, r.d);
    return r;
}
Hms hms(TDateTime v)
{
    Hms r{};
    DecodeTime(v, r.h, r.n, r.s, r.ms);
    return r;
}
} // namespace

TEST(TDateTime, EncodeDateCountsDaysFromTheEndOf1899)
{
    struct Case { int y, m, d; double value; };
    const Case cases[] = {
        {1899, 12, 30, 0},
        {1899, 12, 29, -1},
        {1900, 1, 1, 2},
        {1900, 3, 1, 61},       // 1900 is no leap year
        {2000, 2, 29, 36585},
        {2024, 1, 1, 45292},
        {1, 1, 1, -693593},
        {9999, 12, 31, 2958465},
    };
    for (const auto &c : cases) {
        // Compared without tolerance, since a double holds these whole days exactly.
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
        const Ymd back = ymd(c.value);
        EXPECT_EQ(back.y, c.y);
        EXPECT_EQ(back.m, c.m);
        EXPECT_EQ(back.d, c.d);
    }
}

TEST(TDateTime, EncodeRejectsDatesAndTimesThatDoNotExist)
{
    struct Case { int y, m, d; };
    const Case bad[] = {{0, 1, 1}, {10000, 1, 1}, {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {2024, 1, 0}};
    for (const auto &c : bad) {
        try {
            EncodeDate(c.y, c.m, c.d);
            // Reached only when nothing was raised; unlike an ASSERT it lets the remaining dates
            // run.
            ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Neplatný argument pro kódování data"));
        }
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(TDateTime, DecodeOutsideTheCalendarGivesZeros)
{
    // One day before 1 January of year 1, which is -693593, one day after 31 December 9999, which
    // is 2958465, then a huge number and NaN.
    for (const double v : {-693594.0, 2958466.0, 1e300, std::nan("")}) {
        const Ymd r = ymd(v);
        EXPECT_EQ(r.y + r.m + r.d, 0) << v;
        quint16 y, m, d;
        EXPECT_FALSE(TryDecodeDate(v, y, m, d));
    }
}

TEST(TDateTime, TimeOfDayIsMillisecondExactAndCountsAwayFromZero)
{
    const TDateTime t = EncodeTime(23, 59, 59, 999);
    // At 45292 neighbouring doubles lie about 7e-12 of a day apart, far below a millisecond at
    // about 1.2e-8, so the sum still decodes to 999 ms.
    const Hms a = hms(45292 + t);
    EXPECT_EQ(a.h, 23);
    EXPECT_EQ(a.n, 59);
    EXPECT_EQ(a.s, 59);
    EXPECT_EQ(a.ms, 999);
    // -1.25 is 29 December 1899 at 06:00.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
    // The fraction counts forward from midnight even in a negative value: day -1 with 0.25 is
    // -1.25. Plain addition would give -0.75, hence ComposeDateTime.
    const Ymd d = ymd(-1.25);
    EXPECT_EQ(d.d, 29);
    EXPECT_EQ(hms(-1.25).h, 6);
    // A hair below midnight rounds to the next day, date and time alike.
    const TDateTime almost = 45293 - 1e-10;
    // 1e-10 of a day is under 9 microseconds, less than half a millisecond, so the value counts as
    // 45293, which is 2 January 2024.
    EXPECT_EQ(ymd(almost).d, 2);
    EXPECT_EQ(hms(almost).h, 0);
}

// The wall clock is the value in every zone of the machine, also a time that the
// zone skips in its spring change and a UTC QDateTime.
TEST(TDateTime, QDateTimeConversionsKeepTheWallClockInEveryZone)
{
    struct Case { QDate date; QTime time; };
    const Case cases[] = {
        {QDate(2021, 3, 28), QTime(2, 30)},             // skipped in Prague
        {QDate(2021, 3, 14), QTime(2, 30, 0, 1)},       // skipped in New York
        {QDate(2021, 10, 3), QTime(2, 15)},             // skipped on Lord Howe (half an hour)
        {QDate(2024, 3, 31), QTime(1, 59, 59, 999)},
        {QDate(2024, 10, 27), QTime(2, 30, 0, 1)},      // twice in Prague
        {QDate(1899, 12, 30), QTime(0, 0, 0, 0)},
        {QDate(1899, 12, 29), QTime(6, 0, 0, 0)},
        {QDate(1850, 6, 1), QTime(23, 59, 59, 999)},
        {QDate(9999, 12, 31), QTime(23, 59, 59, 999)},
        {QDate(1, 1, 1), QTime(0, 0, 0, 1)},
    };
    for (const char *zone : kTestTimeZones) {
        ScopedTimeZone tz(zone);
        for (const auto &c : cases) {
            const std::string what = std::string(zone) + " " + c.date.toString(Qt::ISODate).toStdString() + " "
                                     + c.time.toString(Qt::ISODateWithMs).toStdString();
            for (Qt::TimeSpec zoneKind : {Qt::LocalTime, Qt::UTC}) {
                const TDateTime value = qDateTimeToDateTime(QDateTime(c.date, c.time, zoneKind));
                EXPECT_EQ(value, qDateTimeToDateTime(wallClockDateTime(c.date, c.time))) << what;
                const QDateTime back = dateTimeToQDateTime(value);
                EXPECT_TRUE(back.isValid()) << what;
                EXPECT_EQ(back.date(), c.date) << what;
                EXPECT_EQ(back.time(), c.time) << what;
            }
        }
        EXPECT_EQ(qDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime)), -1.25) << zone;
        // Values read back compare equal to the wall clock they were made from.
        EXPECT_EQ(dateTimeToQDateTime(EncodeDate(2021, 3, 28) + EncodeTime(2, 30, 0, 0)),
                  toWallClock(QDateTime(QDate(2021, 3, 28), QTime(2, 30), Qt::LocalTime))) << zone;
    }
    // Below -693593, the first day of year 1, so there is no date to give.
    EXPECT_FALSE(dateTimeToQDateTime(-700000).isValid());
    // An invalid QDateTime becomes 0, the same value as midnight of 30 December 1899, so the
    // number alone cannot tell the two apart.
    EXPECT_EQ(qDateTimeToDateTime(QDateTime()), 0);
    EXPECT_FALSE(toWallClock(QDateTime()).isValid());
}

TEST(TDateTime, NowAndDate)
{
    // Taken first, so that Now() is expected at or after it, and less than an hour later (1.0 / 24
    // of a day).
    const TDateTime before = qDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1.0 / 24);
    EXPECT_EQ(Date(), std::trunc(Date()));
    EXPECT_LE(Date(), Now());
}
