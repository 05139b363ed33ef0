#pragma once
// The values the Orvel commands read and write: the status, the network
// settings, the reset counters, and the function and configuration blocks of
// both terminal types with the names and places of their values.

#include "TDateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace kvorix::orvel {

struct TOrvelStatus {
    TDateTime dateTime = 0;
    int cardCount = 0;
    int historyCount = 0;
};

struct TOrvelNetworkSettings {
    std::array<std::uint8_t, 4> ipAddress{};
    int udpPort = 0;
    std::array<std::uint8_t, 4> mask{};
    std::array<std::uint8_t, 4> gateway{};
    std::array<std::uint8_t, 4> onlineServerIP{};
    int onlineServerPort = 0;
    std::array<std::uint8_t, 6> macAddress{};

    // Four numbers joined by ".".
    static QString addressText(const std::array<std::uint8_t, 4> &address);
    // Six bytes as two upper-case hex digits each, joined by "-".
    QString macText() const;
};

struct TOrvelResetCounters {
    int powerFail = 0;
    int external = 0;
    int watchdog = 0;
    int crystalFail = 0;
};

// Function data (read AD, write AE without the read-only tail) and
// configuration (read B7, write B6) of type-1 terminals and type-2 control units.
using TTerminalFunctionInfo = std::array<std::uint8_t, 19>;
using TControlUnitFunctionInfo = std::array<std::uint8_t, 47>;
using TTerminalConfiguration = std::array<std::uint8_t, 24>;
using TControlUnitConfiguration = std::array<std::uint8_t, 33>;
constexpr int terminalFunctionWriteSize = 18;
constexpr int controlUnitFunctionWriteSize = 43;

// A named value of a block: its offset, its width (1, or 2 for a little-endian
// 16-bit value) and the tabs after its name in the connection test report.
struct TOrvelField {
    const char *name;
    int offset;
    int width;
    int tabs;
};

// The named values of each block in their order (unnamed bytes are left out).
std::span<const TOrvelField> terminalFunctionFields();
std::span<const TOrvelField> controlUnitFunctionFields();
std::span<const TOrvelField> terminalConfigurationFields();
std::span<const TOrvelField> controlUnitConfigurationFields();

int fieldValue(const std::uint8_t *block, const TOrvelField &field);
// Writes the named value (its low byte, or two bytes for a 16-bit value).
void setField(std::uint8_t *block, std::span<const TOrvelField> fields, const char *name, int value);

template <size_t N>
void setField(std::array<std::uint8_t, N> &block, std::span<const TOrvelField> fields, const char *name, int value)
{
    setField(block.data(), fields, name, value);
}

} // namespace kvorix::orvel
