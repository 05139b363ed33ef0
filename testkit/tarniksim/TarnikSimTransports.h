#pragma once
// The simulated line reached the way the driver reaches a real one: as a TCP
// serial converter on 127.0.0.1 (one connection at a time; the line keeps its
// state across connections, as a serial line behind a converter does), or as
// a serial port through a pseudo-terminal. Each runs its own thread.

#include "TarnikSimLine.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kvorix::testkit::tarniksim {

class TarnikSimTransport {
public:
    explicit TarnikSimTransport(TarnikSimLine &line) : m_line(line) {}
    virtual ~TarnikSimTransport();
    TarnikSimTransport(const TarnikSimTransport &) = delete;
    TarnikSimTransport &operator=(const TarnikSimTransport &) = delete;

    // Waits until the simulator has taken in the release of the line that
    // ends a communication, and so everything the driver wrote before it (the
    // driver returns as soon as its bytes are handed to the system).
    void settle();

protected:
    void startThread();
    void stopThread();
    virtual void run() = 0;
    // Feeds what arrived on fd to the line and writes the answers back;
    // false when the other side went away or the transport stops.
    bool serve(int fd);
    bool writeAll(int fd, const QByteArray &bytes);

    TarnikSimLine &m_line;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop {false};
    std::mutex m_taken;
    std::condition_variable m_takenIn; // the line took in another piece

private:
    std::thread m_thread;
};

class TarnikSimTcpServer final : public TarnikSimTransport {
public:
    explicit TarnikSimTcpServer(TarnikSimLine &line);
    ~TarnikSimTcpServer() override;
    int port() const { return m_port; }
    int connections() const { return m_connections.load(); }

private:
    void run() override;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_connections {0};
};

class TarnikSimPty final : public TarnikSimTransport {
public:
    explicit TarnikSimPty(TarnikSimLine &line);
    ~TarnikSimPty() override;
    // The serial port's name for the driver (/dev/pts/N).
    const QString &portName() const { return m_name; }

private:
    void run() override;
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

} // namespace kvorix::testkit::tarniksim
