#pragma once
// When the unattended reader reads a terminal, by the terminal's setting
// (the column IntervalCteni):
//   empty                the reader's default interval (--every)
//   "30s", "5m", "1h"    every so many seconds, minutes or hours; a number
//                        alone counts minutes
//   "7:00 12:30 18:00"   at these times of every day (separated by blanks,
//                        commas or semicolons); a time missed while the reader
//                        did not run is caught up with once, the same day
//   "0" or "-"           never: the terminal is read by a clerk only
// An interval counts from the beginning of the last read; a read falls due a
// tenth of the interval early at most (30 s at most), so that a timer started
// every interval never misses one because the last read began a moment late.

#include "TGException.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <chrono>

KVORIX_EXCEPTION(EReadSchedule, TGException)

class TReadSchedule {
public:
    // Raises EReadSchedule saying what is wrong with the text.
    static TReadSchedule parse(const QString &text, std::chrono::seconds defaultInterval);
    // An interval alone ("30s", "5m", "1h", "15"): raises EReadSchedule.
    static std::chrono::seconds parseInterval(const QString &text);

    bool never() const { return m_never; }
    // Whether a read is due at now when the last began at last (invalid: never read).
    bool due(const QDateTime &last, const QDateTime &now) const;
    // The first moment from now on at which a read is due (now when it is due
    // already); invalid when it never is.
    QDateTime nextDue(const QDateTime &last, const QDateTime &now) const;
    // The text as a person reads it back: "každých 5 min", "v 7:00, 12:30", "nikdy".
    QString describe() const;

private:
    std::chrono::seconds tolerance() const;

    bool m_never = false;
    std::chrono::seconds m_interval{0};
    QList<QTime> m_times; // ascending
};
