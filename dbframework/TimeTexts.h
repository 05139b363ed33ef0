#pragma once
// Dates, times and durations as the restructuring and the restore write them
// into their logs: the locale's short date and long time.

#include "TDateTime.h"

#include <QString>

// The short date and the long time; the time is left out at exactly midnight.
QString dateTimeText(TDateTime value);
// The short date and the long time, always both.
QString dateAndTimeText(TDateTime value);
// A span of time (a difference of two moments) in the long time form.
QString durationText(TDateTime span);
