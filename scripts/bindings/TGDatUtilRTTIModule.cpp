/*
 * Gives scripts date and time functions. Many handlers just pass their arguments to a date routine
 * and wrap the answer, while the week functions and the end of the day are worked out here by way
 * of QDate. On that path dayOf takes the calendar day out of a TDateTime, QDate does the
 * arithmetic, and encode turns the day back. The time of day is lost on the way, so a handler that
 * needs one has to put it back. Weeks run from Monday to Sunday throughout the calculations made
 * here.
 */
#include "TGDatUtilRTTIModule.h"

#include "BindingTable.h"
#include "GDatutil.h"
#include "TDateTime.h"

#include <QDate>
#include <cmath>

using C = TScriptCall;

namespace {

// Marks the number as a date and time for the script; a TScriptValue made straight from a double
// would be a plain number.
TScriptValue dateValue(TDateTime value)
{
    return TScriptValue::dateTime(value);
}

// The calendar day of a value (raises the platform's error for one outside the calendar).
QDate dayOf(TDateTime value)
{
    quint16 y, m, d;
    // Fills the three parts, which have no value before this call; the time of day is ignored.
    DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}

TDateTime encode(QDate date)
{
    // The result is midnight at the start of that day, as no time is added.
    return EncodeDate(date.year(), date.month(), date.day());
}

// The week a day lies in belongs to the month of its Thursday; weeks are
// counted from the first such week of that month (1 to 5).
int weekOfTheMonth(QDate day)
{
    // Qt numbers Monday 1 to Sunday 7, so 4 minus the day number leads to the Thursday of the same
    // week, back or forward. For Saturday 1 June 2024 this is 4 - 6 = -2 days, Thursday 30 May,
    // and (30 - 1) / 7 + 1 = 5: the fifth week of May, not the first of June.
    const QDate thursday = day.addDays(4 - day.dayOfWeek());
    return (thursday.day() - 1) / 7 + 1;
}

int weeksInYear(int year)
{
    // By ISO 8601, which weekNumber follows, 28 December lies in the last week of its year,
    // whereas the days after it may already belong to week 1 of the next. So 2020 gives 53 and
    // 2021 gives 52, but 31 December 2024 would give 1.
    return QDate(year, 12, 28).weekNumber();
}

} // namespace

