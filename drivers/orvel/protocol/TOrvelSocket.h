#pragma once
// The UDP line to one terminal: a socket connected to the terminal's host and
// port, so that the system passes on only datagrams from that address. Waits
// end at a deadline, however many datagrams arrive before it.

#include <QString>
#include <chrono>
#include <cstdint>

namespace kvorix::orvel {

using OrvelClock = std::chrono::steady_clock;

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
    // less of it), or -1 when none came before the deadline.
    int receive(std::uint8_t *buffer, int capacity, OrvelClock::time_point deadline);
    // Drops the datagrams already waiting: they answer earlier requests.
    void discardPending();

private:
    void setReceiveTimeout(std::int64_t microseconds);

    int m_fd = -1;
    std::int64_t m_receiveTimeout = -1;
};

} // namespace kvorix::orvel
