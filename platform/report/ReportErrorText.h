#pragma once
// The messages of the runtime library that reports and their scripts raise
// (conversions, division by zero, overflow) as the program shows them to a
// user: in Czech. Scripts still see and compare the library's own texts; only
// what a report shows is translated. Any other message is left as it is.

#include <QString>

namespace ReportErrorText {

QString inCzech(const QString &message);

} // namespace ReportErrorText
