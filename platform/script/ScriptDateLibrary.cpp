// The date routines of the DateUtils unit that ordinary scripts call: parts of
// a value, starts and ends of days, months and years, adding to a value, the
// spans between two values and comparisons, as the compiled language has them.
#include "ScriptLibraries.h"
#include "ScriptLibrarySupport.h"

#include "FormatRoutines.h"
#include "GDatutil.h"
#include "ScriptRuntime.h"
#include "TScriptCall.h"
#include "TScriptUnit.h"

#include <QDate>
#include <cmath>

namespace kvorix::script {

namespace {

using library::kDates;
using library::dateValue;
using library::pure;

using C = TScriptCall;

// 24 * 60 * 60 * 1000. It is a double for the divisions that give fractions of a day; where whole
// days are counted it is cast to qint64, which loses nothing because the value is a whole number.
constexpr double kMsPerDay = 86400000.0;

// The calendar and clock fields of one value, as partsOf fills them. The first table in
// registerDateLibrary picks a field through a pointer to member, so all seven must keep the one
// type quint16.
struct Parts {
    quint16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

// The parts of a value; a value outside the years 1 to 9999 raises the
// engine's conversion error, never a date of zeros.
Parts partsOf(TDateTime value)
{
    Parts p;
    // The date is tried first, so the time is decoded only for a value whose date is valid.
    // linearMs and fromLinearMs call this function for that check alone and drop the parts.
    if (!TryDecodeDate(value, p.year, p.month, p.day))
        raiseInvalidDateValue(value);
    DecodeTime(value, p.hour, p.minute, p.second, p.ms);
    return p;
}

// A value on a straight line of milliseconds (a value before 1899-12-30 counts
// its time of day forward from its day, as the calendar does) and back.
qint64 linearMs(TDateTime value)
{
    partsOf(value); // outside the years 1 to 9999: the conversion error
    kvorix::datetime::Split s;
    kvorix::datetime::split(value, s);
    // The day count may be negative while the time of day is still added forward. The value -1.25
    // is 06:00 on 1899-12-29: -1 * 86400000 + 21600000 = -64800000. On this scale a later moment
    // is a larger number on both sides of 1899-12-30, which the raw doubles do not give.
    return s.days * qint64(kMsPerDay) + s.msOfDay;
}

// The inverse of linearMs. Sums are made on the line and come back through here, so a result that
// has left the years 1 to 9999 raises the conversion error too, for instance one day added to
// 9999-12-31.
TDateTime fromLinearMs(qint64 ms)
{
    const qint64 perDay = qint64(kMsPerDay);
    // Division rounded down, since C++ rounds towards zero and would put a negative value on the
    // day after its own. For -64800000 it gives -((64800000 + 86399999) / 86400000) = -1, which
    // leaves 21600000 ms, 06:00, as the time of day. An exact midnight such as -86400000 also
    // gives -1, with 0 ms left.
    const qint64 days = ms >= 0 ? ms / perDay : -((-ms + perDay - 1) / perDay);
    // The remainder is from 0 to 86399999 here. The last argument tells join that the day lies
    // before 1899-12-30, where the fraction of a value counts away from zero.
    const TDateTime value = kvorix::datetime::join(days, ms - days * perDay, days < 0);
    partsOf(value);
    return value;
}

// Midnight of the value's day, found by taking the time of day off the line.
TDateTime datePart(TDateTime value)
{
    const qint64 ms = linearMs(value);
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again. For -64800000 that is (-64800000 + 86400000) % 86400000 = 21600000, and the
    // subtraction leaves -86400000, midnight of 1899-12-29.
    return fromLinearMs(ms - (ms % qint64(kMsPerDay) + qint64(kMsPerDay)) % qint64(kMsPerDay));
}

// The time of day as a fraction from 0 up to but not including 1, never negative: both 1.25 and
// -1.25 give 0.25. The double remainder serves the same purpose as in datePart.
TDateTime timePart(TDateTime value)
{
    const qint64 perDay = qint64(kMsPerDay);
    return double((linearMs(value) % perDay + perDay) % perDay) / kMsPerDay;
}

// Expects a midnight, as its callers pass it, and goes 86399999 ms further, to 23:59:59.999 of the
// same day. Given a value with a time of day it would end on the following day, so datePart or
// EncodeDate has to come first.
TDateTime lastMillisecond(TDateTime date)
{
    return fromLinearMs(linearMs(date) + qint64(kMsPerDay) - 1);
}

// Rounds the amount to a whole millisecond and adds it on the line, so the time of day survives a
// step across 1899-12-30. Two days added to -1.25 give -64800000 + 172800000 = 108000000, which is
// 1.25; adding 2 to the double would give 0.75, 18:00 instead of 06:00.
TDateTime addMs(TDateTime value, double ms)
{
    return fromLinearMs(linearMs(value) + qint64(std::llround(ms)));
}

// Whole units between two values, as the compiled language counts them.
qint64 between(TDateTime a, TDateTime b, double unitsPerDay)
{
    // The distance is taken without its sign, so the order of the two values does not matter.
    const double days = double(std::llabs(linearMs(a) - linearMs(b))) / kMsPerDay;
    // The small addend lifts a quotient that floating-point division left a hair under a whole
    // number, which trunc would otherwise cut to one less. Partial units are dropped: 2 hours 59
    // minutes is about 2.983 hours and counts as 2.
    return qint64(std::trunc(days * unitsPerDay + 1e-9));
}

// Reduces a difference to the -1, 0 or 1 that CompareDate and CompareTime return.
int sign(double v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

// Adds the routines to the unit. The lambdas run later, when a script calls them, and read their
// arguments by position from 0, so the order of parameters in a declaration and the indexes in its
// lambda must change together. An error raised in a helper leaves the lambda as an exception.
void registerDateLibrary(TScriptUnit &u)
{
    // One row for each routine that returns a single field of Parts, so the seven share one
    // lambda.
    struct Part {
        const char16_t *declaration, *description;
        quint16 Parts::*field;
    } parts[] = {
        {u"function YearOf(AValue: TDateTime): Word", u"The year of a date.", &Parts::year},
        {u"function MonthOf(AValue: TDateTime): Word", u"The month of a date, 1 to 12.", &Parts::month},
        {u"function DayOf(AValue: TDateTime): Word", u"The day of the month, 1 to 31.", &Parts::day},
        {u"function HourOf(AValue: TDateTime): Word", u"The hour, 0 to 23.", &Parts::hour},
        {u"function MinuteOf(AValue: TDateTime): Word", u"The minute, 0 to 59.", &Parts::minute},
        {u"function SecondOf(AValue: TDateTime): Word", u"The second, 0 to 59.", &Parts::second},
        {u"function MilliSecondOf(AValue: TDateTime): Word", u"The millisecond, 0 to 999.", &Parts::ms},
    };
    for (const Part &p : parts) {
        // Copied out of the row because the lambda outlives the table, which is a local array of
        // this function.
        const auto field = p.field;
        pure(u.addFunction(QString::fromUtf16(p.declaration),
                           [field](C &c) { return TScriptValue(qint64(partsOf(c.asDateTime(0)).*field)); }, kDates,
                           QString::fromUtf16(p.description)));
    }

    pure(u.addFunction(u"function DateOf(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) { return dateValue(datePart(c.asDateTime(0))); }, kDates,
                       u"The date without its time of day."_qs));
    pure(u.addFunction(u"function TimeOf(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) { return dateValue(timePart(c.asDateTime(0))); }, kDates,
                       u"The time of day without its date."_qs));
    pure(u.addFunction(u"function EncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word): TDateTime"_qs,
                       [](C &c) {
                           // The two halves are composed, not added: for a day before 1899-12-30 a
                           // plain sum lands elsewhere. Day -1 plus 0.25 would be -0.75, which
                           // reads as 18:00 on 1899-12-30 instead of 06:00 on 1899-12-29.
                           return dateValue(ComposeDateTime(EncodeDate(c.asInteger(0), c.asInteger(1), c.asInteger(2)),
                                                            EncodeTime(c.asInteger(3), c.asInteger(4), c.asInteger(5),
                                                                       c.asInteger(6))));
                       },
                       kDates, u"The value of a date and a time of day."_qs));
    // The one routine here that is not wrapped in pure: its results go into the caller's
    // variables.
    u.addFunction(u"procedure DecodeDateTime(AValue: TDateTime; out AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word)"_qs,
                  [](C &c) {
                      const Parts p = partsOf(c.asDateTime(0));
                      // The order must match the out parameters of the declaration.
                      const quint16 values[] = {p.year, p.month, p.day, p.hour, p.minute, p.second, p.ms};
                      // Argument 0 is the value to decode, so the outputs start at index 1.
                      for (int i = 0; i < 7; ++i)
                          c.setVar(i + 1, qint64(values[i]));
                      return TScriptValue();
                  },
                  kDates, u"The parts of a date and time."_qs);

    // ---- starts and ends ----
    pure(u.addFunction(u"function StartOfTheDay(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) { return dateValue(datePart(c.asDateTime(0))); }, kDates,
                       u"Midnight at the start of the day."_qs));
    // Goes back to midnight first, as lastMillisecond needs.
    pure(u.addFunction(u"function EndOfTheDay(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) { return dateValue(lastMillisecond(datePart(c.asDateTime(0)))); }, kDates,
                       u"The last millisecond of the day."_qs));
    pure(u.addFunction(u"function StartOfTheMonth(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) {
                           const Parts p = partsOf(c.asDateTime(0));
                           // EncodeDate yields a whole day, so the time of day falls away without
                           // a call to datePart.
                           return dateValue(EncodeDate(p.year, p.month, 1));
                       },
                       kDates, u"Midnight on the first day of the month."_qs));
    pure(u.addFunction(u"function EndOfTheMonth(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) {
                           const Parts p = partsOf(c.asDateTime(0));
                           // The length of the month depends on the year: for February 2024 the
                           // day is 29, for February 2023 it is 28.
                           return dateValue(lastMillisecond(EncodeDate(p.year, p.month, DaysInMonthOf(p.year, p.month))));
                       },
                       kDates, u"The last millisecond of the month."_qs));
    pure(u.addFunction(u"function StartOfTheYear(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) { return dateValue(EncodeDate(partsOf(c.asDateTime(0)).year, 1, 1)); }, kDates,
                       u"Midnight on 1 January of the year."_qs));
    pure(u.addFunction(u"function EndOfTheYear(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) { return dateValue(lastMillisecond(EncodeDate(partsOf(c.asDateTime(0)).year, 12, 31))); },
                       kDates, u"The last millisecond of the year."_qs));
    pure(u.addFunction(u"function StartOfTheWeek(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) {
                           const TDateTime d = datePart(c.asDateTime(0));
                           const Parts p = partsOf(d);
                           // QDate counts Monday as 1 and Sunday as 7, so a Wednesday goes back 3
                           // - 1 = 2 days and a Monday stays. Plain subtraction on the double is
                           // correct here because a midnight is a whole number, also before
                           // 1899-12-30.
                           return dateValue(d - (QDate(p.year, p.month, p.day).dayOfWeek() - 1));
                       },
                       kDates, u"Midnight on the Monday of the week."_qs));
    pure(u.addFunction(u"function EndOfTheWeek(AValue: TDateTime): TDateTime"_qs,
                       [](C &c) {
                           const TDateTime d = datePart(c.asDateTime(0));
                           const Parts p = partsOf(d);
                           // A Wednesday goes forward 7 - 3 = 4 days and a Sunday stays. The
                           // Sunday can lie past 9999-12-31, in which case lastMillisecond raises
                           // the conversion error.
                           return dateValue(lastMillisecond(d + (7 - QDate(p.year, p.month, p.day).dayOfWeek())));
                       },
                       kDates, u"The last millisecond of the Sunday of the week."_qs));

