#pragma once
// One Orvel datagram, the same frame in both directions:
//   byte 0      L, the count of bytes that follow up to the end of the data (the code included)
//   byte 1      the command code
//   bytes 2..L  the command data
//   62-byte packets only: the sequence counter, 4 bytes little-endian, after the data
//   then the checksum over every byte before it; zeros up to the packet size.
// Old firmware speaks 53-byte packets, which carry no counter.

#include <QByteArray>
#include <array>
#include <cstdint>

namespace kvorix::orvel {

constexpr int largePacketSize = 62;
constexpr int smallPacketSize = 53;

// Command and reply codes.
namespace code {
constexpr std::uint8_t ack = 0x06;
constexpr std::uint8_t errorReply = 0x15;
constexpr std::uint8_t readNetworkSettings = 0xA1;
constexpr std::uint8_t readStatus = 0xA4;
constexpr std::uint8_t writeStatus = 0xA5;
constexpr std::uint8_t writeCard = 0xA7;
constexpr std::uint8_t readRecord = 0xA8;
constexpr std::uint8_t readRecordAgain = 0xA9;
constexpr std::uint8_t acknowledgeRecord = 0xAA;
constexpr std::uint8_t writeOperationText = 0xAC;
constexpr std::uint8_t readFunctionInfo = 0xAD;
constexpr std::uint8_t writeFunctionInfo = 0xAE;
constexpr std::uint8_t writeText = 0xAF;
constexpr std::uint8_t writeAccessPlan = 0xB1;
constexpr std::uint8_t writePlanList = 0xB2;
constexpr std::uint8_t writeMask = 0xB3; // operation lock mask (L 3) or reader relay mask (L 10)
constexpr std::uint8_t writeCardExtraPlans = 0xB4;
constexpr std::uint8_t writeDefaultOperationTimes = 0xB5;
constexpr std::uint8_t writeConfiguration = 0xB6;
constexpr std::uint8_t readConfiguration = 0xB7;
constexpr std::uint8_t readFirmwareVersion = 0xB8;
constexpr std::uint8_t readResetCounters = 0xB9;
constexpr std::uint8_t writeButtonRelayMask = 0xBA;
constexpr std::uint8_t writeEventRelay = 0xBD;
constexpr std::uint8_t readReaderStates = 0xBF;
constexpr std::uint8_t writeActiveReaders = 0xD2;
constexpr std::uint8_t writeConditionalEvents = 0xF0;
} // namespace code

// The 8-bit sum with end-around carry: a carry out of the byte is added back in.
std::uint8_t orvelChecksum(const std::uint8_t *bytes, int count);

class TOrvelPacket {
public:
    // A zero-filled packet of 62 or 53 bytes.
    explicit TOrvelPacket(int size = largePacketSize);
    // A request: L = 1 + data size, the code and the data.
    static TOrvelPacket request(int size, std::uint8_t code, const QByteArray &data = {});
    // A received datagram of the packet's size.
    static TOrvelPacket fromBytes(const std::uint8_t *bytes, int size);

    int size() const { return m_size; }
    bool hasCounter() const { return m_size == largePacketSize; }
    // The largest L the packet holds: 56 in 62 bytes, 51 in 53 bytes.
    int maxLength() const { return m_size - (hasCounter() ? 6 : 2); }

    std::uint8_t length() const { return m_bytes[0]; }
    std::uint8_t code() const { return m_bytes[1]; }
    // Byte at a packet offset.
    std::uint8_t at(int offset) const { return m_bytes[static_cast<size_t>(offset)]; }
    std::uint8_t &operator[](int offset) { return m_bytes[static_cast<size_t>(offset)]; }
    // Little-endian 16-bit value at a packet offset.
    int word(int offset) const { return at(offset) | (at(offset + 1) << 8); }
    void setWord(int offset, int value);
    void setLengthAndCode(int length, std::uint8_t code);

    // Writes the counter (62-byte packets) and the checksum after the data.
    void finish(std::uint32_t counter);
    // Where the checksum lies for the packet's L; -1 when L does not fit the packet.
    int checksumOffset() const;
    bool checksumValid() const;
    std::uint32_t counter() const;
    bool isAck() const { return length() == 1 && code() == code::ack; }
    bool isErrorReply() const { return length() == 2 && code() == code::errorReply; }
    std::uint8_t errorCode() const { return at(2); }

    const std::uint8_t *data() const { return m_bytes.data(); }
    QByteArray bytes() const;

private:
    std::array<std::uint8_t, largePacketSize> m_bytes{};
    int m_size;
};

} // namespace kvorix::orvel
