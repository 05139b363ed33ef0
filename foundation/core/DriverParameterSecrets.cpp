/*
 * Hides, seals and restores the secret values in a parameter text. One line walker, eachSecret(),
 * serves masking, unmasking and lookup: it copies everything else unchanged and lets a callback
 * replace each secret value. Sealed values carry a mark followed by hexadecimal digits, and
 * whatever does not match that form exactly is taken as clear text.
 */
#include "DriverParameterSecrets.h"

#include "GStrUtil.h"

#include <cctype>
#include <functional>

namespace DriverParameterSecrets {

namespace {

// Marks a stored value as scrambled; the scrambled bytes follow in hexadecimal.
constexpr char16_t kSealMark[] = u"{scrambled}";

// The hexadecimal digits behind the mark, or an empty view when the value is not in sealed form:
// "{scrambled}4" has an odd count and so passes for clear text.
QStringView sealedPart(QStringView stored)
{
    const QStringView mark(kSealMark);
    if (!stored.startsWith(mark))
        return {};
    const QStringView hex = stored.mid(mark.size());
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return {};
    // The range test comes first because isxdigit() is defined only for values an unsigned char
    // can hold.
    for (const QChar c : hex)
        if (c.unicode() > 0x7F || !std::isxdigit(c.unicode()))
            return {};
    return hex;
}

// The text with the value of every secret parameter replaced by what change
// makes of its name and value.
QString eachSecret(const QString &text, const std::function<QString(QStringView, const QString &)> &change)
{
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    // A text ending in a line break takes one more pass with an empty last line, which adds
    // nothing.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && isSecret(line.left(eq))) {
            result += line.left(eq + 1);
            result += change(line.left(eq), line.mid(eq + 1).toString());
        } else
            result += line;
        if (end >= text.size())
            break;
        // The line break as it was.
        qsizetype next = end + 1;
        // CR LF is taken as one break; otherwise the LF would begin an empty line of its own.
        if (text.at(end) == u'\r' && next < text.size() && text.at(next) == u'\n')
            ++next;
        result += QStringView(text).mid(end, next - end);
        start = next;
    }
    return result;
}

// The stored value of a parameter of the text; none when it is not there.
QString storedValue(const QString &text, QStringView name)
{
    QString found;
    // Uses the walk only to search and drops the text it returns. The first parameter of that name
    // counts, and an empty value is stored as non-null so that a later duplicate does not replace
    // it.
    eachSecret(text, [&](QStringView n, const QString &value) {
        if (found.isNull() && n.compare(name, Qt::CaseInsensitive) == 0)
            found = value.isNull() ? QStringLiteral("") : value;
        return value;
    });
    return found;
}

} // namespace

bool isSecret(QStringView parameterName)
{
    return parameterName.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QString sealed(const QString &clear)
{
    // A value already sealed is returned as it is, so sealing twice does not scramble twice.
    if (clear.isEmpty() || !sealedPart(clear).isEmpty())
        return clear;
    return QString::fromUtf16(kSealMark) + QString::fromLatin1(ScrambleStr(clear).toHex());
}

QString opened(const QString &stored)
{
    const QStringView hex = sealedPart(stored);
    if (hex.isEmpty())
        return stored;
    return UnscrambleStr(QByteArray::fromHex(hex.toLatin1()));
}

QString masked(const QString &text)
{
    return eachSecret(text, [](QStringView, const QString &value) {
        return value.isEmpty() ? value : QString::fromUtf16(kMask);
    });
}

QString unmasked(const QString &edited, const QString &stored)
{
    return eachSecret(edited, [&](QStringView name, const QString &value) {
        // Opening and sealing again turns a value stored in clear into a sealed one; a parameter
        // not found in stored ends up empty.
        if (value == QStringView(kMask))
            return sealed(opened(storedValue(stored, name)));
        return sealed(value);
    });
}

} // namespace DriverParameterSecrets
