#pragma once
// Network addresses and ports as the maintenance page's fields hold them. An
// address is four decimal parts 0 to 255 joined by "."; a port 1 to 65535.
// Nothing is wrapped into a byte: a value out of its range fails with
// EConvertError naming it.

#include <QString>
#include <array>
#include <cstdint>

namespace kvorix::editors::orvel {

std::array<std::uint8_t, 4> parseNetworkAddress(const QString &text);
int parseNetworkPort(const QString &text);
bool isZeroAddress(const std::array<std::uint8_t, 4> &address);

} // namespace kvorix::editors::orvel
