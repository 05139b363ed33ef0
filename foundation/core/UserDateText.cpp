/*
 * Reads a date, with or without a time, as a user or a file writes it. readUserDateTime() takes
 * three numbers split by one repeated separator, lets that separator or the locale decide which is
 * day, month and year, and reads the rest as a time. The helpers move a shared index through the
 * text, which must be used up to its end, or the result is invalid.
 */
#include "UserDateText.h"

#include "TDateTime.h"

#include <QRegularExpression>
#include <QString>

int fullYearOfTwoDigits(int twoDigits, int thisYear)
{
    // In 2026 the window starts at 1947: 47 gives 1947 at once, while 46 first gives 1946, lies
    // before the start and becomes 2046.
    const int windowStart = thisYear - 79;
    int year = twoDigits + windowStart / 100 * 100;
    if (year < windowStart)
        year += 100;
    return year;
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Up to `most` digits at i (at least one); their count in *digits.
bool readDigits(QStringView s, qsizetype &i, int most, int *value, int *digits = nullptr)
{
    int n = 0, count = 0;
    // A run longer than `most` is cut here and the index stays on the next digit, where the
    // caller's check for a separator or the end fails.
    while (i < s.size() && count < most && isAsciiDigit(s[i])) {
        n = n * 10 + (s[i].unicode() - u'0');
        ++count;
        ++i;
    }
    *value = n;
    if (digits)
        *digits = count;
    return count > 0;
}

// The order of day, month and year in the locale's short date: "DMY", "MDY" or "YMD".
QString dateOrderOf(const QLocale &locale)
{
    QString order;
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        const QChar u = c.toUpper();
        // Each letter counts at its first place only, so "M/d/yy" gives "MDY".
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

bool readTime(QStringView s, qsizetype &i, QTime *time)
{
    int h = 0, m = 0, sec = 0, ms = 0, digits = 0;
    if (!readDigits(s, i, 2, &h) || i >= s.size() || s[i] != u':')
        return false;
    if (!readDigits(s, ++i, 2, &m, &digits) || digits != 2)
        return false;
    if (i < s.size() && s[i] == u':') {
        if (!readDigits(s, ++i, 2, &sec, &digits) || digits != 2)
            return false;
        if (i < s.size() && (s[i] == u'.' || s[i] == u',')) {
            if (!readDigits(s, ++i, 3, &ms, &digits))
                return false;
            // Scales a short fraction to milliseconds: ".5" is read as 5 with one digit and
            // becomes 500.
            for (; digits < 3; ++digits)
                ms *= 10;
        }
    }
    *time = QTime(h, m, sec, ms);
    return time->isValid();
}

} // namespace

bool isTimeAloneText(QStringView text)
{
    // Wider than the time this file reads: also every form the stored one
    // takes for a time, with digits of any script and any places after the
    // second ("08:30:00.1234567" from another program's export).
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d{1,2}(:\\d{1,2}([.,]\\d*)?)?$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return time.match(text.trimmed().toString()).hasMatch();
}

QDateTime readUserDateTime(QStringView text, const QLocale &locale, int thisYear)
{
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    int parts[3] = {}, digits[3] = {};
    QChar separator;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            // The first separator may be a full stop, a slash or a hyphen, and the second must
            // repeat it: "1.2/2026" is refused.
            if (i >= s.size() || (k == 1 && s[i] != u'.' && s[i] != u'/' && s[i] != u'-')
                || (k == 2 && s[i] != separator))
                return {};
            separator = s[i++];
        }
        if (!readDigits(s, i, 4, &parts[k], &digits[k]))
            return {};
    }
    const QString order = separator == u'.' ? QStringLiteral("DMY") : dateOrderOf(locale);
    int day = 0, month = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        const char16_t which = order[k].unicode();
        const bool yearPart = which == u'Y';
        // The digit counts also guard the order: "2026-02-01" under "DMY" has four digits in the
        // day's place and is refused, not reinterpreted.
        if (yearPart ? digits[k] != 2 && digits[k] != 4 : digits[k] > 2)
            return {};
        if (yearPart)
            year = digits[k] == 2 ? fullYearOfTwoDigits(parts[k], thisYear) : parts[k];
        else if (which == u'D')
            day = parts[k];
        else
            month = parts[k];
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1)
        return {};
    QTime time(0, 0);
    if (i < s.size()) {
        if (!s[i].isSpace())
            return {};
        while (i < s.size() && s[i].isSpace())
            ++i;
        // Text left after the time refuses the whole value, such as a fourth digit of the
        // fraction.
        if (!readTime(s, i, &time) || i != s.size())
            return {};
    }
    return wallClockDateTime(date, time);
}
