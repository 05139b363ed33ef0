#pragma once
// How scripts compare texts. In the order of the language (the program's
// locale, QLocale's default): AnsiCompareStr, and without regard to case
// AnsiCompareText; a string list compares its lines so, as the platform's
// CompareStrings does. CompareText and SameText compare character by
// character, the letters of every alphabet without regard to case, so that
// SameText('čára', 'ČÁRA') and CompareText of the pair agree.

#include <QString>

namespace kvorix::script {

// -1, 0 or 1.
int ansiCompareStr(const QString &a, const QString &b);
int ansiCompareText(const QString &a, const QString &b);
// The difference of the first characters that differ in capitals, else of the lengths.
qint64 compareText(const QString &a, const QString &b);
inline bool sameText(const QString &a, const QString &b) { return compareText(a, b) == 0; }

} // namespace kvorix::script