TGDatUtilRTTIModule::TGDatUtilRTTIModule(TScriptUnit &unit)
{
    // A TDateTime counts days, with the time of day as the fraction. That is why IncDay is a plain
    // addition and CutTime a truncation: 45000.75, six in the evening, becomes 45000, midnight of
    // the same day. Argument numbers follow the declaration, counted from 0, and must change
    // together with it.
    registerBindings(
        unit, QStringLiteral("G Date & time functions"),
        {
            {u"function IncDate(ADate: TDateTime; Days, Months, Years: Integer): TDateTime"_qs,
             u"Vrací <ADate>  s přičteným počtem dní, měsíců, let."_qs,
             [](C &c) {
                 // Days come before months and years here, as in the declaration; a swap would
                 // still compile, since they are all integers.
                 return dateValue(IncDate(c.asDateTime(0), c.asInteger(1), c.asInteger(2), c.asInteger(3)));
             }},
            {u"function IncYear(ADate: TDateTime; Delta: Integer): TDateTime"_qs,
             u"Vrací <ADate> s přičteným počtem <Delta> let."_qs,
             [](C &c) { return dateValue(IncYear(c.asDateTime(0), c.asInteger(1))); }},
            {u"function IncMonth(ADate: TDateTime; Delta: Integer): TDateTime"_qs,
             u"Vrací <ADate> s přičteným počtem <Delta> měsíců."_qs,
             [](C &c) { return dateValue(IncMonth(c.asDateTime(0), c.asInteger(1))); }},
            {u"function IncDay(ADate: TDateTime; Delta: Integer): TDateTime"_qs,
             u"Vrací <ADate> s přičteným počtem <Delta> dnů."_qs,
             [](C &c) { return dateValue(c.asDateTime(0) + c.asInteger(1)); }},
            {u"function IncTime(ADateTime: TDateTime; Hours, Minutes, Seconds, MSecs: Integer): TDateTime"_qs,
             u"Vrací <ADateTime> s přičteným počtem <Hours> hodin, <Minutes> minut, <Seconds> sekund, <MSecs> milisekund."_qs,
             [](C &c) {
                 return dateValue(
                     IncTime(c.asDateTime(0), c.asInteger(1), c.asInteger(2), c.asInteger(3), c.asInteger(4)));
             }},
            {u"function CutTime(ADateTime: TDateTime): TDateTime"_qs,
             u"Vrací hodnotu <ADateTime> bez desetiné části, tzn. nastaví čas na 00:00:00:00."_qs,
             [](C &c) { return dateValue(std::trunc(c.asDateTime(0))); }},
            {u"function CutSeconds(ADateTime: TDateTime): TDateTime"_qs,
             u"Vrací hodnotu <dateTime> bez sekund a milisekund."_qs,
             [](C &c) { return dateValue(CutSeconds(c.asDateTime(0))); }},
            {u"function FirstDayOfWeek(ADate: TDateTime):TDateTime"_qs,
             u"Vrací datum prvního dne týdne předaného data <ADate>."_qs,
             [](C &c) {
                 const QDate d = dayOf(c.asDateTime(0));
                 // Goes back to Monday: for Sunday 5 May 2024 it is 1 - 7 = -6 days, giving 29
                 // April. A Monday moves by 0 days and still loses its time of day.
                 return dateValue(encode(d.addDays(1 - d.dayOfWeek())));
             }},
            {u"function LastDayOfWeek(ADate: TDateTime):TDateTime"_qs,
             u"Vrací datum posledního dne týdne předaného data <ADate>."_qs,
             [](C &c) {
                 const QDate d = dayOf(c.asDateTime(0));
                 // Goes forward to Sunday: for Wednesday 1 May 2024 it is 7 - 3 = 4 days, giving 5
                 // May. The result is midnight at the start of that Sunday, handed over as a plain
                 // double and not through dateValue.
                 return TScriptValue(double(encode(d.addDays(7 - d.dayOfWeek()))));
             }},
            {u"function FirstDayOfMonth(ADate: TDateTime):TDateTime"_qs,
             u"Vrací datum prvního dne měsíce předaného data <ADate>."_qs,
             [](C &c) { return dateValue(FirstDayOfMonth(c.asDateTime(0))); }},
            {u"function LastDayOfMonth(ADate: TDateTime):TDateTime"_qs,
             u"Vrací datum posledního dne měsíce předaného data <ADate>."_qs,
             [](C &c) { return dateValue(LastDayOfMonth(c.asDateTime(0))); }},
            {u"function DateBeginOfQuarter(ADate: TDateTime): TDateTime"_qs,
             u"Vrací datum prvního dne čtvrtletí předaného data <ADate>."_qs,
             [](C &c) { return dateValue(DateBeginOfQuarter(c.asDateTime(0))); }},
            {u"function DateEndOfQuarter(ADate: TDateTime): TDateTime"_qs,
             u"Vrací datum posledního dne čtvrtletí předaného data <ADate>."_qs,
             [](C &c) { return dateValue(DateEndOfQuarter(c.asDateTime(0))); }},
            {u"function DateBeginOfHalfYear(ADate: TDateTime): TDateTime"_qs,
             u"Vrací datum prvního dne pololetí předaného data <ADate>."_qs,
             [](C &c) { return dateValue(DateBeginOfHalfYear(c.asDateTime(0))); }},
            {u"function DateEndOfHalfYear(ADate: TDateTime): TDateTime"_qs,
             u"Vrací datum posledního dne pololetí předaného data <ADate>."_qs,
             [](C &c) { return dateValue(DateEndOfHalfYear(c.asDateTime(0))); }},
            {u"function DateBeginOfYear(ADate: TDateTime): TDateTime"_qs,
             u"Vrací datum prvního dne roku předaného data <ADate>."_qs,
             [](C &c) { return dateValue(DateBeginOfYear(c.asDateTime(0))); }},
            {u"function DateEndOfYear(ADate: TDateTime): TDateTime"_qs,
             u"Vrací datum posledního dne roku předaného data <ADate>."_qs,
             [](C &c) { return dateValue(DateEndOfYear(c.asDateTime(0))); }},
            {u"function DaysInPeriod(Date1, Date2: TDateTime): Longint"_qs,
             u"Varcí počet dnů mezi <Date1> a <Date2>, pokud <Date1> = <Date2> vrací 1."_qs,
             [](C &c) { return TScriptValue(DaysInPeriod(c.asDateTime(0), c.asDateTime(1))); }},
            {u"function TimeToFloat(ADateTime:TDateTime):Double"_qs,
             u"Převede časový údaj HH:MM:SS na počet hodin v reálném tvaru."_qs,
             [](C &c) { return TScriptValue(TimeToFloat(c.asDateTime(0))); }},
            {u"function FloatToTime(value:Extended):TDateTime"_qs,
             u"Převede počet hodin v reálném tvaru na tvar dateTime."_qs,
             [](C &c) { return dateValue(FloatToTime(c.asFloat(0))); }},
            {u"function FloatToTimeString(value:Extended):string"_qs,
             u"Převede počet hodin v reálném tvaru na tvar HH:MM. Vrátí i více než 24 hodin."_qs,
             [](C &c) { return TScriptValue(FloatToTimeString(c.asFloat(0))); }},
            {u"function inInterval(intFrom,intTo,timeStamp:TDateTime):boolean"_qs,
             u"Vrací zda je <timeStamp> v intervalu <intFrom> - <intTo>."_qs,
             [](C &c) { return TScriptValue(inInterval(c.asDateTime(0), c.asDateTime(1), c.asDateTime(2))); }},
            {u"function DayOfTheWeek(AValue: TDateTime): Word"_qs, u"Vrací číslo dne v týdnu 1-7 (1 - Pondělí)."_qs,
             [](C &c) { return TScriptValue(dayOf(c.asDateTime(0)).dayOfWeek()); }},
            {u"function ExtractDay(ADate: TDateTime): Word"_qs, u"Vrací číslo dne daného data <ADate>."_qs,
             [](C &c) { return TScriptValue(int(ExtractDay(c.asDateTime(0)))); }},
            {u"function ExtractMonth(ADate: TDateTime): Word"_qs, u"Vrací číslo měsíce daného data <ADate>."_qs,
             [](C &c) { return TScriptValue(int(ExtractMonth(c.asDateTime(0)))); }},
            {u"function ExtractYear(ADate: TDateTime): Word"_qs, u"Vrací číslo roku daného data <ADate>."_qs,
             [](C &c) { return TScriptValue(int(ExtractYear(c.asDateTime(0)))); }},
            {u"procedure DateDiff(Date1, Date2: TDateTime; var Days, Months, Years: Word)"_qs,
             u"Vrací rozdíl mezi daty Date1 a Date2 jako počet dní, měsíců a let."_qs,
             [](C &c) {
                 // DateDiff delivers its results through these three variables, in the order days,
                 // months, years.
                 quint16 days = 0, months = 0, years = 0;
                 DateDiff(c.asDateTime(0), c.asDateTime(1), days, months, years);
                 // The script's own variables change through setVar alone; 2, 3 and 4 are the
                 // places of the var parameters after the two dates. The values are widened from
                 // 16 bits to int, as in the Extract functions.
                 c.setVar(2, TScriptValue(int(days)));
                 c.setVar(3, TScriptValue(int(months)));
                 c.setVar(4, TScriptValue(int(years)));
                 // A procedure has no result of its own, so an empty value is returned.
                 return TScriptValue();
             }},
            {u"function EndOfTheDay(AValue: TDateTime): TDateTime"_qs, u"Vrací poslední milisekundu dne předané hodnoty."_qs,
             [](C &c) {
                 // The given time is dropped first and the last millisecond put in its place, so 1
                 // May 2024 08:30 becomes 1 May 2024 23:59:59.999. As an upper limit this still
                 // takes in times late on that day, which midnight from encode alone would leave
                 // out.
                 return dateValue(ComposeDateTime(encode(dayOf(c.asDateTime(0))), EncodeTime(23, 59, 59, 999)));
             }},
            {u"function WeekOfTheYear(AValue: TDateTime):Word"_qs,
             u"Returns the week of the year represented by a TDateTime value. WeekOfTheYear returns a value between 1 and 53."_qs,
             [](C &c) { return TScriptValue(dayOf(c.asDateTime(0)).weekNumber()); }},
            {u"function WeekOfTheMonth(AValue: TDateTime):Word"_qs,
             u"Returns the week of the month represented by a TDateTime value. WeekOfTheMonth returns a value between 1 and 6."_qs,
             [](C &c) { return TScriptValue(weekOfTheMonth(dayOf(c.asDateTime(0)))); }},
            {u"function WeeksInYear(const AValue: TDateTime): Word"_qs,
             u"Returns the number of weeks in the year of a specified TDateTime value. WeeksInYear always returns either 52 or 53."_qs,
             [](C &c) { return TScriptValue(weeksInYear(dayOf(c.asDateTime(0)).year())); }},
        });
}
