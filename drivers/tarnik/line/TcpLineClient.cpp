/*
 * Carries the byte stream of a terminal line over a non-blocking TCP socket, waiting with poll()
 * so that timeouts can apply. connectToHost() must succeed before write(), which throws when there
 * is no connection, while read() then returns 0. Received bytes pass through m_input, which keeps
 * what one read() did not need for the next. Socket failures surface as TcpLineException.
 */
#include "TcpLineClient.h"

#include "SystemErrorText.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvorix::tarnik {

namespace {

using Clock = std::chrono::steady_clock;

int tcpRemainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Never negative, because poll() would take a negative timeout as waiting without limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TcpLineClient::TcpLineClient(const QString &host, int port) : m_host(host), m_port(port) {}

TcpLineClient::~TcpLineClient() { disconnect(); }

void TcpLineClient::fail(int error) const
{
    throw TcpLineException(QStringLiteral("Chyba soketu č. %1 (%2:%3)\r%4")
                               .arg(error)
                               .arg(m_host)
                               .arg(m_port)
                               .arg(systemErrorInWords(error)));
}

void TcpLineClient::connectToHost(int connectTimeoutMs)
{
    // Closing first also sets m_fd to -1, which the address loop needs in order to run.
    disconnect();
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host = m_host.toUtf8();
    const QByteArray service = QByteArray::number(m_port);
    const int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        throw TcpLineException(QStringLiteral("Nelze najít adresu počítače: %1\r%2")
                                   .arg(m_host, QString::fromLocal8Bit(::gai_strerror(rc))));
    }
    int lastError = ECONNREFUSED;
    // One deadline covers all addresses together: of 3000 ms, a first address that uses 1000
    // leaves 2000 for the rest. The name lookup comes before it and is not counted.
    const auto end = Clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    for (addrinfo *a = found; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // EINPROGRESS is the normal answer of a non-blocking connect; the outcome is awaited
        // below.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = errno;
            ::close(fd);
            continue;
        }
        pollfd p {fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, tcpRemainingMs(end));
        int error = 0;
        socklen_t len = sizeof error;
        // A ready socket only means that the attempt has ended; SO_ERROR tells whether it
        // succeeded.
        if (r <= 0)
            error = r == 0 ? ETIMEDOUT : errno;
        else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        if (error != 0) {
            lastError = error;
            ::close(fd);
            continue;
        }
        // Sends small frames at once instead of holding them back to be merged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_fd = fd;
    }
    ::freeaddrinfo(found);
    // fail() throws, so the address list has to be freed before this point.
    if (m_fd < 0)
        fail(lastError);
    m_input.clear();
}

void TcpLineClient::disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_input.clear();
}

void TcpLineClient::setReadTimeouts(int totalMs, int) { m_readTimeout = totalMs; }
void TcpLineClient::setWriteTimeout(int ms) { m_writeTimeout = ms; }

bool TcpLineClient::write(const std::uint8_t *data, int count)
{
    if (m_fd < 0)
        fail(ENOTCONN);
    int sent = 0;
    while (sent < count) {
        // send() may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(m_fd, data + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            fail(errno);
        // The send buffer is full: wait for room, without limit when the timeout is 0 or less.
        pollfd p {m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, m_writeTimeout > 0 ? m_writeTimeout : -1);
        if (r == 0)
            fail(ETIMEDOUT);
        if (r < 0 && errno != EINTR)
            fail(errno);
    }
    return true;
}

int TcpLineClient::read(std::uint8_t *data, int count)
{
    if (m_fd < 0)
        return 0;
    int got = 0;
    const auto take = [&] { takeBuffered(m_input, data, count, got); };
    // Bytes left over from an earlier call are used first; if they suffice, the socket is not
    // touched.
    take();
    while (got < count) {
        pollfd p {m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, m_readTimeout > 0 ? m_readTimeout : -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // A timeout is no error: the caller gets the bytes that came, possibly none, and must
        // compare the count.
        if (r == 0)
            break;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0) {
            throw TcpLineException(QStringLiteral("Spojení s %1:%2 bylo ukončeno protistranou!").arg(m_host).arg(m_port));
        }
        // A chunk may hold more than was asked for; the surplus stays in m_input.
        m_input.append(chunk, n);
        take();
    }
    return got;
}

void TcpLineClient::discardInput()
{
    // Both the local buffer and the socket's queue must be emptied, or old bytes would be read as
    // the next answer. The loop also ends on an error or a closed connection, without reporting
    // it.
    m_input.clear();
    if (m_fd < 0)
        return;
    char chunk[4096];
    while (::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
}

} // namespace kvorix::tarnik
