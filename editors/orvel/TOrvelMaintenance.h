#pragma once
// The maintenance commands the Orvel parameter dialog sends to a terminal:
// reset, memory allocation, the number of a reader head, the connection test,
// the network settings, the internal relays and the firmware records. They
// stand on the driver's own packet layer (TOrvelAPI); each failure carries the
// command's sentence in front of the cause and keeps its class.

#include "TOrvelAPI.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace kvorix::editors::orvel {

using kvorix::orvel::TOrvelAPI;

// The 20 bytes of the network settings a terminal takes (offsets 0-19 of what
// it reports): address, port, netmask, gateway, the on-line server's address
// and port; numbers little-endian.
using NetworkBlock = std::array<std::uint8_t, 20>;
NetworkBlock networkBlockOf(const kvorix::orvel::TOrvelNetworkSettings &settings);

// The internal relay states: six groups of eight flags (state, by card, by
// button, permanently, by command, door), non-zero = on.
using RelayStates = std::array<std::uint8_t, 48>;

class TOrvelMaintenance {
public:
    explicit TOrvelMaintenance(TOrvelAPI &api) : m_api(api) {}

    void ResetTerminal(bool initialiseMemory);
    // The 8 KB blocks for cards, further time plans and events: each 0 to 100,
    // together 100, cards and events not 0; checked before anything is sent.
    void AllocateMemory(int cards, int timePlans, int events);
    struct ReaderAnswer {
        int oldNumber = 0;
        QChar version;
    };
    // Number 1 to 255 changes the reader's number; 0 only asks.
    ReaderAnswer SetReaderNumber(int number);
    void TestConnection();
    void WriteNetworkSettings(const NetworkBlock &block);
    RelayStates ReadInternalRelayStates();
    void SetRelayState(int relay, bool closed);
    // One record of a firmware image: at most 16 data bytes.
    void WriteHexRecord(int addressBank, int address, int startProgramming, const QByteArray &data);

    // The two bytes that end the reader command SetReaderNumber embeds.
    static constexpr std::uint8_t readerCommandEnd[2] = {0x0D, 0x0A};
    static constexpr int maxHexRecordData = 16;

private:
    TOrvelAPI &m_api;
};

} // namespace kvorix::editors::orvel
