/*
 * Keeps a running CRC-8 with one lookup per byte in a 256-entry table that the bitwise step fills
 * at compile time. Both overloads fold bytes into the value passed in and return it, so a frame
 * can be processed in pieces by feeding each result into the next call.
 */
#include "TarnikCheckByte.h"

#include <array>

namespace kvorix::tarnik {

namespace {

constexpr std::uint8_t stepByte(std::uint8_t crc, std::uint8_t byte)
{
    for (int bit = 0; bit < 8; ++bit) {
        const bool differ = ((crc ^ byte) & 1) != 0;
        crc = static_cast<std::uint8_t>(crc >> 1);
        // 0x8C is the polynomial's 0x31 with its bits mirrored, because the register shifts right.
        if (differ)
            crc ^= 0x8C;
        byte = static_cast<std::uint8_t>(byte >> 1);
    }
    return crc;
}

constexpr std::array<std::uint8_t, 256> makeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = stepByte(static_cast<std::uint8_t>(i), 0);
    return table;
}

// The eight steps of one byte depend only on crc ^ byte.
constexpr std::array<std::uint8_t, 256> kTable = makeTable();

} // namespace

std::uint8_t updateCheckByte(std::uint8_t checkByte, std::uint8_t byte)
{
    return kTable[static_cast<std::uint8_t>(checkByte ^ byte)];
}

std::uint8_t updateCheckByte(std::uint8_t checkByte, QByteArrayView bytes)
{
    for (const char c : bytes)
        checkByte = kTable[static_cast<std::uint8_t>(checkByte ^ static_cast<std::uint8_t>(c))];
    return checkByte;
}

} // namespace kvorix::tarnik
