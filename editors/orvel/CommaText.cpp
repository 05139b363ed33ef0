/*
 * Converts a list of strings to one comma-separated text and back; the reader walks the text once
 * with an index that all its loops share.
 */
#include "CommaText.h"

namespace kvorix::editors::orvel {

QString toCommaText(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        // An empty item is quoted as well, since a list holding one empty item would otherwise
        // give the same text as an empty list.
        const bool quote = item.isEmpty() || item.contains(u' ') || item.contains(u',') || item.contains(u'"');
        if (!quote) {
            out << item;
            continue;
        }
        QString quoted = item;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out << u'"' + quoted + u'"';
    }
    return out.join(u',');
}

QStringList fromCommaText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i) <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // Within quotes a doubled quote is one literal quote and a lone one ends the
                    // item.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) > u' ' && text.at(i) != u',')
                item += text.at(i++);
        }
        items << item;
        skipBlanks();
        // A comma at the end adds no item, but two in a row do: "a," gives one item, "a,,b" gives
        // three.
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

} // namespace kvorix::editors::orvel
