/*
 * Puts the simulated line behind real file descriptors, with a thread for each transport: what is
 * read from the descriptor goes to the line's receive(), and what takeOutput() then yields is
 * written back. The TCP server and the pseudo-terminal differ in how they come by the descriptor;
 * both start the thread last in the constructor and stop it first in the destructor, before the
 * descriptors are closed. A pipe that is part of each poll ends the waiting when the transport
 * stops, and a condition variable tells settle() that the line took something in.
 */
#include "TarnikSimTransports.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace kvorix::testkit::tarniksim {

// A derived destructor has to call stopThread() itself: run() belongs to the derived part, which
// is gone by now, and destroying a std::thread that is still joinable ends the program.
TarnikSimTransport::~TarnikSimTransport() = default;

void TarnikSimTransport::startThread()
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe");
    m_thread = std::thread([this] { run(); });
}

void TarnikSimTransport::stopThread()
{
    // Set before the byte is written, so that the woken thread finds it true. Nobody reads the
    // byte, so the pipe stays readable and later polls return at once too.
    m_stop = true;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int &fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        // With the ends at -1 a second call neither writes nor closes again.
        fd = -1;
    }
}

bool TarnikSimTransport::writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    // The descriptors are non-blocking, so a write may take only a part; the loop goes on from
    // there.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The buffer is full: wait for room, or for the stop, since a peer that no longer reads
        // would otherwise hold up stopThread().
        pollfd p[2] = {{fd, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(p, 2, -1);
        if (m_stop)
            return false;
    }
    return true;
}

void TarnikSimTransport::settle()
{
    // Far longer than any test's communication takes, even on a busy machine.
    std::unique_lock lock(m_taken);
    m_takenIn.wait_for(lock, std::chrono::seconds(30), [this] { return m_line.released(); });
}

bool TarnikSimTransport::serve(int fd)
{
    auto nextBabble = std::chrono::steady_clock::now();
    while (!m_stop) {
        // While the line sends text without an end, its bytes go out between the computer's.
        const int every = m_line.babbleEveryMs();
        int wait = -1;
        if (every >= 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextBabble) {
                if (!writeAll(fd, m_line.babble(every == 0 ? 64 : 1)))
                    return false;
                nextBabble = now + std::chrono::milliseconds(std::max(every, 1));
            }
            // Rounded up: with 0.4 ms left, rounding down would give 0 and poll would spin until
            // the time came.
            wait = int(std::chrono::ceil<std::chrono::milliseconds>(nextBabble - std::chrono::steady_clock::now()).count());
            wait = std::max(wait, 0);
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, wait) < 0 && errno != EINTR)
            return false;
        if (m_stop)
            return false;
        // After a timeout or an interrupted poll revents is still 0, and the loop goes back to the
        // babble.
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        m_line.receive(QByteArray(buffer, n));
        {
            // Taken between a waiter's look and its sleep, the news is not lost.
            std::lock_guard lock(m_taken);
        }
        m_takenIn.notify_all();
        if (!writeAll(fd, m_line.takeOutput()))
            return false;
    }
    return false;
}

// ---- TCP ------------------------------------------------------------------------------------

TarnikSimTcpServer::TarnikSimTcpServer(TarnikSimLine &line) : TarnikSimTransport(line)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one, which getsockname() then reads back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listen, 4) != 0)
        throw std::runtime_error("listen");
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    startThread();
}

TarnikSimTcpServer::~TarnikSimTcpServer()
{
    stopThread();
    ::close(m_listen);
}

void TarnikSimTcpServer::run()
{
    while (!m_stop) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(p, 2, -1);
        if (m_stop)
            return;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++m_connections;
        // The next client waits in the listen queue until this one is gone.
        serve(client);
        ::close(client);
    }
}

// ---- pseudo-terminal ------------------------------------------------------------------------

TarnikSimPty::TarnikSimPty(TarnikSimLine &line) : TarnikSimTransport(line)
{
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    m_name = QString::fromLocal8Bit(name);
    // Raw from the start, so that nothing is echoed or changed before the
    // driver sets the port up; the simulator keeps the slave open so that the
    // master survives the driver closing the port.
    termios t {};
    ::tcgetattr(m_slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slave, TCSANOW, &t);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    startThread();
}

TarnikSimPty::~TarnikSimPty()
{
    stopThread();
    ::close(m_master);
    ::close(m_slave);
}

void TarnikSimPty::run()
{
    while (!m_stop)
        serve(m_master);
}

} // namespace kvorix::testkit::tarniksim
