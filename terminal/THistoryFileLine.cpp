#include "THistoryFileLine.h"

QString historyFileLine(const QString &inTerminalID, const QString &keyID, const QString &operationID,
                        TDateTime timeStamp)
{
    quint16 year, month, day, hour, minute, second, ms;
    DecodeDate(timeStamp, year, month, day);
    DecodeTime(timeStamp, hour, minute, second, ms);
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return inTerminalID + u',' + keyID + u',' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + two(month)
        + two(day) + u',' + operationID + u',' + two(hour) + u':' + two(minute) + u':' + two(second)
        + QStringLiteral("\r\n");
}
