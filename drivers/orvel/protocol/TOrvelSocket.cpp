/*
 * Keeps one connected UDP descriptor for the exchange with a terminal. open() resolves the host,
 * orders the addresses and keeps the first one that connects; send() and receive() then work on
 * that descriptor and throw OrvelException when there is none. receive() measures its waits
 * against a deadline and remembers the time-out last set on the socket, so m_receiveTimeout must
 * be reset whenever the descriptor is replaced.
 */
#include "TOrvelSocket.h"

#include "OrvelException.h"
#include "SystemErrorText.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kvorix::orvel {

namespace {

QString systemError(int error) { return systemErrorInWords(error); }

QString lineText(const QString &host, int port) { return host + u':' + QString::number(port); }

} // namespace

// The result borrows its pointers from the resolver's list, so the list may be freed only after
// the last use of the vector. A null list gives an empty vector.
std::vector<const addrinfo *> terminalAddressOrder(const addrinfo *found)
{
    std::vector<const addrinfo *> ordered;
    for (const addrinfo *a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET)
            ordered.push_back(a);
    for (const addrinfo *a = found; a; a = a->ai_next)
        if (a->ai_family != AF_INET)
            ordered.push_back(a);
    return ordered;
}

TOrvelSocket::~TOrvelSocket() { close(); }

// The old line is closed before anything can fail, so a failed open() leaves the object closed and
// not on its former address.
void TOrvelSocket::open(const QString &host, int port)
{
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    // An empty host or a port such as 0 or 65536 never reaches the resolver; it takes the
    // resolver's own error code so that both failures share one message. found stays null then,
    // and nothing has to be freed before the throw.
    const int resolved = host.isEmpty() || port < 1 || port > 65535
        ? EAI_NONAME
        : getaddrinfo(host.toLocal8Bit().constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        throw OrvelException(QStringLiteral("Adresu terminálu %1 nelze najít: %2")
                                 .arg(lineText(host, port), QString::fromLocal8Bit(gai_strerror(resolved))));
    }
    int error = 0;
    for (const addrinfo *a : terminalAddressOrder(found)) {
        if (m_fd >= 0)
            break;
        // SOCK_CLOEXEC keeps the descriptor from being inherited by programs the process starts.
        m_fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (m_fd < 0) {
            error = errno;
            continue;
        }
        if (::connect(m_fd, a->ai_addr, a->ai_addrlen) != 0) {
            // errno is saved before ::close, which may overwrite it. m_fd goes back to -1 so that
            // the loop tries the next address.
            error = errno;
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // The list is released before the check below, so the failure path frees it as well.
    freeaddrinfo(found);
    if (m_fd < 0) {
        throw OrvelException(
            QStringLiteral("Spojení s terminálem %1 nelze otevřít: %2").arg(lineText(host, port), systemError(error)));
    }
    // A new socket has no time-out of its own; -1 is below any wait left, so the first waiting
    // receive() sets one.
    m_receiveTimeout = -1;
}

void TOrvelSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TOrvelSocket::send(const std::uint8_t *bytes, int size)
{
    if (m_fd < 0)
        throw OrvelException(QStringLiteral("Spojení s terminálem není otevřeno!"));
    // At most three repeats, four sends in all; a refusal on the fourth is thrown.
    for (int tries = 0;; ++tries) {
        if (::send(m_fd, bytes, static_cast<size_t>(size), 0) == size)
            return;
        // A refusal reported for an earlier datagram, or a signal: send again.
        if ((errno == ECONNREFUSED || errno == EINTR) && tries < 3)
            continue;
        throw OrvelException(QStringLiteral("Chyba při odesílání paketu terminálu: ") + systemError(errno));
    }
}

// 1500000 becomes 1 s and 500000 µs. The value must be above 0, because a zero time-out makes the
// socket wait without end; receive() calls this only with time left.
void TOrvelSocket::setReceiveTimeout(std::int64_t microseconds)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(microseconds / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_receiveTimeout = microseconds;
}

int TOrvelSocket::receive(std::uint8_t *buffer, int capacity, OrvelClock::time_point deadline)
{
    if (m_fd < 0)
        throw OrvelException(QStringLiteral("Spojení s terminálem není otevřeno!"));
    for (;;) {
        // Computed anew on each pass, so signals and refusals do not lengthen the wait. Rounding
        // up turns a rest of 300 ns into 1 µs instead of 0, which would count as past the
        // deadline.
        const auto remaining =
            std::chrono::ceil<std::chrono::microseconds>(deadline - OrvelClock::now()).count();
        if (remaining <= 0) {
            // What came meanwhile is still taken (a process stopped past the
            // deadline finds the answers here when it continues).
            const ssize_t size = ::recv(m_fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT | MSG_TRUNC);
            if (size >= 0)
                return static_cast<int>(size);
            if (errno == EINTR || errno == ECONNREFUSED)
                continue;
            return -1;
        }
        // The socket's own time-out does the waiting; it is set again only when
        // the wait left differs from it by more than 2 ms, so that a plain
        // exchange costs one send and one receive.
        if (remaining > m_receiveTimeout || remaining + 2000 < m_receiveTimeout)
            setReceiveTimeout(remaining);
        // With a stored time-out of 200000 and 199000 left, the stored one is kept, so this call
        // may wake up to 2 ms after the deadline.
        const ssize_t size = ::recv(m_fd, buffer, static_cast<size_t>(capacity), MSG_TRUNC);
        if (size >= 0)
            return static_cast<int>(size);
        // An expired time-out also goes round again, so the branch above takes a last look at the
        // queue and decides on -1.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
            continue;
        throw OrvelException(QStringLiteral("Chyba při příjmu paketu z terminálu: ") + systemError(errno));
    }
}

void TOrvelSocket::discardPending()
{
    if (m_fd < 0)
        return;
    // One byte is enough: recv removes the whole datagram and drops what does not fit.
    std::uint8_t scrap[1];
    for (;;) {
        if (::recv(m_fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC) >= 0)
            continue;
        // A refusal is reported once; anything else means nothing waits.
        if (errno != ECONNREFUSED && errno != EINTR)
            return;
    }
}

} // namespace kvorix::orvel
