/*
 * Turns a locale's formats, separators, names and money layout into the notation scripts use.
 * fromLocale() starts from the English settings the constructor makes, overwrites them with the
 * locale's, and passes each Qt format through dateFormatOf or timeFormatOf before separatorOf
 * picks the separator out of the converted text. defaults() keeps one such result for the process
 * and hands out a reference to it, so a change made through it shows to later readers.
 */
#include "TScriptFormatSettings.h"

namespace {

// A Qt date format ("d.M.yyyy") in the platform's notation ("d.m.yyyy").
QString dateFormatOf(const QString &qt)
{
    QString out;
    for (int i = 0; i < qt.size(); ++i) {
        const QChar c = qt.at(i);
        if (c == u'\'') {
            const int end = qt.indexOf(u'\'', i + 1);
            // Quoted text goes over whole, with its quotes changed, so that an M inside it is not
            // lowered: d. 'de' MMMM becomes d. "de" mmmm. Without a closing quote the rest of the
            // format is taken as text and the new i ends the loop.
            out += u'"' + qt.mid(i + 1, end < 0 ? -1 : end - i - 1) + u'"';
            i = end < 0 ? int(qt.size()) : end;
        } else if (c == u'M') {
            out += u'm';
        } else {
            out += c;
        }
    }
    return out;
}

// A Qt time format ("HH:mm:ss", "h:mm AP") in the platform's notation ("hh:nn:ss", "h:nn am/pm").
QString timeFormatOf(const QString &qt)
{
    QString out;
    for (int i = 0; i < qt.size(); ++i) {
        const QChar c = qt.at(i);
        if (c == u'H' || c == u'h') {
            out += u'h';
        } else if (c == u'm') {
            // m stands for the month in this notation, so minutes need the n.
            out += u'n';
        } else if ((c == u'A' || c == u'a') && i + 1 < qt.size() && (qt.at(i + 1) == u'P' || qt.at(i + 1) == u'p')) {
            out += QStringLiteral("am/pm");
            ++i;
        } else if (c == u't') {
            // the time zone: not part of the platform's formats
        } else {
            out += c;
        }
    }
    // Dropping the zone from "HH:mm:ss t" leaves a space at the end.
    return out.trimmed();
}

QChar separatorOf(const QString &format, QChar fallback)
{
    // The first character that is no letter, quote or space: "d.m.yyyy" gives '.', an empty format
    // the fallback.
    for (const QChar c : format)
        if (!c.isLetter() && c != u'\'' && c != u'"' && c != u' ')
            return c;
    return fallback;
}

} // namespace

TScriptFormatSettings::TScriptFormatSettings()
{
    const QLocale c = QLocale::c();
    for (int m = 1; m <= 12; ++m) {
        shortMonthNames << c.monthName(m, QLocale::ShortFormat);
        longMonthNames << c.monthName(m, QLocale::LongFormat);
    }
    standAloneMonthNames = longMonthNames;
    for (int d = 0; d < 7; ++d) {
        // Qt counts the days from Monday 1 to Sunday 7, so index 0 asks for day 7 and the others
        // for their own number.
        const int qtDay = d == 0 ? 7 : d; // Sunday first
        shortDayNames << c.dayName(qtDay, QLocale::ShortFormat);
        longDayNames << c.dayName(qtDay, QLocale::LongFormat);
    }
}

TScriptFormatSettings TScriptFormatSettings::fromLocale(const QLocale &locale)
{
    TScriptFormatSettings fs;
    fs.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    fs.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    // Four-digit years, as the rest of the program writes dates.
    QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // The test comes first because replacing "yy" in "yyyy" would double it to eight letters;
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!shortDate.contains(QLatin1String("yyyy")))
        shortDate.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    fs.shortDateFormat = dateFormatOf(shortDate);
    fs.longDateFormat = dateFormatOf(locale.dateFormat(QLocale::LongFormat));
    fs.dateSeparator = separatorOf(fs.shortDateFormat, u'/');
    fs.longTimeFormat = timeFormatOf(locale.timeFormat(QLocale::LongFormat));
    fs.shortTimeFormat = timeFormatOf(locale.timeFormat(QLocale::ShortFormat));
    fs.timeSeparator = separatorOf(fs.shortTimeFormat, u':');
    fs.timeAMString = locale.amText();
    fs.timePMString = locale.pmText();
    // The constructor has filled the lists with English names; appending without clearing would
    // leave 24 months with the English ones in front.
    fs.shortMonthNames.clear();
    fs.longMonthNames.clear();
    fs.standAloneMonthNames.clear();
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames << locale.monthName(m, QLocale::LongFormat);
        fs.standAloneMonthNames << locale.standaloneMonthName(m, QLocale::LongFormat);
    }
    fs.shortDayNames.clear();
    fs.longDayNames.clear();
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;
        fs.shortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    // Money: where the symbol stands in the locale's form of 1 and -1.
    fs.currencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString positive = locale.toCurrencyString(1.0);
    const bool symbolFirst = positive.startsWith(fs.currencyString);
    const bool spaced = positive.contains(u' ') || positive.contains(QChar(0xA0));
    // The negative form follows from the positive one: "$1.00" gives 0 and 1 ("-$1"), "1,00 $"
    // gives 3 and 8 ("-1 $"). A no-break space counts as a space too.
    fs.currencyFormat = symbolFirst ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    fs.negCurrFormat = symbolFirst ? (spaced ? 9 : 1) : (spaced ? 8 : 5);
    fs.currencyDecimals = 2;
    return fs;
}

TScriptFormatSettings &TScriptFormatSettings::defaults()
{
    // Built at the first call from the QLocale default of that moment; a later QLocale::setDefault
    // does not change it.
    static TScriptFormatSettings settings = fromLocale(QLocale());
    return settings;
}
