/*
 * Builds and checks fixed-size frames in which L alone fixes where the counter and checksum lie.
 * Length, code and data must be set before finish, because the checksum covers them and a later
 * change would make it stale.
 */
#include "TOrvelPacket.h"

#include <algorithm>

namespace kvorix::orvel {

std::uint8_t orvelChecksum(const std::uint8_t *bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += bytes[i];
        // Folding at once keeps the sum within a byte: 0xF0 + 0x20 = 0x110 becomes 0x11.
        if (sum >= 256)
            sum = (sum & 0xFF) + (sum >> 8);
    }
    return static_cast<std::uint8_t>(sum);
}

TOrvelPacket::TOrvelPacket(int size) : m_size(size == smallPacketSize ? smallPacketSize : largePacketSize) {}

TOrvelPacket TOrvelPacket::request(int size, std::uint8_t code, const QByteArray &data)
{
    TOrvelPacket packet(size);
    // Data past the room is cut: 55 bytes fit with a counter, 50 without.
    const int count = std::min<int>(static_cast<int>(data.size()), packet.maxLength() - 1);
    packet.setLengthAndCode(1 + count, code);
    std::copy_n(data.constData(), count, reinterpret_cast<char *>(packet.m_bytes.data()) + 2);
    return packet;
}

TOrvelPacket TOrvelPacket::fromBytes(const std::uint8_t *bytes, int size)
{
    TOrvelPacket packet(size);
    std::copy_n(bytes, packet.m_size, packet.m_bytes.begin());
    return packet;
}

void TOrvelPacket::setWord(int offset, int value)
{
    (*this)[offset] = static_cast<std::uint8_t>(value & 0xFF);
    (*this)[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void TOrvelPacket::setLengthAndCode(int length, std::uint8_t code)
{
    m_bytes[0] = static_cast<std::uint8_t>(length);
    m_bytes[1] = code;
}

int TOrvelPacket::checksumOffset() const
{
    // With L 12 the checksum lies at 13, or at 17 behind a counter. The -1 for an L of 0 or too
    // large keeps callers from indexing outside the packet.
    const int offset = length() + 1 + (hasCounter() ? 4 : 0);
    return length() >= 1 && offset < m_size ? offset : -1;
}

void TOrvelPacket::finish(std::uint32_t counter)
{
    const int offset = checksumOffset();
    if (offset < 0)
        return;
    // The counter goes in first, since the checksum covers it too.
    if (hasCounter()) {
        for (int i = 0; i < 4; ++i)
            m_bytes[static_cast<size_t>(length() + 1 + i)] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    m_bytes[static_cast<size_t>(offset)] = orvelChecksum(m_bytes.data(), offset);
}

bool TOrvelPacket::checksumValid() const
{
    const int offset = checksumOffset();
    return offset >= 0 && orvelChecksum(m_bytes.data(), offset) == m_bytes[static_cast<size_t>(offset)];
}

std::uint32_t TOrvelPacket::counter() const
{
    // Zero also stands for no readable counter.
    if (!hasCounter() || checksumOffset() < 0)
        return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_bytes[static_cast<size_t>(length() + 1 + i)];
    return value;
}

QByteArray TOrvelPacket::bytes() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), m_size);
}

} // namespace kvorix::orvel