    // ---- calendar ----
    pure(u.addFunction(u"function DayOfTheWeek(AValue: TDateTime): Word"_qs,
                       [](C &c) {
                           const Parts p = partsOf(c.asDateTime(0));
                           return TScriptValue(qint64(QDate(p.year, p.month, p.day).dayOfWeek()));
                       },
                       kDates, u"The day of the week, 1 (Monday) to 7 (Sunday)."_qs));
    pure(u.addFunction(u"function DayOfTheYear(AValue: TDateTime): Word"_qs,
                       [](C &c) {
                           const Parts p = partsOf(c.asDateTime(0));
                           return TScriptValue(qint64(QDate(p.year, p.month, p.day).dayOfYear()));
                       },
                       kDates, u"The day of the year, 1 to 366."_qs));
    pure(u.addFunction(u"function WeekOf(AValue: TDateTime): Word"_qs,
                       [](C &c) {
                           const Parts p = partsOf(c.asDateTime(0));
                           // The number may belong to a neighbouring year: 1 January 2021 is in
                           // week 53 of 2020, so the result gives 53. Paired with YearOf it does
                           // not always name the right week.
                           return TScriptValue(qint64(QDate(p.year, p.month, p.day).weekNumber()));
                       },
                       kDates, u"The week of the year by ISO 8601, 1 to 53."_qs));
    // The same calculation as WeekOf under a second name; a change to one belongs in the other.
    pure(u.addFunction(u"function WeekOfTheYear(AValue: TDateTime): Word"_qs,
                       [](C &c) {
                           const Parts p = partsOf(c.asDateTime(0));
                           return TScriptValue(qint64(QDate(p.year, p.month, p.day).weekNumber()));
                       },
                       kDates, u"The week of the year by ISO 8601, 1 to 53."_qs));
    pure(u.addFunction(u"function DaysInAMonth(AYear, AMonth: Word): Word"_qs,
                       [](C &c) {
                           const int m = c.asInteger(1);
                           // Stops a month such as 0 or 13 before it reaches DaysInMonthOf.
                           if (m < 1 || m > 12)
                               raiseRange();
                           return TScriptValue(qint64(DaysInMonthOf(c.asInteger(0), m)));
                       },
                       kDates, u"The number of days of a month of a year."_qs));
    // DaysInMonth(Date) as DateUtils has it, DaysInMonth(Year, Month) as older scripts call it.
    pure(u.addFunction(u"function DaysInMonth(AValue: Variant; AMonth: Integer = 0): Integer"_qs,
                       [](C &c) {
                           // The default month 0 marks the form with a date. DaysInMonth(2024, 2)
                           // gives 29, while DaysInMonth(2024, 0) reads 2024 as a day count,
                           // 1905-07-16, and gives 31. A month that is neither 0 nor 1 to 12
                           // raises the range error below.
                           if (c.asInteger(1) == 0) {
                               const Parts p = partsOf(c.asDateTime(0));
                               return TScriptValue(qint64(DaysInMonthOf(p.year, p.month)));
                           }
                           const int m = c.asInteger(1);
                           if (m < 1 || m > 12)
                               raiseRange();
                           return TScriptValue(qint64(DaysInMonthOf(c.asInteger(0), m)));
                       },
                       kDates, u"The number of days of the month of a date (or of a year and month)."_qs));
    pure(u.addFunction(u"function DaysInAYear(AYear: Word): Word"_qs,
                       [](C &c) { return TScriptValue(qint64(IsLeapYear(c.asInteger(0)) ? 366 : 365)); }, kDates,
                       u"The number of days of a year."_qs));
    // Takes a date where DaysInAYear takes a year number. The value 2024 is a day in 1905 here and
    // gives 365; DaysInAYear gives 366 for it.
    pure(u.addFunction(u"function DaysInYear(AValue: TDateTime): Word"_qs,
                       [](C &c) { return TScriptValue(qint64(IsLeapYear(partsOf(c.asDateTime(0)).year) ? 366 : 365)); },
                       kDates, u"The number of days of the year of a date."_qs));
    pure(u.addFunction(u"function IsInLeapYear(AValue: TDateTime): Boolean"_qs,
                       [](C &c) { return TScriptValue(IsLeapYear(partsOf(c.asDateTime(0)).year)); }, kDates,
                       u"Whether the date lies in a leap year."_qs));

