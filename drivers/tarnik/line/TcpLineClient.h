#pragma once
// A TCP connection to a serial converter (POSIX sockets, no event loop). Reads
// wait at most the read time-out for each further byte; a connection closed or
// broken by the peer is a TcpLineException, never a silent time-out.

#include "LineChannel.h"
#include "TGException.h"

#include <QString>

namespace kvorix::tarnik {

KVORIX_EXCEPTION(TcpLineException, TGException)

class TcpLineClient final : public LineChannel {
public:
    // The connection itself is made by connectToHost.
    TcpLineClient(const QString &host, int port);
    ~TcpLineClient() override;
    TcpLineClient(const TcpLineClient &) = delete;
    TcpLineClient &operator=(const TcpLineClient &) = delete;

    // The default time allowed for connecting to a terminal's converter.
    static constexpr int defaultConnectTimeoutMs = 5000;

    void connectToHost(int connectTimeoutMs = defaultConnectTimeoutMs);
    void disconnect();
    bool connected() const { return m_fd >= 0; }
    const QString &host() const { return m_host; }
    int port() const { return m_port; }

    // LineChannel: the read time-out is the total; the interval is not used.
    void setReadTimeouts(int totalMs, int intervalMs) override;
    void setWriteTimeout(int ms) override;
    bool write(const std::uint8_t *data, int count) override;
    int read(std::uint8_t *data, int count) override;
    void discardInput() override;
    void connectLine() override { connectToHost(); }
    void disconnectLine() override { disconnect(); }

private:
    [[noreturn]] void fail(int error) const;

    QString m_host;
    int m_port;
    int m_fd = -1;
    int m_readTimeout = 0;
    int m_writeTimeout = 0;
    QByteArray m_input;
};

} // namespace kvorix::tarnik
