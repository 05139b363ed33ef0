/*
 * Compares texts in two ways: by the locale's order, cut down to a sign, and by single characters
 * in capitals, giving a difference.
 */
#include "ScriptTextOrder.h"

namespace kvorix::script {

namespace {

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

int ansiCompareStr(const QString &a, const QString &b)
{
    return sign(QString::localeAwareCompare(a, b));
}

int ansiCompareText(const QString &a, const QString &b)
{
    return sign(QString::localeAwareCompare(a.toLower(), b.toLower()));
}

qint64 compareText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = a.at(i), y = b.at(i);
        if (x == y)
            continue;
        // 'abc' against 'abD' first differs in capitals at C and D and gives 67 - 68 = -1.
        const char16_t ux = x.toUpper().unicode(), uy = y.toUpper().unicode();
        if (ux != uy)
            return qint64(ux) - qint64(uy);
    }
    return qint64(a.size() - b.size());
}

} // namespace kvorix::script
