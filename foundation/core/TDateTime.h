#pragma once
// A date and time as the system keeps it: days since 30 December 1899, the
// fraction being the time of day. For a value below zero the whole part is
// still the day (truncated toward zero) and the fraction, read away from zero,
// the time of day: -1.25 is 29 December 1899 06:00.

#include <QDateTime>
#include <QtGlobal>

using TDateTime = double;

// A calendar date that cannot be encoded (years 1 to 9999 only).
inline constexpr const char16_t *kDateEncodeError = u"Neplatný argument pro kódování data";
inline constexpr const char16_t *kTimeEncodeError = u"Neplatný argument pro kódování času";

// The value of the date at midnight; raises EConvertError for a date that does not exist.
TDateTime EncodeDate(int Year, int Month, int Day);
// The fraction of the day; raises EConvertError unless 0-23, 0-59, 0-59, 0-999.
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// A date and a time of day joined; the time counts away from zero for dates before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The date of a value; all zero when the value lies outside the years 1 to 9999.
void DecodeDate(TDateTime value, quint16 &Year, quint16 &Month, quint16 &Day);
// The time of day of a value, rounded to the millisecond.
void DecodeTime(TDateTime value, quint16 &Hour, quint16 &Min, quint16 &Sec, quint16 &MSec);
// DecodeDate that tells whether the value lies in the years 1 to 9999.
bool TryDecodeDate(TDateTime value, quint16 &Year, quint16 &Month, quint16 &Day);

bool IsLeapYear(int Year);

// The current local date and time (the machine's wall clock), and today at midnight.
TDateTime Now();
TDateTime Date();

// Dates and times are wall-clock values without a time zone, and no conversion
// passes through a zone. The value of a QDateTime is its own date() and time(),
// whatever its time zone kind: a local QDateTime gives its local wall time, a UTC one
// its UTC wall time. The QDateTimes made here are in UTC, so that every
// wall-clock time is a valid QDateTime, also one that the machine's zone skips
// in its spring change (02:30 on such a night is a valid stored value). Compare
// them with each other or as TDateTime, not with local QDateTimes.
//
// Exact to the millisecond. A value outside the years 1 to 9999 gives an invalid
// QDateTime, and a QDateTime without a valid date gives 0.
QDateTime dateTimeToQDateTime(TDateTime value);
TDateTime qDateTimeToDateTime(const QDateTime &dateTime);
// The wall-clock value of a date and a time of day.
QDateTime wallClockDateTime(QDate date, QTime time);
// The date and time of a QDateTime as a wall-clock value (its time zone kind
// dropped, nothing converted); invalid when it has no valid date.
QDateTime toWallClock(const QDateTime &dateTime);

namespace kvorix::datetime {
// A value split into its day (truncated toward zero) and the milliseconds of its
// time of day, the whole rounded to the millisecond first. False for NaN and
// values too large to count in milliseconds.
struct Split {
    qint64 days = 0;
    qint64 msOfDay = 0;
    bool negative = false;
};
bool split(TDateTime value, Split &out);
// The reverse of split.
TDateTime join(qint64 days, qint64 msOfDay, bool negative);
} // namespace kvorix::datetime
