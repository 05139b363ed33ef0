/*
 * Builds single lines of the exchange files as text, without the line end. Each line function
 * passes its names and keys through exchangeField(), so the commas it adds itself stay the only
 * separators. Nothing here keeps state or touches a file.
 */
#include "OmbrelExchangeLines.h"

#include <cmath>

namespace kvorix::driver::ombrel {

QString exchangeField(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Steps over the CR so that the pair gives one space: "a" CR LF "b" becomes "a b", while
        // LF CR gives two spaces.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        result += (c == u',' || c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    return result;
}

QString operationLine(const QString &operationID, const QString &operationName)
{
    return exchangeField(operationID) + u',' + exchangeField(operationName);
}

QString defaultTimeLine(TDateTime timeFrom, const QString &operationID)
{
    quint16 hour = 0, minute = 0, second = 0, msec = 0;
    // Seconds are decoded but not used, so 7:05:59 gives "07:05" and is not rounded up.
    DecodeTime(timeFrom, hour, minute, second, msec);
    return QStringLiteral("%1:%2,").arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'))
        + exchangeField(operationID);
}

QString balanceText(double saldo)
{
    // Counted in whole milliseconds first, so that 0.1 day is 2:24 and not 2:23.
    // A balance beyond any working life (or no number at all) cannot be counted.
    double milliseconds = std::round(std::fabs(saldo) * 86400000.0);
    // Must come before the cast, as converting a double that long long cannot hold is undefined.
    if (!std::isfinite(milliseconds) || milliseconds > 1e15)
        milliseconds = 0;
    // 0.1 day is 8640000 ms, which gives 144 minutes and so 2:24; part of a minute is dropped.
    const auto minutes = static_cast<long long>(milliseconds / 60000.0);
    return QStringLiteral("%1%2:%3")
        .arg(saldo < 0 ? QStringLiteral("-") : QString())
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString saldoLine(const QString &keyID, const QString &lastName, const QString &firstName, double saldo)
{
    return exchangeField(keyID) + u',' + exchangeField(lastName) + u'_' + exchangeField(firstName)
        + QLatin1String(",0:00,") + balanceText(saldo) + QLatin1String(",0,0:00");
}

} // namespace kvorix::driver::ombrel
