#pragma once
// Shorthand entry of dates and times into fields, and times shown without
// seconds. Typed into a date field (the date separator a full stop, today 20
// June 2024): 5 gives 5.6.2024, 0503 gives 5.3.2024, 050324 and 5/3/23 give
// 5.3.2023 and 5.3.2024 ..., "+" or "*" gives today. Typed into a time field:
// 7 gives 7:00, 730 and 0730 give 7:30, 073015 gives 7:30:15.
//
// The handlers are plain functions set as the fields' text-entry and display
// hooks; installing skips a field that has a text-entry hook of its own, and
// removing takes away only these handlers.

#include "TDateTime.h"

#include <QString>
#include <functional>

class TDataSet;
class TField;

// Which handlers a field gets: time fields and date-time fields whose display
// format begins with "h" the time handlers, date fields and date-time fields
// whose format has no lower-case "h" the date handler, others none.
enum class TDateEntryKind { None, Date, Time };
TDateEntryKind dateEntryKindOf(const TField &field);

// The shorthand handlers. A typed text that is not a date (time) gets the
// prefix "Pole "%s" má chybně zadané datum!" ("... čas!") and the reason; the
// field keeps its value.
void DateFieldSetText(TField &field, const QString &text);
void TimeFieldSetText(TField &field, const QString &text);
// Empty for null and for exactly 0; "h:nn:ss" with seconds, else "h:nn".
QString TimeFieldGetText(const TField &field, bool displayText);

void installDateEntry(TField &field);
void removeDateEntry(TField &field);
void installDateEntry(TDataSet &dataSet);
void removeDateEntry(TDataSet &dataSet);

// The date the shorthand counts from; the machine's date unless replaced (tests).
void setDateEntryToday(std::function<TDateTime()> today);
