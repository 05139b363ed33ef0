#pragma once
// The syntax of row restrictions, which list filters share for their value
// lists: items separated by ";" (runs of ";" count as one), each "NULL" (any
// case), a range "low..high" split at the first ".." with either bound
// optional, or one value. Values are written as the user types them in the
// program's locale (QLocale()); ISO dates ("2024-03-01") and a decimal point
// are understood as well. Booleans are the words TRUE T YES Y ANO A 1 and
// FALSE F NO NOT NE N 0, in any case.

#include "TDBStructure.h"
#include "TDbTypes.h"
#include "TDateTime.h"

#include <QList>
#include <QString>

// How the values of a column compare; None for columns that are not restricted.
enum class TRestrictionKind { None, Text, Integer, Boolean, Real, Date, Time, DateTime };
TRestrictionKind restrictionKindOf(TFieldType type);
// The data layer's type of a column of the structure definition.
TFieldType fieldTypeOfKind(TDBFieldKind kind);

struct TRestrictionItem {
    enum class Kind { Null, Value, Range };
    Kind kind = Kind::Value;
    QString value;        // of a single value; the item as written for a range
    QString lower, upper; // of a range; empty when the bound is missing
};

QList<TRestrictionItem> parseRestriction(const QString &restriction);
TRestrictionItem parseRestrictionItem(const QString &item);

// Values read as the user types them; false when the text does not convert.
bool readRestrictionInteger(const QString &text, qint64 &value);
bool readRestrictionReal(const QString &text, double &value);
bool readRestrictionBoolean(const QString &text, bool &value);
bool readRestrictionDate(const QString &text, TDateTime &value);
bool readRestrictionTime(const QString &text, TDateTime &value);
bool readRestrictionDateTime(const QString &text, TDateTime &value);
