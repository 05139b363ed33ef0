#pragma once
// The check byte of Tarnik frames: CRC-8 of polynomial x^8 + x^5 + x^4 + 1,
// bits least significant first, initial value 0, no final inversion.
// "123456789" gives 0xA1.

#include <QByteArrayView>
#include <cstdint>

namespace kvorix::tarnik {

std::uint8_t updateCheckByte(std::uint8_t checkByte, std::uint8_t byte);
std::uint8_t updateCheckByte(std::uint8_t checkByte, QByteArrayView bytes);

} // namespace kvorix::tarnik
