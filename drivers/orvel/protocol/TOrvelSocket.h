#pragma once
// The UDP line to one terminal: a socket connected to the terminal's host and
// port, so that the system passes on only datagrams from that address. Waits
// end at a deadline, however many datagrams arrive before it.

#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

struct addrinfo;

namespace kvorix::orvel {

using OrvelClock = std::chrono::steady_clock;

// The addresses a host name resolved to, in the order the line tries them: the
// IPv4 ones first, each family in the resolver's order. A terminal is an IPv4
// device, and a UDP socket "connects" to any address without a word from the
// other side, so the first address tried is the one the line keeps: a name
// such as localhost that also names ::1 must not send the packets there.
std::vector<const addrinfo *> terminalAddressOrder(const addrinfo *found);

class TOrvelSocket {
public:
    TOrvelSocket() = default;
    ~TOrvelSocket();
    TOrvelSocket(const TOrvelSocket &) = delete;
    TOrvelSocket &operator=(const TOrvelSocket &) = delete;

    // Fails with OrvelException when the host cannot be resolved or reached.
    void open(const QString &host, int port);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    void send(const std::uint8_t *bytes, int size);
    // The size of the next datagram (its full size, even when the buffer took
    // less of it), or -1 when none had come by the deadline.
    int receive(std::uint8_t *buffer, int capacity, OrvelClock::time_point deadline);
    // Drops the datagrams already waiting: they answer earlier requests.
    void discardPending();

private:
    void setReceiveTimeout(std::int64_t microseconds);

    int m_fd = -1;
    std::int64_t m_receiveTimeout = -1;
};

} // namespace kvorix::orvel
