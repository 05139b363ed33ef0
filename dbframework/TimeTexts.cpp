/*
 * Formats date-time values and time spans as text in the default locale, with one shared long time
 * format for all three functions.
 */
#include "TimeTexts.h"

#include <QDateTime>
#include <QLocale>

namespace {

// The locale's long time form without the time zone, which a wall-clock value
// does not have.
QString longTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // Removing the zone letter can leave a space at the end, as in "h:mm:ss AP ".
    return format.trimmed();
}

} // namespace

QString dateTimeText(TDateTime value)
{
    const QDateTime dt = dateTimeToQDateTime(value);
    if (!dt.isValid())
        return QString();
    const QString date = QLocale().toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() == QTime(0, 0))
        return date;
    return date + u' ' + dt.time().toString(longTimeFormat());
}

QString dateAndTimeText(TDateTime value)
{
    const QDateTime dt = dateTimeToQDateTime(value);
    if (!dt.isValid())
        return QString();
    return QLocale().toString(dt.date(), QLocale::ShortFormat) + u' ' + dt.time().toString(longTimeFormat());
}

QString durationText(TDateTime span)
{
    // A negative span counts as zero; the unit is days, so 0.5 gives 43200000 ms.
    const qint64 ms = qRound64((span < 0 ? 0 : span) * 86400000.0);
    // The remainder stays within the one day QTime can hold, so 1.25 days reads as six hours.
    return QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)).toString(longTimeFormat());
}