    // ---- adding ----
    pure(u.addFunction(u"function IncYear(AValue: TDateTime; ANumberOfYears: Integer = 1): TDateTime"_qs,
                       [](C &c) { return dateValue(IncYear(c.asDateTime(0), c.asInteger(1))); }, kDates,
                       u"The date some years later (29 February becomes 28 February)."_qs));
    pure(u.addFunction(u"function IncMonth(AValue: TDateTime; NumberOfMonths: Integer = 1): TDateTime"_qs,
                       [](C &c) { return dateValue(IncMonth(c.asDateTime(0), c.asInteger(1))); }, kDates,
                       u"The date some months later, the day cut to the month's last."_qs));
    // A week is always 7 * 86400000 = 604800000 ms. The count becomes a double before it is
    // multiplied, so the product is not formed in integers. A negative count goes back.
    pure(u.addFunction(u"function IncWeek(AValue: TDateTime; ANumberOfWeeks: Integer = 1): TDateTime"_qs,
                       [](C &c) { return dateValue(addMs(c.asDateTime(0), 7.0 * kMsPerDay * double(c.asInt64(1)))); }, kDates,
                       u"The value some weeks later."_qs));
    pure(u.addFunction(u"function IncDay(AValue: TDateTime; ANumberOfDays: Integer = 1): TDateTime"_qs,
                       [](C &c) { return dateValue(addMs(c.asDateTime(0), kMsPerDay * double(c.asInt64(1)))); }, kDates,
                       u"The value some days later."_qs));
    const struct {
        const char16_t *declaration, *description;
        // How many of the unit make up a day; kMsPerDay / perDay is then the length of one unit:
        // 3600000, 60000, 1000 and 1 ms for the four rows, all without a remainder.
        double perDay;
    } increments[] = {
        {u"function IncHour(AValue: TDateTime; ANumberOfHours: Int64 = 1): TDateTime", u"The value some hours later.", 24},
        {u"function IncMinute(AValue: TDateTime; ANumberOfMinutes: Int64 = 1): TDateTime", u"The value some minutes later.",
         24 * 60},
        {u"function IncSecond(AValue: TDateTime; ANumberOfSeconds: Int64 = 1): TDateTime", u"The value some seconds later.",
         24 * 3600},
        {u"function IncMilliSecond(AValue: TDateTime; ANumberOfMilliSeconds: Int64 = 1): TDateTime",
         u"The value some milliseconds later.", kMsPerDay},
    };
    for (const auto &inc : increments) {
        // A copy for the lambda, which is called after the table is gone.
        const double perDay = inc.perDay;
        pure(u.addFunction(QString::fromUtf16(inc.declaration),
                           [perDay](C &c) {
                               // In whole milliseconds, so that no rounding creeps in.
                               return dateValue(addMs(c.asDateTime(0), double(c.asInt64(1)) * (kMsPerDay / perDay)));
                           },
                           kDates, QString::fromUtf16(inc.description)));
    }

