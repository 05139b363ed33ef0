/*
 * Moves and compares dates by splitting a value into year, month and day, changing those numbers
 * and encoding them again. The period ends are found by stepping into the next period, taking its
 * first day and going back one day. Encoding drops the time of day, so the routines that add days,
 * months or years put it back through withTimeOf.
 */
#include "GDatutil.h"

#include "GNumbers.h"
#include "TGException.h"

#include <algorithm>
#include <cmath>

namespace {

struct Ymd {
    int y = 0;
    int m = 0;
    int d = 0;
};

Ymd decode(TDateTime value)
{
    quint16 y, m, d;
    DecodeDate(value, y, m, d);
    return {y, m, d};
}

// The time of day of a value in milliseconds (0 when the value cannot be split).
qint64 msOfDay(TDateTime value)
{
    kvorix::datetime::Split s;
    return kvorix::datetime::split(value, s) ? s.msOfDay : 0;
}

// A date at midnight with the time of day of another value, counted away from zero.
TDateTime withTimeOf(TDateTime date, TDateTime timeSource)
{
    return ComposeDateTime(date, double(msOfDay(timeSource)) / 86400000.0);
}

} // namespace

// A month outside 1 to 12 gives 0 instead of reading past the table.
int DaysInMonthOf(int Year, int Month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12)
        return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : days[Month - 1];
}

TDateTime FirstDayOfMonth(TDateTime ADate)
{
    const Ymd a = decode(ADate);
    return EncodeDate(a.y, a.m, 1);
}

TDateTime LastDayOfMonth(TDateTime ADate)
{
    const Ymd a = decode(ADate);
    return EncodeDate(a.y, a.m, DaysInMonthOf(a.y, a.m));
}

TDateTime DateBeginOfQuarter(TDateTime ADate)
{
    const Ymd a = decode(ADate);
    // Integer division gives the quarter's index: August is (8 - 1) / 3 = 2, so the quarter starts
    // in month 2 * 3 + 1 = 7.
    return EncodeDate(a.y, (a.m - 1) / 3 * 3 + 1, 1);
}

TDateTime DateEndOfQuarter(TDateTime ADate)
{
    // A quarter has 90 to 92 days, so 93 days from its start land in the first days of the next
    // one, whatever ADate was.
    return DateBeginOfQuarter(DateBeginOfQuarter(ADate) + 93) - 1;
}

TDateTime DateBeginOfHalfYear(TDateTime ADate)
{
    const Ymd a = decode(ADate);
    return EncodeDate(a.y, a.m <= 6 ? 1 : 7, 1);
}

TDateTime DateEndOfHalfYear(TDateTime ADate)
{
    // Counted from the quarter's start, 186 days reach the next half-year from either quarter: 1
    // January leads to early July, 1 April to early October, and both then give 30 June.
    return DateBeginOfHalfYear(DateBeginOfQuarter(ADate) + 186) - 1;
}

TDateTime DateBeginOfYear(TDateTime ADate)
{
    return EncodeDate(decode(ADate).y, 1, 1);
}

TDateTime DateEndOfYear(TDateTime ADate)
{
    return EncodeDate(decode(ADate).y + 1, 1, 1) - 1;
}

quint16 ExtractDay(TDateTime ADate)
{
    return quint16(decode(ADate).d);
}

quint16 ExtractMonth(TDateTime ADate)
{
    return quint16(decode(ADate).m);
}

quint16 ExtractYear(TDateTime ADate)
{
    return quint16(decode(ADate).y);
}

TDateTime IncDate(TDateTime ADate, int Days, int Months, int Years)
{
    const Ymd a = decode(ADate);
    // The remainder keeps the sign of Months, so m stays within -10 to 23 and one correction by 12
    // is enough. March less 5 months is -2, which becomes October of the year before.
    int m = a.m + Months % 12;
    int y = a.y + Years + Months / 12;
    if (m <= 0) {
        m += 12;
        --y;
    } else if (m > 12) {
        m -= 12;
        ++y;
    }
    // The day is clipped before Days is added: 31 January plus one month and one day is 1 March,
    // by way of the end of February.
    const int d = std::min(a.d, DaysInMonthOf(y, m));
    return withTimeOf(EncodeDate(y, m, d) + Days, ADate);
}

TDateTime IncDay(TDateTime ADate, int Delta)
{
    kvorix::datetime::Split s;
    if (!kvorix::datetime::split(ADate, s))
        return ADate + Delta;
    // The whole day is moved apart from the time because the time counts away from zero: -1.25 is
    // 6:00, and adding 2 directly would give 0.75, which is 18:00.
    return withTimeOf(double(s.days + Delta), ADate);
}

TDateTime IncMonth(TDateTime ADate, int Delta)
{
    return IncDate(ADate, 0, Delta, 0);
}

TDateTime IncYear(TDateTime ADate, int Delta)
{
    return IncDate(ADate, 0, 0, Delta);
}

