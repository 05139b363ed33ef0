#pragma once
// Calendar arithmetic on date-time values: month, quarter, half-year and year
// boundaries, adding days, months and years with the day clipped to the month,
// differences, times as numbers of hours and intervals. Routines that encode a
// date raise EConvertError "Neplatný argument pro kódování data" outside the
// years 1 to 9999.

#include "TDateTime.h"

#include <QString>

int DaysInMonthOf(int Year, int Month);

TDateTime FirstDayOfMonth(TDateTime ADate);
TDateTime LastDayOfMonth(TDateTime ADate);
TDateTime DateBeginOfQuarter(TDateTime ADate);
TDateTime DateEndOfQuarter(TDateTime ADate);
TDateTime DateBeginOfHalfYear(TDateTime ADate);
TDateTime DateEndOfHalfYear(TDateTime ADate);
TDateTime DateBeginOfYear(TDateTime ADate);
TDateTime DateEndOfYear(TDateTime ADate);

quint16 ExtractDay(TDateTime ADate);
quint16 ExtractMonth(TDateTime ADate);
quint16 ExtractYear(TDateTime ADate);

// Months and years first (the day clipped to the month), then the days; the
// time of day is kept.
TDateTime IncDate(TDateTime ADate, int Days, int Months, int Years);
TDateTime IncDay(TDateTime ADate, int Delta);
TDateTime IncMonth(TDateTime ADate, int Delta);
TDateTime IncYear(TDateTime ADate, int Delta);

// The difference of two dates in years, months and days, in either order; the
// times of day are ignored.
void DateDiff(TDateTime Date1, TDateTime Date2, quint16 &Days, quint16 &Months, quint16 &Years);

bool IsValidDate(quint16 Year, quint16 Month, quint16 Day);
bool IsValidDateTime(TDateTime ADateTime);
// Days from one date to the other, both counted; 0 when either is not a valid date.
int DaysInPeriod(TDateTime Date1, TDateTime Date2);

TDateTime IncTime(TDateTime ADateTime, int Hours, int Minutes, int Seconds, int MSecs);
TDateTime CutTime(TDateTime ADateTime);
TDateTime CutSeconds(TDateTime ADateTime);

// A date-time as a number of hours (seconds dropped), and back.
double TimeToFloat(TDateTime ADateTime);
TDateTime FloatToTime(double value);
// Hours as "h:mm" rounded to the minute's seconds first, "-" in front of a
// negative value; "??:??" when the value cannot be shown.
QString FloatToTimeString(double value);

bool inInterval(TDateTime intFrom, TDateTime intTo, TDateTime timeStamp);
// The length of the overlap of two intervals, each taken in order; 0 when they only touch.
double IntervalOverlap(TDateTime From1, TDateTime To1, TDateTime From2, TDateTime To2);
