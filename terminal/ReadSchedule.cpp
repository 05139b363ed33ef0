/*
 * Turns a schedule text into one of three forms, never, an interval or a sorted list of times of
 * day, and computes from it when the next read falls due. parse picks the form; nextDue and
 * describe test for never first and then take an empty time list to mean an interval. due rests on
 * nextDue, so the two agree.
 */
#include "ReadSchedule.h"

#include "GTranslate.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr std::chrono::seconds kMaxTolerance{30};
// Longer than a week is a mistake, not a schedule.
constexpr std::chrono::seconds kLongest{7 * 24 * 3600};

QDateTime at(const QDate &day, const QTime &time)
{
    return QDateTime(day, time);
}

} // namespace

std::chrono::seconds TReadSchedule::parseInterval(const QString &text)
{
    // Seven digits at most keep the product well inside qint64: 9999999h is about 3.6e10 s, which
    // the range check then refuses.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,7})\\s*([smh]?)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        throw EReadSchedule(gtr("Neplatný interval čtení \"%1\" (příklady: 30s, 5m, 1h).").arg(text.trimmed()));
    const qint64 number = match.captured(1).toLongLong();
    const QString unit = match.captured(2).toLower();
    const qint64 factor = unit == u"s" ? 1 : unit == u"h" ? 3600 : 60;
    const std::chrono::seconds interval{number * factor};
    if (interval.count() < 1 || interval > kLongest)
        throw EReadSchedule(
            gtr("Interval čtení \"%1\" musí být od 1 sekundy do 7 dnů.").arg(text.trimmed()));
    return interval;
}

TReadSchedule TReadSchedule::parse(const QString &text, std::chrono::seconds defaultInterval)
{
    TReadSchedule schedule;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        schedule.m_interval = defaultInterval;
        return schedule;
    }
    // Tested before the interval form, which would refuse "0" as shorter than a second.
    if (trimmed == u"0" || trimmed == u"-") {
        schedule.m_never = true;
        return schedule;
    }
    if (!trimmed.contains(u':')) {
        schedule.m_interval = parseInterval(trimmed);
        return schedule;
    }
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    static const QRegularExpression timeForm(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    for (const QString &part : trimmed.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = timeForm.match(part);
        // The form lets 25:00 through, but QTime makes it invalid, so it ends in the same error as
        // a malformed part.
        const QTime time = match.hasMatch() ? QTime(match.captured(1).toInt(), match.captured(2).toInt()) : QTime();
        if (!time.isValid())
            throw EReadSchedule(
                gtr("Neplatný čas čtení \"%1\" v \"%2\" (příklad: 7:00 12:30 18:00).").arg(part, trimmed));
        if (!schedule.m_times.contains(time))
            schedule.m_times << time;
    }
    // nextDue walks the times from both ends and relies on this order.
    std::sort(schedule.m_times.begin(), schedule.m_times.end());
    return schedule;
}

std::chrono::seconds TReadSchedule::tolerance() const
{
    // Whole seconds: 5m gives 30, 1m gives 6, and an interval under 10 s gives 0.
    return std::min(kMaxTolerance, m_interval / 10);
}

bool TReadSchedule::due(const QDateTime &last, const QDateTime &now) const
{
    const QDateTime next = nextDue(last, now);
    return next.isValid() && next <= now;
}

QDateTime TReadSchedule::nextDue(const QDateTime &last, const QDateTime &now) const
{
    if (m_never)
        return {};
    if (m_times.isEmpty()) {
        if (!last.isValid())
            return now;
        // With 5m, a read begun at 8:00:00 is due again from 8:04:30.
        const QDateTime next = last.addSecs((m_interval - tolerance()).count());
        return next <= now ? now : next;
    }
    // The latest time of the day that has passed and was not read since.
    for (auto it = m_times.crbegin(); it != m_times.crend(); ++it) {
        // For 7:00 and 12:30 at 13:00, a last read at 8:00 is before 12:30 and so due now; one at
        // 12:31 leads on to tomorrow's 7:00. Just the latest passed time counts, so several missed
        // ones give one read.
        const QDateTime moment = at(now.date(), *it);
        if (moment <= now) {
            if (!last.isValid() || last < moment)
                return now;
            break;
        }
    }
    for (const QTime &time : m_times)
        if (at(now.date(), time) > now)
            return at(now.date(), time);
    return at(now.date().addDays(1), m_times.first());
}

QString TReadSchedule::describe() const
{
    if (m_never)
        return gtr("nikdy");
    if (m_times.isEmpty()) {
        const qint64 s = m_interval.count();
        if (s % 3600 == 0)
            return gtr("každých %1 h").arg(s / 3600);
        if (s % 60 == 0)
            return gtr("každých %1 min").arg(s / 60);
        return gtr("každých %1 s").arg(s);
    }
    QStringList times;
    for (const QTime &time : m_times)
        times << time.toString(QStringLiteral("H:mm"));
    return gtr("v %1").arg(times.join(QStringLiteral(", ")));
}
