#include "THistoryFileLine.h"

namespace {

// A field as the line can carry it: the line has no quoting, so a comma or a
// line end inside a field would shift the fields after it or start a line of
// its own (a record nobody took); such characters, and the other controls,
// become "?", as a character outside the file's code page does.
QString field(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c == u',' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return result;
}

} // namespace

QString historyFileLine(const QString &inTerminalID, const QString &keyID, const QString &operationID,
                        TDateTime timeStamp)
{
    quint16 year, month, day, hour, minute, second, ms;
    DecodeDate(timeStamp, year, month, day);
    DecodeTime(timeStamp, hour, minute, second, ms);
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return field(inTerminalID) + u',' + field(keyID) + u',' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
        + two(month) + two(day) + u',' + field(operationID) + u',' + two(hour) + u':' + two(minute) + u':'
        + two(second) + QStringLiteral("\r\n");
}
