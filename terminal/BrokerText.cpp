/*
 * Refuses control characters in text bound for the broker and makes those in its replies visible.
 * Raw replies are decoded here one UTF-8 sequence at a time, with bytes that decode to nothing
 * escaped singly; texts already decoded go whole to the shared control-character helper.
 */
#include "BrokerText.h"

#include "ControlCharacters.h"
#include "TTerminalBrokerClient.h"

namespace {

QString escaped(uint value)
{
    return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
}

// The length of the UTF-8 sequence at i and its character; 0 when the bytes
// there are none (a stray or missing continuation, an overlong form, a
// surrogate, a value past U+10FFFF).
int utf8Sequence(QByteArrayView bytes, qsizetype i, char32_t &c)
{
    const auto byte = [&](qsizetype k) { return uchar(bytes[k]); };
    const uchar lead = byte(i);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the
    // reply never indexes past it.
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // The lead byte's minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is
    // refused.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool holdsBrokerControlCharacter(const QString &text)
{
    return holdsControlCharacter(text);
}

void checkBrokerRequestText(const QString &caption, const QString &text)
{
    if (holdsBrokerControlCharacter(text))
        throw TTerminalBrokerClientException(
            QStringLiteral("%1 nesmí obsahovat řídicí znaky (konec řádku, tabulátor a podobné)!").arg(caption));
}

QString visibleBrokerBytes(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t c = 0;
        const int length = utf8Sequence(bytes, i, c);
        // Only one byte is consumed, so a good character after a bad one survives: E2 41 gives
        // "\xe2" and then A.
        if (length == 0) {
            out += escaped(uchar(bytes[i]));
            ++i;
            continue;
        }
        appendVisible(out, c, true);
        i += length;
    }
    return out;
}

QString visibleBrokerText(const QString &text)
{
    return withVisibleControls(text, true);
}