void DateDiff(TDateTime Date1, TDateTime Date2, quint16 &Days, quint16 &Months, quint16 &Years)
{
    const Ymd a = decode(std::min(Date1, Date2));
    const Ymd b = decode(std::max(Date1, Date2));
    int years = b.y - a.y;
    int months = 0;
    int days = 0;
    // Borrows a year as 12 months, so the month difference added below cannot go negative.
    if (b.m < a.m) {
        months = 12;
        --years;
    }
    months += b.m - a.m;
    if (b.d < a.d) {
        // A missing day count borrows the length of the earlier date's month: 31 January to 1
        // March is first 2 months, then 1 month and 31 + 1 - 31 = 1 day.
        days = DaysInMonthOf(a.y, a.m);
        if (months != 0) {
            --months;
        } else {
            // With no month left to borrow from, a year is opened: 20 May 2023 to 10 May 2024
            // gives 11 months and 21 days.
            --years;
            months = 11;
        }
    }
    days += b.d - a.d;
    Days = quint16(days);
    Months = quint16(months);
    Years = quint16(years);
}

bool IsValidDate(quint16 Year, quint16 Month, quint16 Day)
{
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1
        && Day <= DaysInMonthOf(Year, Month);
}

bool IsValidDateTime(TDateTime ADateTime)
{
    quint16 y, m, d;
    return TryDecodeDate(ADateTime, y, m, d) && IsValidDate(y, m, d);
}

int DaysInPeriod(TDateTime Date1, TDateTime Date2)
{
    if (!IsValidDateTime(Date1) || !IsValidDateTime(Date2))
        return 0;
    kvorix::datetime::Split s1, s2;
    kvorix::datetime::split(Date1, s1);
    kvorix::datetime::split(Date2, s2);
    // Whole days are compared, so the times do not matter and two values of one day give 1.
    return int(std::abs(s1.days - s2.days)) + 1;
}

TDateTime IncTime(TDateTime ADateTime, int Hours, int Minutes, int Seconds, int MSecs)
{
    // Counted in 64 bits: large minute or second counts must not wrap.
    const qint64 ms = qint64(Hours % 24) * 3600000 + qint64(Minutes) * 60000 + qint64(Seconds) * 1000 + MSecs;
    return ADateTime + Hours / 24 + double(ms) / 86400000.0;
}

TDateTime CutTime(TDateTime ADateTime)
{
    // Cutting toward zero keeps the day of a negative value: -1.25 becomes -1, where rounding down
    // would give -2.
    return std::trunc(ADateTime);
}

TDateTime CutSeconds(TDateTime ADateTime)
{
    kvorix::datetime::Split s;
    if (!kvorix::datetime::split(ADateTime, s))
        return ADateTime;
    // The sign travels separately, since the whole day of -0.5 is 0 and cannot carry it.
    return kvorix::datetime::join(s.days, s.msOfDay / 60000 * 60000, s.negative);
}

double TimeToFloat(TDateTime ADateTime)
{
    kvorix::datetime::Split s;
    if (!kvorix::datetime::split(ADateTime, s))
        return ADateTime * 24;
    const qint64 minutes = s.msOfDay / 60000;
    const double hours = double(std::abs(s.days) * 24) + double(minutes / 60) + double(minutes % 60) / 60.0;
    return s.negative ? -hours : hours;
}

TDateTime FloatToTime(double value)
{
    return value / 24;
}

QString FloatToTimeString(double value)
{
    const QString failed = QStringLiteral("??:??");
    if (!std::isfinite(value))
        return failed;
    // Rounding to whole seconds comes before the sign test, so a tiny negative value shows no "-".
    Extended a = FltRoundToIncrement(value, 0, 1.0L / 3600);
    QString sign;
    if (a < 0) {
        sign = QStringLiteral("-");
        a = -a;
    }
    const Extended whole = std::trunc(a);
    // The limit lies just under the largest qint64, which keeps the conversion below in range.
    if (whole >= 9.2e18L)
        return failed;
    // Seconds are rounded and then cut off: 1.51 hours is 30.6 minutes past the hour and shows
    // "1:30".
    const Extended minutes = std::trunc(FltRoundToIncrement((a - whole) * 60, 0, 1.0L / 60));
    return sign + QString::number(qint64(whole)) + u':'
        + QStringLiteral("%1").arg(qint64(minutes), 2, 10, QLatin1Char('0'));
}

bool inInterval(TDateTime intFrom, TDateTime intTo, TDateTime timeStamp)
{
    // Both ends belong to the interval; one given in reverse order holds nothing, as the ends are
    // not swapped here.
    return intFrom <= timeStamp && timeStamp <= intTo;
}

double IntervalOverlap(TDateTime From1, TDateTime To1, TDateTime From2, TDateTime To2)
{
    if (From1 > To1)
        std::swap(From1, To1);
    if (From2 > To2)
        std::swap(From2, To2);
    const double overlap = std::min(To1, To2) - std::max(From1, From2);
    return overlap > 0 ? overlap : 0;
}
