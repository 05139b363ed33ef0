#pragma once
// How the terminal pages show the masks of their rows: relay masks as the
// numbers of their relays, weekday masks (Monday 1 to Sunday 64) as the day
// abbreviations.

#include <QString>
#include <array>

// "Po ", "Út ", ... "Ne " for the days set, run together in week order.
QString weekDayText(int mask);
// The weekday mask of seven day boxes, Monday first.
int weekDayMask(const std::array<bool, 7> &days);
bool weekDayChecked(int mask, int day); // day 0 is Monday

// Relays of a permanent closure: all 32, joined by ", ".
QString closureRelayText(qint32 mask);
// Relays of a default operation time: relays 1 to 16 only, joined by ",".
QString defaultTimeRelayText(qint32 mask);
// Relays an operation opens: all 32, joined by ",", empty for 0.
QString operationRelayText(qint32 mask);
