#pragma once
// How the Orvel commands write values into bytes: BCD, reversed bytes, card
// identifiers, plan slots, fixed-width texts and the card balance.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kvorix::orvel {

// A text taken as a hexadecimal number ("$" is put in front unless the text has
// one); 0 when it is no valid number.
int HexStrToInt(const QString &text);
// Upper-case hexadecimal digits, at least width of them.
QString IntToHexStr(int value, int width);

// 23 becomes 23 hex: the decimal text read as hexadecimal, its low byte.
std::uint8_t toBcd(int value);
// 23 hex becomes 23; a half-byte above 9 raises EConvertError.
int fromBcd(std::uint8_t byte);

// Bit 0 exchanged with bit 7, 1 with 6, 2 with 5, 3 with 4.
std::uint8_t ReverseBits(std::uint8_t byte);

// The 5 bytes of a card key: its first 10 characters as five pairs of hex
// digits (a pair that is no hex number gives 0). A key shorter than 10
// characters raises TGException "Chybná délka kódu identifikačního média: " + key.
std::array<std::uint8_t, 5> cardIdentifier(const QString &key);
// Whether every character of the key's first 10 is a hex digit, so that the
// card identifier is the key's own and not a 0 put in for a pair.
bool isHexCardKey(const QString &key);
// 5 bytes written out as 10 upper-case hex digits.
QString cardIdentifierText(const std::uint8_t *bytes);

// The items of a ";"-separated list; runs of ";" count as one separator.
QStringList listItems(const QString &text, QChar separator = u';');
// The n-th item (from 1) as an Integer; 0 when absent or no number.
int listNumber(const QStringList &items, int n);
// A plan slot: the plan index + 1, or 0 for an item that is no number.
std::uint8_t planSlot(const QString &item);

// A text in the ANSI code page, cut to width bytes and padded with spaces.
QByteArray ansiField(const QString &text, int width);

// A balance in days as the card record holds it: whole hours and minutes of
// its magnitude, and its sign. The field holds at most 799 hours 59 minutes;
// a larger balance is written as that.
struct TOrvelSaldo {
    bool negative = false;
    int hours = 0;
    int minutes = 0;
};
TOrvelSaldo encodeSaldo(double days);

} // namespace kvorix::orvel
