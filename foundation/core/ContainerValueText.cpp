/*
 * Converts numbers and dates to text and back. The parsing functions trim the text, try the
 * program's locale first and then a fixed notation (C for floats, ISO for dates), and raise
 * EConvertError with the untrimmed text when nothing fits. Formatting and parsing share the same
 * locale helpers, so a change to a date or time pattern affects both directions.
 */
#include "ContainerValueText.h"

#include "ConvertErrorText.h"
#include "TGException.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

QLocale numberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString timeFormat(const QLocale &locale)
{
    // The locale's long time form without the time zone, which a stored value has not.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString dateFormat(const QLocale &locale)
{
    // Always four digits of the year: a two-digit year would not read back.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Checked first, because replacing "yy" inside "yyyy" would double it: "d.M.yy" becomes
    // "d.M.yyyy", and a four-digit pattern stays.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

qint32 parseInteger(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(notIntegerText(text));
    return value;
}

double parseFloat(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // Under a Czech locale "1,5" converts here, and "1.5" in the second try.
    double value = numberLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        throw EConvertError(notNumberText(text));
    return value;
}

TDateTime parseDateTime(const QString &text)
{
    const QLocale locale;
    const QString trimmed = text.trimmed();
    const QString date = dateFormat(locale);
    // The date alone comes second, for texts that formatDateTime() wrote without a time at
    // midnight.
    for (const QString &format : {date + u' ' + timeFormat(locale), date}) {
        const QDateTime value = locale.toDateTime(trimmed, format);
        if (value.isValid())
            return qDateTimeToDateTime(value);
    }
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (iso.isValid())
        return qDateTimeToDateTime(iso);
    throw EConvertError(notDateTimeText(text));
}

qint32 truncateToInteger(double value)
{
    const double t = std::trunc(value);
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // check follows the truncation, so 2147483647.9 passes as 2147483647.
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        throw EConvertError(notIntegerText(QString::number(value)));
    return qint32(t);
}

QString formatFloatGeneral(double value)
{
    return numberLocale().toString(value, 'g', 15);
}

QString formatFloatFixed(double value, int decimals)
{
    return numberLocale().toString(value, 'f', decimals);
}

QString formatDateTime(TDateTime value)
{
    const QLocale locale;
    const QDateTime dt = dateTimeToQDateTime(value);
    const QString date = locale.toString(dt.date(), dateFormat(locale));
    if (dt.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(dt.time(), timeFormat(locale));
}
