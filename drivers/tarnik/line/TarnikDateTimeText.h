#pragma once
// Dates and times as the Tarnik terminals read and write them. The forms are
// fixed ("." between date parts, ":" between time parts), whatever the
// computer's regional settings say.

#include "TDateTime.h"

#include <QString>

namespace kvorix::tarnik {

// "dd.mm.yy"
QString formatTerminalDate(TDateTime value);
// "hh:nn:ss"
QString formatTerminalTime(TDateTime value);
// "hhnn" of a time of day
QString formatHourMinute(TDateTime value);
// "ddmmyyhhnn"
QString formatCompactDateTime(TDateTime value);
// "yyyymmdd"
QString formatLogDate(TDateTime value);

// "h:nn" or "h:nn:ss" -> a time of day; EConvertError "'x' není platný čas".
TDateTime parseTerminalTime(const QString &text);
// "d.m.yyyy" (or "d.m.yy") with an optional time as above, separated by
// spaces; EConvertError "'x' není platné datum a čas".
TDateTime parseTerminalDateTime(const QString &text);

} // namespace kvorix::tarnik
