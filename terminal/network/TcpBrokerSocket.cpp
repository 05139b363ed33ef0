// The network module's entry: the broker client's socket on QTcpSocket.
#include "BrokerSocket.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <new>

namespace {

// The socket, with its error text open to the connection's own time-out.
class TSocket final : public QTcpSocket {
public:
    using QTcpSocket::setErrorString;
};

class TTcpBrokerSocket final : public TBrokerSocket {
public:
    QIODevice &device() override { return m_socket; }
    bool connectToHost(const QString &host, quint16 port, int timeoutMs,
                       const std::function<void()> &whileWaiting) override
    {
        m_socket.connectToHost(host, port);
        if (!whileWaiting)
            return m_socket.waitForConnected(timeoutMs);
        // The socket's events make the connection, handled here in pieces with
        // the caller told between them (the socket's own wait would give the
        // attempt up at the end of each piece).
        QElapsedTimer started;
        started.start();
        while (m_socket.state() == QAbstractSocket::HostLookupState
               || m_socket.state() == QAbstractSocket::ConnectingState) {
            const qint64 left = timeoutMs - started.elapsed();
            if (left <= 0) {
                m_socket.abort();
                m_socket.setErrorString(QAbstractSocket::tr("Socket operation timed out"));
                return false;
            }
            QEventLoop piece;
            QTimer::singleShot(int(std::min<qint64>(left, 50)), &piece, &QEventLoop::quit);
            QObject::connect(&m_socket, &QAbstractSocket::stateChanged, &piece, &QEventLoop::quit);
            piece.exec(QEventLoop::ExcludeUserInputEvents);
            whileWaiting();
        }
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    bool isConnected() const override { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void disconnectFromHost() override { m_socket.disconnectFromHost(); }
    void abort() override { m_socket.abort(); }

private:
    TSocket m_socket;
};

} // namespace

extern "C" __attribute__((visibility("default"))) TBrokerSocket *kvorixCreateBrokerSocket() noexcept
{
    return new (std::nothrow) TTcpBrokerSocket;
}
