#pragma once
// How scripts write and read numbers, money, dates and times: the separators,
// the date and time formats in the platform's notation ("d.m.yyyy", "hh:nn:ss"),
// the money format and the names of months and days. Every engine has its own
// copy, taken from the process-wide defaults (the user's locale) when the
// engine is made.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct TScriptFormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QString currencyString = QStringLiteral("$");
    // Where the money symbol stands: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;
    // The 16 negative forms of the platform, 0 "($1)" to 15 "(1 $)".
    int negCurrFormat = 0;
    int currencyDecimals = 2;
    // January first. The long names as they go with a day ("1. ledna"), and
    // as they stand alone ("leden 2024"); most languages have one form.
    QStringList shortMonthNames, longMonthNames, standAloneMonthNames;
    QStringList shortDayNames, longDayNames;     // Sunday first

    // English names, "." and "," as separators: the settings a program has
    // before it reads any locale.
    TScriptFormatSettings();
    // The settings of a locale (its separators, formats, names and money).
    static TScriptFormatSettings fromLocale(const QLocale &locale);
    // The process-wide defaults new engines copy (the locale of the program).
    static TScriptFormatSettings &defaults();
};
