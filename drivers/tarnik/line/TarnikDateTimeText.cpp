/*
 * Converts between TDateTime values and the fixed texts of the terminals. Formatting splits a
 * value once into its parts and joins them padded with zeros. Parsing splits the text at its
 * separators and checks each part; the helpers report failure by returning false, and the two
 * public parsers turn that into one EConvertError built from the text as it was given.
 */
#include "TarnikDateTimeText.h"

#include "ConvertErrorText.h"
#include "TGException.h"

#include <QStringList>

namespace kvorix::tarnik {

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

struct Parts {
    quint16 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
};

Parts partsOf(TDateTime value)
{
    Parts p;
    DecodeDate(value, p.y, p.mo, p.d);
    DecodeTime(value, p.h, p.mi, p.s, p.ms);
    return p;
}

bool number(const QString &text, int min, int max, int &out)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Four digits at most keep toInt() far from overflow, and the digit test refuses signs and
    // inner blanks.
    if (t.isEmpty() || t.size() > 4)
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    out = t.toInt(&ok);
    return ok && out >= min && out <= max;
}

bool timeOf(const QString &text, TDateTime &out)
{
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int h = 0, m = 0, s = 0;
    if (!number(parts[0], 0, 23, h) || !number(parts[1], 0, 59, m)
        || (parts.size() == 3 && !number(parts[2], 0, 59, s)))
        return false;
    out = EncodeTime(h, m, s, 0);
    return true;
}

bool dateOf(const QString &text, TDateTime &out)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3)
        return false;
    int d = 0, m = 0, y = 0;
    if (!number(parts[0], 1, 31, d) || !number(parts[1], 1, 12, m) || !number(parts[2], 0, 9999, y))
        return false;
    // The length of the text decides, not its value: "49" becomes 2049 and "50" becomes 1950,
    // while "0049" stays year 49.
    if (parts[2].trimmed().size() <= 2)
        y += y < 50 ? 2000 : 1900;
    // The range checks let day 31 pass in every month, so a date such as 31.2.2023 is refused only
    // by EncodeDate.
    try {
        out = EncodeDate(y, m, d);
    } catch (const EConvertError &) {
        return false;
    }
    return true;
}

} // namespace

QString formatTerminalDate(TDateTime value)
{
    const Parts p = partsOf(value);
    return two(p.d) + u'.' + two(p.mo) + u'.' + two(p.y % 100);
}

QString formatTerminalTime(TDateTime value)
{
    const Parts p = partsOf(value);
    return two(p.h) + u':' + two(p.mi) + u':' + two(p.s);
}

QString formatHourMinute(TDateTime value)
{
    const Parts p = partsOf(value);
    return two(p.h) + two(p.mi);
}

QString formatCompactDateTime(TDateTime value)
{
    const Parts p = partsOf(value);
    return two(p.d) + two(p.mo) + two(p.y % 100) + two(p.h) + two(p.mi);
}

QString formatLogDate(TDateTime value)
{
    const Parts p = partsOf(value);
    return QStringLiteral("%1").arg(p.y, 4, 10, QLatin1Char('0')) + two(p.mo) + two(p.d);
}

TDateTime parseTerminalTime(const QString &text)
{
    TDateTime value = 0;
    if (!timeOf(text.trimmed(), value))
        throw EConvertError(notTimeText(text));
    return value;
}

TDateTime parseTerminalDateTime(const QString &text)
{
    // Skipping empty parts allows several spaces around the date and time. A missing time leaves
    // 0, midnight.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    TDateTime date = 0, time = 0;
    const bool ok = (parts.size() == 1 && dateOf(parts[0], date))
        || (parts.size() == 2 && dateOf(parts[0], date) && timeOf(parts[1], time));
    if (!ok)
        throw EConvertError(notDateTimeText(text));
    return ComposeDateTime(date, time);
}

} // namespace kvorix::tarnik
