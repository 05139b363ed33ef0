/*
 * Converts between day-count doubles, calendar fields and QDateTime. Decoding passes through
 * split, which rounds the whole value to milliseconds before it separates day and time, so a time
 * that rounds up to midnight also moves the date on. Encoding counts Julian days from day zero and
 * adds the time as a fraction. The sign needs care throughout, because below zero the fraction
 * still counts forward within its day.
 */
#include "TDateTime.h"

#include "TGException.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace {
constexpr qint64 kMSecsPerDay = 86400000;
// Julian day of 30 December 1899, the day zero.
constexpr qint64 kJulianDayOfZero = 2415019;
// Beyond this many days a value no longer counts in milliseconds in 64 bits.
constexpr long double kMaxDays = 1e11L;

bool dateOfDays(qint64 days, QDate &date)
{
    date = QDate::fromJulianDay(days + kJulianDayOfZero);
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}
} // namespace

namespace kvorix::datetime {

bool split(TDateTime value, Split &out)
{
    // At the limit the product is 8.64e18, which still fits below the 9.22e18 of a signed 64-bit
    // integer.
    if (!std::isfinite(value) || std::fabs(value) > kMaxDays)
        return false;
    const auto total = static_cast<qint64>(std::llround(static_cast<long double>(value) * kMSecsPerDay));
    out.days = total / kMSecsPerDay;
    // The time comes from the magnitude: -1.25 is -108000000 ms, which gives day -1 and 21600000
    // ms, or 06:00.
    out.msOfDay = (total < 0 ? -total : total) % kMSecsPerDay;
    // Kept apart because day 0 cannot carry a sign: -0.25 splits into day 0, 06:00 and negative.
    out.negative = total < 0;
    return true;
}

TDateTime join(qint64 days, qint64 msOfDay, bool negative)
{
    const double time = double(msOfDay) / double(kMSecsPerDay);
    // The time is added to the magnitude before negating: day -2 at 06:00 becomes -2.25, not
    // -1.75.
    if (days < 0 || negative)
        return -(double(days < 0 ? -days : days) + time);
    return double(days) + time;
}

} // namespace kvorix::datetime

bool IsLeapYear(int Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1)
        throw EConvertError(QString::fromUtf16(kDateEncodeError));
    const QDate date(Year, Month, Day);
    // QDate knows the month lengths, so 29 February 1900 is refused here.
    if (!date.isValid())
        throw EConvertError(QString::fromUtf16(kDateEncodeError));
    return double(date.toJulianDay() - kJulianDayOfZero);
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        throw EConvertError(QString::fromUtf16(kTimeEncodeError));
    // The largest sum is 86399999, so the result stays below 1 and never reaches the next day.
    return double(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / double(kMSecsPerDay);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // The sign of time is ignored: date -1 with 0.25 or -0.25 gives -1.25 either way.
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

bool TryDecodeDate(TDateTime value, quint16 &Year, quint16 &Month, quint16 &Day)
{
    kvorix::datetime::Split s;
    QDate date;
    if (!kvorix::datetime::split(value, s) || !dateOfDays(s.days, date)) {
        Year = Month = Day = 0;
        return false;
    }
    Year = quint16(date.year());
    Month = quint16(date.month());
    Day = quint16(date.day());
    return true;
}

void DecodeDate(TDateTime value, quint16 &Year, quint16 &Month, quint16 &Day)
{
    TryDecodeDate(value, Year, Month, Day);
}

void DecodeTime(TDateTime value, quint16 &Hour, quint16 &Min, quint16 &Sec, quint16 &MSec)
{
    // The year range is not checked, so a time can be decoded even where TryDecodeDate fails.
    kvorix::datetime::Split s;
    if (!kvorix::datetime::split(value, s)) {
        Hour = Min = Sec = MSec = 0;
        return;
    }
    qint64 ms = s.msOfDay;
    MSec = quint16(ms % 1000);
    ms /= 1000;
    Sec = quint16(ms % 60);
    ms /= 60;
    Min = quint16(ms % 60);
    Hour = quint16(ms / 60);
}

QDateTime wallClockDateTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime toWallClock(const QDateTime &dateTime)
{
    // Already one (as every value read or made here is): taken as it is.
    if (dateTime.timeSpec() == Qt::UTC && dateTime.isValid())
        return dateTime;
    // A local time in a skipped hour is an invalid QDateTime that still holds its date and time.
    if (!dateTime.date().isValid())
        return {};
    return wallClockDateTime(dateTime.date(), dateTime.time().isValid() ? dateTime.time() : QTime(0, 0));
}

QDateTime dateTimeToQDateTime(TDateTime value)
{
    kvorix::datetime::Split s;
    QDate date;
    if (!kvorix::datetime::split(value, s) || !dateOfDays(s.days, date))
        return {};
    return wallClockDateTime(date, QTime::fromMSecsSinceStartOfDay(int(s.msOfDay)));
}

TDateTime qDateTimeToDateTime(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    if (!date.isValid())
        return 0;
    const QTime time = dateTime.time();
    const qint64 days = date.toJulianDay() - kJulianDayOfZero;
    // Passing false is enough: join takes the sign from a negative day, and day 0 is written as a
    // positive value.
    return kvorix::datetime::join(days, time.isValid() ? time.msecsSinceStartOfDay() : 0, false);
}

TDateTime Now()
{
    return qDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    // Truncation toward zero finds the day on both sides of day zero, where floor would turn -1.25
    // into -2.
    return std::trunc(Now());
}
