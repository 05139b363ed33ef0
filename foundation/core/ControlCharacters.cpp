/*
 * Decides by code point what counts as a control character, and rebuilds texts one character at a
 * time with those replaced by escapes.
 */
#include "ControlCharacters.h"

bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool holdsControlCharacter(QStringView text)
{
    // Single UTF-16 units are enough here, as no surrogate falls in the control ranges.
    for (const QChar c : text)
        if (isControlCharacter(c.unicode()))
            return true;
    return false;
}

void appendVisible(QString &out, char32_t c, bool keepLineBreaks)
{
    const bool lineBreak = c == u'\t' || c == u'\r' || c == u'\n';
    if (!isControlCharacter(c) || (keepLineBreaks && lineBreak))
        out += QString::fromUcs4(&c, 1);
    else if (c > 0xFF)
        out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
}

QString withVisibleControls(const QString &text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    // Whole code points, so that a surrogate pair is appended as one character.
    for (const char32_t c : text.toUcs4())
        appendVisible(out, c, keepLineBreaks);
    return out;
}
