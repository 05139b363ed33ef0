#pragma once
// The broker client's TCP connection. It is made by the network module
// (modules/libkvorix_network.so beside the program, network/TcpBrokerSocket.cpp),
// opened at the first connection to a broker, so that Qt Network and the
// libraries under it (Kerberos, the proxy resolver) are not loaded at the
// program's start. The module calls nothing of the program.

#include <QIODevice>

#include <functional>
#include <memory>

class TBrokerSocket {
public:
    virtual ~TBrokerSocket() = default;
    // The connection's bytes: reads, writes and the waits for them.
    virtual QIODevice &device() = 0;
    // Connects, waiting at most timeoutMs; false with device().errorString()
    // set. whileWaiting, when given, is told about every twentieth of a second
    // meanwhile, in this thread, whose events are handled between.
    virtual bool connectToHost(const QString &host, quint16 port, int timeoutMs,
                               const std::function<void()> &whileWaiting) = 0;
    virtual bool isConnected() const = 0;
    virtual void disconnectFromHost() = 0;
    // Drops the connection at once, without sending what is left.
    virtual void abort() = 0;
};

// A new socket, not connected. Raises TGException when the module cannot be opened.
std::unique_ptr<TBrokerSocket> openBrokerSocket();
