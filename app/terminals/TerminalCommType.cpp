/*
 * Reduces the offered text to its distinct numeric codes and decides by how many remain.
 */
#include "TerminalCommType.h"

#include <QStringList>

std::optional<int> commTypeForChoice(const QString &offered, std::optional<int> held)
{
    QList<int> codes;
    for (const QString &word : offered.split(u';', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = word.trimmed().toInt(&ok);
        // Repeats must not count: "3; 3" leaves one code, which is then taken as the only offer.
        if (ok && !codes.contains(code))
            codes << code;
    }
    if (codes.isEmpty())
        return held;
    if (codes.size() == 1)
        return codes.first();
    if (held && codes.contains(*held))
        return held;
    return std::nullopt;
}
