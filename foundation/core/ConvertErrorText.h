#pragma once
// The words for a value that is no number, date or time, as the user reads
// them after the message of the field or parameter that refused it, wherever
// the text was typed or read.

#include <QString>

QString notIntegerText(const QString &value);  // "'abc' není platné celé číslo"
QString notNumberText(const QString &value);   // "'abc' není platné číslo"
QString notDateTimeText(const QString &value); // "'abc' není platné datum a čas"
QString notDateText(const QString &value);     // "'abc' není platné datum"
QString notTimeText(const QString &value);     // "'abc' není platný čas"
