/*
 * Writes the origin behind each mailed line and takes it apart again. linesWithOrigin parses each
 * line to number equal records within one message; lineText and lineOrigin both look for the last
 * separator, so they must agree with the form written here.
 */
#include "MailLineOrigin.h"

#include <QHash>

#include <cmath>

namespace kvorix::driver::ombrel {

namespace {

constexpr char16_t kSeparator = u'\x1f';

// Only lowercase hex passes, so a hash written in capitals would not be found again as an origin.
bool isMailHash(QStringView text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

} // namespace

QStringList linesWithOrigin(const QByteArray &mailHash, const QStringList &lines, const KeyPart &keyPart)
{
    const QString mail = QString::fromLatin1(mailHash);
    QHash<QString, int> seen;
    QStringList marked;
    marked.reserve(lines.size());
    for (const QString &line : lines) {
        HistoryRecord record;
        try {
            record = parseHistoryLine(line, keyPart);
        } catch (const std::exception &) {
            // The read sets it aside; only its own text is read.
            marked << line + QChar(kSeparator);
            continue;
        }
        // The stamp counts days, so times 86400 it is whole seconds (0.25 gives 21600), and
        // rounding removes floating-point noise. Lines that differ only in padding share a key. No
        // field holds the separator, as parseHistoryLine refuses control characters, so fields
        // cannot run together.
        const QString key = record.terminalID + QChar(kSeparator) + record.keyID + QChar(kSeparator)
            + record.operationID + QChar(kSeparator)
            + QString::number(std::llround(double(record.timeStamp) * 86400.0));
        // A new key starts at 0, so the first copy is number 1, the lowest lineOrigin accepts.
        const int copy = ++seen[key];
        marked << line + QChar(kSeparator) + mail + u'#' + QString::number(copy);
    }
    return marked;
}

QStringView lineText(QStringView line)
{
    const qsizetype separator = line.lastIndexOf(QChar(kSeparator));
    if (separator < 0)
        return line;
    // Only what the import wrote is taken off: any other separator is the
    // line's own, a control character that refuses it.
    if (separator + 1 == line.size() || !lineOrigin(line).mail.isEmpty())
        return line.left(separator);
    return line;
}

LineOrigin lineOrigin(QStringView line)
{
    const qsizetype separator = line.lastIndexOf(QChar(kSeparator));
    if (separator < 0)
        return {};
    const QStringView origin = line.mid(separator + 1);
    const qsizetype mark = origin.indexOf(u'#');
    if (mark < 0 || !isMailHash(origin.left(mark)))
        return {};
    bool ok = false;
    const int copy = origin.mid(mark + 1).toInt(&ok);
    if (!ok || copy < 1)
        return {};
    return {origin.left(mark).toString(), copy};
}

} // namespace kvorix::driver::ombrel
