#pragma once
// A terminal broker for tests: a TCP server on the loopback that speaks the
// broker's lines (LOAD, CALL, UNLOAD, EXIT), loads driver libraries from the
// program's drivers folder with dlopen and answers every CALL through the
// driver's exports, so that any driver can be reached remotely. One line is
// held by one client at a time; another client asking for it hears LOCKED.
//
// Fault switches make it misbehave on purpose, once a named call (or the
// load) is reached: stall, answer garbage, a negative or huge result length,
// or drop the connection in the middle of a reply or once the call was made.

#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvorix::testkit {

// A socket listening on 127.0.0.1 at a free port, which goes to *port; -1
// when none can be made.
int listenOnLoopback(int backlog, int *port);

class TTestBroker {
public:
    enum class Fault {
        None,
        Stall,            // reads the request, never answers
        GarbageLine,      // answers a line that is no reply
        GarbageContainer, // OK and a length, then bytes that are no container
        NegativeLength,   // OK and a negative length
        HugeLength,       // OK and a length of 2 GiB
        DropMidReply,     // OK, a length, part of the bytes, then closes, the call never made
        DropAfterCall,    // makes the call, then closes without a reply
        LongLine,         // a reply line longer than any allowed
        ErrorReport,      // ERR, the text lines of errorReport and "."
    };

    // Listens on 127.0.0.1 at a free port.
    TTestBroker();
    ~TTestBroker();
    TTestBroker(const TTestBroker &) = delete;
    TTestBroker &operator=(const TTestBroker &) = delete;

    int port() const { return m_port; }

    // The fault for the reply to the call of that export ("LOAD" for the load
    // line, empty for any call), used once, after so many such calls were
    // answered well.
    void setFault(Fault fault, const QString &on = QString(), int after = 0);
    void setErrorReport(const QStringList &lines) { m_errorReport = lines; }
    // Answers LOCKED to the next n LOAD lines.
    void setLockedReplies(int n) { m_lockedReplies = n; }
    // The line it answers for OK ("OK" unless set).
    void setOkReply(const QByteArray &line);

    // The parameters of the last call of that export, as received.
    QByteArray lastParameters(const QString &exportName) const;

    // Every line received, in order, over all connections.
    QStringList lines() const;
    int connectionCount() const { return m_connections.load(); }
    // Connections whose client has gone.
    int closedConnections() const { return m_closed.load(); }

private:
    struct Connection;
    void acceptLoop();
    void serve(int socket);
    bool takeFault(const QString &request, Fault &fault);

    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_acceptThread;
    mutable std::mutex m_lock;
    std::vector<std::thread> m_clients;
    std::vector<int> m_clientSockets;
    std::map<QString, int> m_lineHolders; // line code -> socket holding it
    QStringList m_lines;
    QByteArray m_ok = "OK";
    std::map<QString, QByteArray> m_lastParameters;
    Fault m_fault = Fault::None;
    QString m_faultOn;
    int m_faultAfter = 0;
    QStringList m_errorReport;
    std::atomic<int> m_lockedReplies{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closed{0};
    std::atomic<bool> m_stopping{false};
};

} // namespace kvorix::testkit