    // ---- spans and comparisons ----
    const struct {
        const char16_t *declaration, *description;
        // Units per day, as between expects, so below 1 for units longer than a day. Years and
        // months are average lengths, not calendar steps: 1 February to 1 March 2023 is 28 /
        // 30.4375 = 0.92 and counts as 0 months, and 365 days count as 0 years. The week is
        // written 1.0 / 7 because 1 / 7 in integers is 0.
        double perDay;
    } spans[] = {
        {u"function YearsBetween(ANow, AThen: TDateTime): Integer", u"Whole years between two values (of 365.25 days).",
         1 / 365.25},
        {u"function MonthsBetween(ANow, AThen: TDateTime): Integer",
         u"Whole months between two values (of 30.4375 days).", 1 / 30.4375},
        {u"function WeeksBetween(ANow, AThen: TDateTime): Integer", u"Whole weeks between two values.", 1.0 / 7},
        {u"function DaysBetween(ANow, AThen: TDateTime): Integer", u"Whole days between two values.", 1},
        {u"function HoursBetween(ANow, AThen: TDateTime): Int64", u"Whole hours between two values.", 24},
        {u"function MinutesBetween(ANow, AThen: TDateTime): Int64", u"Whole minutes between two values.", 24 * 60},
        {u"function SecondsBetween(ANow, AThen: TDateTime): Int64", u"Whole seconds between two values.", 24 * 3600},
    };
    for (const auto &s : spans) {
        const double perDay = s.perDay;
        pure(u.addFunction(QString::fromUtf16(s.declaration),
                           [perDay](C &c) { return TScriptValue(between(c.asDateTime(0), c.asDateTime(1), perDay)); },
                           kDates, QString::fromUtf16(s.description)));
    }
    pure(u.addFunction(u"function DaySpan(ANow, AThen: TDateTime): Double"_qs,
                       [](C &c) {
                           // Unlike DaysBetween this keeps the fraction, so 36 hours give 1.5. The
                           // result is never negative.
                           return TScriptValue(double(std::llabs(linearMs(c.asDateTime(0)) - linearMs(c.asDateTime(1))))
                                               / kMsPerDay);
                       },
                       kDates,
                       u"The days between two values, with the fraction."_qs));
    // Both sides are cut to midnight first, so the difference is a whole number of days and its
    // sign is exact.
    pure(u.addFunction(u"function CompareDate(A, B: TDateTime): Integer"_qs,
                       [](C &c) { return TScriptValue(qint64(sign(datePart(c.asDateTime(0)) - datePart(c.asDateTime(1))))); },
                       kDates, u"-1, 0 or 1 as the date of A lies before, on or after the date of B."_qs));
    // timePart puts both times on the same scale from 0 to 1, so values on different sides of
    // 1899-12-30 compare correctly: -1.25 and 1.25 are both 06:00 and give 0.
    pure(u.addFunction(u"function CompareTime(A, B: TDateTime): Integer"_qs,
                       [](C &c) { return TScriptValue(qint64(sign(timePart(c.asDateTime(0)) - timePart(c.asDateTime(1))))); },
                       kDates, u"-1, 0 or 1 as the time of day of A lies before, at or after that of B."_qs));
    pure(u.addFunction(u"function CompareDateTime(A, B: TDateTime): Integer"_qs,
                       [](C &c) {
                           // Compared on the line because the doubles run backwards within a day
                           // before 1899-12-30: -1.75 is the smaller number but 18:00, later than
                           // -1.25 at 06:00. The line gives -21600000 and -64800000, in the right
                           // order.
                           const qint64 a = linearMs(c.asDateTime(0)), b = linearMs(c.asDateTime(1));
                           return TScriptValue(qint64(a < b ? -1 : a > b ? 1 : 0));
                       },
                       kDates, u"-1, 0 or 1 as A lies before, at (to the millisecond) or after B."_qs));
    // Comparing doubles for equality works here since both midnights are whole numbers.
    pure(u.addFunction(u"function SameDate(A, B: TDateTime): Boolean"_qs,
                       [](C &c) { return TScriptValue(datePart(c.asDateTime(0)) == datePart(c.asDateTime(1))); }, kDates,
                       u"Whether two values fall on the same day."_qs));
    pure(u.addFunction(u"function IsSameDay(AValue, ABasis: TDateTime): Boolean"_qs,
                       [](C &c) { return TScriptValue(datePart(c.asDateTime(0)) == datePart(c.asDateTime(1))); }, kDates,
                       u"Whether two values fall on the same day."_qs));
    pure(u.addFunction(u"function SameDateTime(A, B: TDateTime): Boolean"_qs,
                       [](C &c) { return TScriptValue(linearMs(c.asDateTime(0)) == linearMs(c.asDateTime(1))); },
                       kDates, u"Whether two values are equal to the millisecond."_qs));
}

} // namespace kvorix::script
