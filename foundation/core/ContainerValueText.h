#pragma once
// Text forms of the configuration container's values (and of the data layer's
// numbers): how numbers and dates are written as text and read back, in the
// locale of the program (QLocale()).
// A text that does not convert raises EConvertError.

#include "TDateTime.h"

#include <QString>

qint32 parseInteger(const QString &text);
double parseFloat(const QString &text);
TDateTime parseDateTime(const QString &text);
// Toward zero; a value outside the 32-bit range raises EConvertError.
qint32 truncateToInteger(double value);
// General format, up to 15 significant digits.
QString formatFloatGeneral(double value);
// The decimals given, no digit grouping.
QString formatFloatFixed(double value, int decimals);
// Short date, a space and the time with seconds; the time is left out at midnight.
QString formatDateTime(TDateTime value);
