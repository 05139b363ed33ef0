#include "TDateTime.h"
#include "TGException.h"

#include <QTimeZone>
#include <cstdlib>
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
    const Hms a = hms(45292 + t);
    EXPECT_EQ(a.h, 23);
    EXPECT_EQ(a.n, 59);
    EXPECT_EQ(a.s, 59);
    EXPECT_EQ(a.ms, 999);
    // -1.25 is 29 December 1899 at 06:00.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
    const Ymd d = ymd(-1.25);
    EXPECT_EQ(d.d, 29);
    EXPECT_EQ(hms(-1.25).h, 6);
    // A hair below midnight rounds to the next day, date and time alike.
    const TDateTime almost = 45293 - 1e-10;
    EXPECT_EQ(ymd(almost).d, 2);
    EXPECT_EQ(hms(almost).h, 0);
}

class LocalTimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        m_saved = tz ? QByteArray(tz) : QByteArray();
        m_had = tz != nullptr;
        qputenv("TZ", "Europe/Prague");
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had = false;
};

TEST_F(LocalTimeZone, QDateTimeConversionsAreLocalAndMillisecondExact)
{
    struct Case { QDate date; QTime time; };
    const Case cases[] = {
        {QDate(2024, 3, 31), QTime(1, 59, 59, 999)},   // the night of the spring change
        {QDate(2024, 10, 27), QTime(12, 0, 0, 1)},
        {QDate(1899, 12, 30), QTime(0, 0, 0, 0)},
        {QDate(1899, 12, 29), QTime(6, 0, 0, 0)},
        {QDate(1850, 6, 1), QTime(23, 59, 59, 999)},
        {QDate(9999, 12, 31), QTime(23, 59, 59, 999)},
        {QDate(1, 1, 1), QTime(0, 0, 0, 1)},
    };
    for (const auto &c : cases) {
        const QDateTime qdt(c.date, c.time, Qt::LocalTime);
        const TDateTime value = qDateTimeToDateTime(qdt);
        const QDateTime back = dateTimeToQDateTime(value);
        EXPECT_EQ(back.date(), c.date) << c.date.toString().toStdString();
        EXPECT_EQ(back.time(), c.time) << c.date.toString().toStdString();
        EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
    }
    EXPECT_EQ(qDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime)), -1.25);
    // A UTC moment converts to the local wall-clock time.
    const QDateTime utc(QDate(2024, 7, 1), QTime(10, 0), QTimeZone::utc());
    EXPECT_EQ(dateTimeToQDateTime(qDateTimeToDateTime(utc)).time(), QTime(12, 0));
    EXPECT_FALSE(dateTimeToQDateTime(-700000).isValid());
    EXPECT_EQ(qDateTimeToDateTime(QDateTime()), 0);
}

TEST(TDateTime, NowAndDate)
{
    const TDateTime before = qDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1.0 / 24);
    EXPECT_EQ(Date(), std::trunc(Date()));
    EXPECT_LE(Date(), Now());
}
