/*
 * Sets the refused value, in quotes, into a Czech sentence for its kind; the value parsers raise
 * the integer, number and date-time ones as EConvertError.
 */
#include "ConvertErrorText.h"

QString notIntegerText(const QString &value) { return QStringLiteral("'%1' není platné celé číslo").arg(value); }
QString notNumberText(const QString &value) { return QStringLiteral("'%1' není platné číslo").arg(value); }
QString notDateTimeText(const QString &value) { return QStringLiteral("'%1' není platné datum a čas").arg(value); }
QString notDateText(const QString &value) { return QStringLiteral("'%1' není platné datum").arg(value); }
QString notTimeText(const QString &value) { return QStringLiteral("'%1' není platný čas").arg(value); }
