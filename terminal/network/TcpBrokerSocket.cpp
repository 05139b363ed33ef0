// The network module's entry: the broker client's socket on QTcpSocket.
#include "BrokerSocket.h"

#include <QTcpSocket>

#include <new>

namespace {

class TTcpBrokerSocket final : public TBrokerSocket {
public:
    QIODevice &device() override { return m_socket; }
    bool connectToHost(const QString &host, quint16 port, int timeoutMs) override
    {
        m_socket.connectToHost(host, port);
        return m_socket.waitForConnected(timeoutMs);
    }
    bool isConnected() const override { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void disconnectFromHost() override { m_socket.disconnectFromHost(); }
    void abort() override { m_socket.abort(); }

private:
    QTcpSocket m_socket;
};

} // namespace

extern "C" __attribute__((visibility("default"))) TBrokerSocket *kvorixCreateBrokerSocket() noexcept
{
    return new (std::nothrow) TTcpBrokerSocket;
}
