/*
 * Converts between program values and the bytes or texts of the Orvel commands. HexStrToInt and
 * IntToHexStr are the base: BCD and card identifiers are built on them. Bad input is handled in
 * two ways: the lenient conversions answer 0, while fromBcd and cardIdentifier throw. No state is
 * kept between calls.
 */
#include "OrvelCoding.h"

#include "AnsiCodePage.h"
#include "ConvertErrorText.h"
#include "TGException.h"

#include <cmath>

namespace kvorix::orvel {

int HexStrToInt(const QString &text)
{
    const QString s = text.contains(u'$') ? text : u'$' + text;
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
        negative = s.at(i++) == u'-';
    // After spaces and a sign the "$" must come next: "-$10" gives -16, but "1$0" gives 0.
    if (i >= s.size() || s.at(i) != u'$')
        return 0;
    ++i;
    const qsizetype digits = s.size() - i;
    if (digits < 1 || digits > 8)
        return 0;
    bool ok = false;
    const quint32 value = s.mid(i).toUInt(&ok, 16);
    if (!ok)
        return 0;
    // Eight digits fill all 32 bits, so "$FFFFFFFF" comes out as -1. Negating while still unsigned
    // avoids signed overflow.
    return static_cast<qint32>(negative ? 0u - value : value);
}

QString IntToHexStr(int value, int width)
{
    // A negative value shows its 32-bit pattern, -1 as FFFFFFFF. Text longer than width is not
    // cut.
    return QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(width, u'0');
}

// Only 0 to 99 survive whole: 123 becomes 123 hex and keeps just 23 hex.
std::uint8_t toBcd(int value) { return static_cast<std::uint8_t>(HexStrToInt(QString::number(value)) & 0xFF); }

int fromBcd(std::uint8_t byte)
{
    // 2A hex becomes "2A", which fails as a decimal number and ends up in the error text.
    const QString digits = IntToHexStr(byte, 1);
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(notIntegerText(digits));
    return value;
}

std::uint8_t ReverseBits(std::uint8_t byte)
{
    std::uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (byte & (1u << bit))
            result |= static_cast<std::uint8_t>(0x80u >> bit);
    return result;
}

std::array<std::uint8_t, 5> cardIdentifier(const QString &key)
{
    if (key.size() < 10)
        throw TGException(QStringLiteral("Chybná délka kódu identifikačního média: ") + key);
    std::array<std::uint8_t, 5> bytes{};
    for (int i = 0; i < 5; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(HexStrToInt(key.mid(2 * i, 2)) & 0xFF);
    return bytes;
}

bool isHexCardKey(const QString &key)
{
    if (key.size() < 10)
        return false;
    for (const QChar c : QStringView(key).left(10)) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, because Unicode digit tests would also accept digits of other
        // scripts.
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

QString cardIdentifierText(const std::uint8_t *bytes)
{
    QString text;
    text.reserve(10);
    for (int i = 0; i < 5; ++i)
        text += IntToHexStr(bytes[i], 2);
    return text;
}

// Dropped empty items shift the numbering: in "1;;3" listNumber finds 3 as item 2.
QStringList listItems(const QString &text, QChar separator) { return text.split(separator, Qt::SkipEmptyParts); }

int listNumber(const QStringList &items, int n)
{
    if (n < 1 || n > items.size())
        return 0;
    bool ok = false;
    const int value = items.at(n - 1).trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::uint8_t planSlot(const QString &item)
{
    bool ok = false;
    const int index = item.trimmed().toInt(&ok);
    // Index 0 goes out as 1, which keeps it apart from the 0 of an item that is no number.
    return ok ? static_cast<std::uint8_t>((index + 1) & 0xFF) : 0;
}

QByteArray ansiField(const QString &text, int width)
{
    // Cut twice: first by characters, then by bytes, in case a character takes more than one byte.
    QByteArray bytes = toAnsi(QStringView(text).left(width)).left(width);
    if (bytes.size() < width)
        bytes.append(width - bytes.size(), ' ');
    return bytes;
}

TOrvelSaldo encodeSaldo(double days)
{
    TOrvelSaldo saldo;
    saldo.negative = days < -0.00000001;
    // The small addition keeps a product that rounds just below a whole hour or minute from losing
    // that unit in floor.
    const double totalHours = std::fabs(days) * 24 + 0.0000001;
    const double hours = std::floor(totalHours);
    // Tested before the conversion to int, which is undefined for values out of range. NaN needs
    // isfinite, since it compares false with 799.
    if (!std::isfinite(totalHours) || hours > 799) {
        // Three bits of hundreds hold 799 hours at most; more would spill into the sign.
        saldo.hours = 799;
        saldo.minutes = 59;
        return saldo;
    }
    saldo.hours = static_cast<int>(hours);
    // Minutes are cut, not rounded: -0.51 days is 12.24 hours, stored as negative, 12 hours, 14
    // minutes.
    saldo.minutes = static_cast<int>(std::floor((totalHours - hours) * 60));
    return saldo;
}

} // namespace kvorix::orvel
