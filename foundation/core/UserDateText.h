#pragma once
// Dates and times as a user or a file writes them, beside the stored ISO form
// (which TConnection reads): the program's own exports ("01.02.2026 07:30:00",
// "01.02.2026"), the list's short form ("28.03.27 02:30:00") and the locale's
// order with its separator ("2/1/26" in an English locale). A date with full
// stops is day, month, year, as every locale that writes them orders it.
//
// A two-digit year is the year from 79 years back to 20 ahead of this one:
// a firm's files hold birth dates decades back but few dates far ahead (in
// 2026, "46" is 2046 and "47" is 1947). The help of the import says so; every
// reading of a two-digit year goes through here.

#include <QDateTime>
#include <QLocale>
#include <QStringView>

// The four-digit year of a two-digit one (0..99), seen in the year `thisYear`.
int fullYearOfTwoDigits(int twoDigits, int thisYear);

// The wall-clock value of "date[ time]" or of a date alone (midnight): the
// date as day, month and year (2 or 4 digits), the time as H:mm, H:mm:ss or
// H:mm:ss.zzz. Invalid for anything else, also for a day that does not exist.
QDateTime readUserDateTime(QStringView text, const QLocale &locale = QLocale(),
                           int thisYear = QDate::currentDate().year());

// Whether the text is a time alone (H:mm, H:mm:ss, H:mm:ss.fraction, in digits
// of any script): a value that the stored form reads as that time on 30.12.1899.
bool isTimeAloneText(QStringView text);
