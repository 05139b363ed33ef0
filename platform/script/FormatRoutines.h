#pragma once
// The platform's text forms of numbers, money, dates and times, as scripts call
// them: FloatToStr and FloatToStrF, FormatFloat with its picture ("#,##0.00"),
// Format with its "%d %5.2f %s" specifiers, FormatDateTime ("dd.mm.yyyy hh:nn"),
// and the readers StrToInt, StrToFloat, StrToDate and the rest. Numbers are
// rounded half away from zero on their decimal digits (at most 18 significant);
// conversions that fail raise EConvertError with the platform's texts.

#include "TDateTime.h"
#include "TScriptFormatSettings.h"
#include "TScriptValue.h"

#include <QString>
#include <vector>

namespace kvorix::script {

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

QString floatToStrF(double value, FloatFormat format, int precision, int digits, const TScriptFormatSettings &fs);
// General format, 15 significant digits.
QString floatToStr(double value, const TScriptFormatSettings &fs);
// A currency value (scaled by 10000) in general format: up to four decimals.
QString currToStr(qint64 scaled, const TScriptFormatSettings &fs);
QString formatFloat(const QString &format, double value, const TScriptFormatSettings &fs);
// A value outside the years 1 to 9999 raises EConvertError (raiseInvalidDateValue).
QString formatDateTime(const QString &format, TDateTime value, const TScriptFormatSettings &fs);
[[noreturn]] void raiseInvalidDateValue(TDateTime value);
QString format(const QString &format, const std::vector<TScriptValue> &args, const TScriptFormatSettings &fs);

QString dateToStr(TDateTime value, const TScriptFormatSettings &fs);
QString timeToStr(TDateTime value, const TScriptFormatSettings &fs);
QString dateTimeToStr(TDateTime value, const TScriptFormatSettings &fs);

// Decimal and "$" hexadecimal (also "0x"), spaces in front allowed.
bool tryStrToInt64(const QString &text, qint64 &value);
qint64 strToInt64(const QString &text);
// Integer range only; "'%s' is not a valid integer value" otherwise.
int strToInt(const QString &text);
bool tryStrToFloat(const QString &text, double &value, const TScriptFormatSettings &fs);
double strToFloat(const QString &text, const TScriptFormatSettings &fs);
bool tryStrToCurr(const QString &text, qint64 &scaled, const TScriptFormatSettings &fs);
// Dates in the order of the short date format, with the date separator (or
// "/" "." "-"); a missing year is this year's, a two-digit year falls in the
// century window (79 years back to 20 ahead).
bool tryStrToDate(const QString &text, TDateTime &value, const TScriptFormatSettings &fs);
bool tryStrToTime(const QString &text, TDateTime &value, const TScriptFormatSettings &fs);
bool tryStrToDateTime(const QString &text, TDateTime &value, const TScriptFormatSettings &fs);
TDateTime strToDate(const QString &text, const TScriptFormatSettings &fs);
TDateTime strToTime(const QString &text, const TScriptFormatSettings &fs);
TDateTime strToDateTime(const QString &text, const TScriptFormatSettings &fs);

// Currency arithmetic on scaled values: rounded half away from zero.
qint64 currencyFromDouble(double value);
double currencyToDouble(qint64 scaled);

} // namespace kvorix::script
