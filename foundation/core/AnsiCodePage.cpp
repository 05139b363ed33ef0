/*
 * Converts between stored single-byte text and QString through one table for the upper 128 bytes;
 * bytes below 0x80 are the same in both directions. Reading indexes the table directly, while
 * writing searches a sorted reverse of it, made from the same table on first use, so the two
 * directions cannot drift apart. Reading cannot fail; writing puts '?' for what the table lacks.
 */
#include "AnsiCodePage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Characters of the bytes 0x80 to 0xFF. The five bytes the code page leaves
// undefined stand for the C1 control of the same number, as the system's own
// conversion does, so that any byte string survives a trip through text.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The reverse of kHighHalf, built once: a sorted list of (character, byte).
struct Reverse {
    std::array<std::pair<char16_t, unsigned char>, 128> entries{};
    int size = 0;
    Reverse()
    {
        for (int i = 0; i < 128; ++i)
            entries[size++] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
        // Pairs sort by character first, which is the order the binary search in find() relies on.
        std::sort(entries.begin(), entries.begin() + size);
    }
    int find(char16_t c) const
    {
        const auto end = entries.begin() + size;
        // Byte 0 is below every stored byte, so the search stops at the entry of c itself if there
        // is one: 0x20AC finds byte 0x80. A character not in the table gives -1.
        const auto it = std::lower_bound(entries.begin(), end, std::make_pair(c, static_cast<unsigned char>(0)));
        return it != end && it->first == c ? it->second : -1;
    }
};

} // namespace

QString fromAnsi(QByteArrayView bytes)
{
    QString result(bytes.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Byte 0x8A, for example, reads entry 10, which is 0x0160.
        out[i] = b < 0x80 ? QChar(b) : QChar(kHighHalf[b - 0x80]);
    }
    return result;
}

QByteArray toAnsi(QStringView text, qsizetype *unheld)
{
    static const Reverse reverse;
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            result.append(static_cast<char>(c));
            continue;
        }
        // Steps over the low half of a pair; the high half left in c is in no table entry, so the
        // pair gives a single '?'. A lone surrogate gives one too.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        const int b = reverse.find(c);
        result.append(b >= 0 ? static_cast<char>(b) : '?');
        // Added to the caller's count, which is not reset here, so one counter can run over
        // several texts.
        if (b < 0 && unheld)
            ++*unheld;
    }
    return result;
}
