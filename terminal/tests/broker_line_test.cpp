// The broker client on a line that misbehaves: a peer of the test's own plays
// a script of bytes, pauses and closes, and the client must read every reply
// to the byte however it is cut or joined, keep what follows a reply for the
// next one, and end every fault in the system's message within its time-out.

#include "TerminalTestSupport.h"

#include "TTerminalBrokerClient.h"
#include "TTestBroker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace terminaltest;

// Named, for the test programs built as one unit.
namespace brokerline {

constexpr int timeoutMs = 500;

// One step of the peer's script.
struct Step {
    enum Kind { Request, Send, Pause, Close, Flood } kind;
    QByteArray bytes;
    int ms = 0;
};

Step request() { return {Step::Request, {}, 0}; }
Step send(const QByteArray &bytes) { return {Step::Send, bytes, 0}; }
Step pause(int ms) { return {Step::Pause, {}, ms}; }
Step closeLine() { return {Step::Close, {}, 0}; }
// Bytes without a line end, sent for as long as the client takes them.
Step flood(char byte) { return {Step::Flood, QByteArray(1, byte), 0}; }
// The same line over and over, for as long as the client takes it.
Step floodLines(const QByteArray &line) { return {Step::Flood, line, 0}; }

using Script = std::vector<Step>;

// The bytes sent in pieces cut at the given offsets, with a pause after each.
Script pieces(const QByteArray &bytes, std::vector<qsizetype> cuts, int ms = 20)
{
    Script script;
    qsizetype from = 0;
    cuts.push_back(bytes.size());
    for (qsizetype cut : cuts) {
        script.push_back(send(bytes.mid(from, cut - from)));
        script.push_back(pause(ms));
        from = cut;
    }
    return script;
}

Script operator+(Script a, const Script &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A call's whole reply: OK, the byte count and the result container.
QByteArray resultReply(const QString &text)
{
    TGConfigurationContainer result;
    result.currentSetString(QStringLiteral("result"), text, true);
    const QByteArray bytes = result.saveToByteArray();
    QByteArray length(4, '\0');
    qToBigEndian<qint32>(qint32(bytes.size()), length.data());
    return "OK\r\n" + length + bytes;
}

// A peer on the loopback that plays its script to the first client, then
// closes. A request step reads the client's line and, for a call, its
// parameter container.
class Peer {
public:
    explicit Peer(Script script) : m_script(std::move(script))
    {
        m_listener = kvorix::testkit::listenOnLoopback(1, &m_port);
        if (m_listener < 0)
            throw std::runtime_error("the peer cannot listen");
        m_thread = std::thread([this] { play(); });
    }
    ~Peer()
    {
        m_stopping = true;
        const int socket = m_socket.load();
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    // The bytes a flood step got out before the client let go.
    qint64 flooded() const { return m_flooded.load(); }
    // Whether the script has been played and the connection closed.
    bool finished() const { return m_finished.load(); }
    // Every byte the client sent, once finished.
    QByteArray received() const { return m_finished.load() ? m_received : QByteArray(); }

private:
    void play()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_stopping && ::poll(&waiting, 1, 20) == 0) {
        }
        if (m_stopping)
            return;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            return;
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_socket = socket;
        for (const Step &step : m_script) {
            if (m_stopping || !playStep(socket, step))
                break;
        }
        m_socket = -1;
        ::close(socket);
        m_finished = true;
    }
    bool playStep(int socket, const Step &step)
    {
        switch (step.kind) {
        case Step::Request: return readRequest(socket);
        case Step::Send: return sendAll(socket, step.bytes);
        case Step::Pause: {
            // Cut short when the test ends.
            for (int slept = 0; slept < step.ms && !m_stopping; slept += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, step.ms - slept)));
            return true;
        }
        case Step::Close: return false;
        case Step::Flood: {
            QByteArray chunk;
            while (chunk.size() < 65536)
                chunk += step.bytes;
            while (!m_stopping && sendAll(socket, chunk))
                m_flooded += chunk.size();
            return false;
        }
        }
        return false;
    }
    static bool sendAll(int socket, const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    bool receive(int socket)
    {
        char chunk[4096];
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_input.append(chunk, n);
        m_received.append(chunk, n);
        return true;
    }
    bool readRequest(int socket)
    {
        qsizetype end;
        while ((end = m_input.indexOf('\n')) < 0) {
            if (!receive(socket))
                return false;
        }
        const bool call = m_input.startsWith("CALL ");
        m_input.remove(0, end + 1);
        while (call) {
            QBuffer buffer(&m_input);
            buffer.open(QIODevice::ReadOnly);
            try {
                TGConfigurationContainer parameters;
                parameters.loadFromStream(buffer);
                m_input.remove(0, buffer.pos());
                break;
            } catch (const TGException &) {
                if (!receive(socket))
                    return false;
            }
        }
        return true;
    }

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_flooded{0};
    std::atomic<bool> m_finished{false};
    QByteArray m_input;
    QByteArray m_received;
};

// What one step of the conversation should come to: the load (the client's
// construction) or a call of getSupportedTypeCodeList.
struct Outcome {
    QString result;  // the call's result; empty for the load
    // A part of the failure's message (or parts split by '|', of which one is
    // enough); empty when it succeeds.
    QString failure;
};
Outcome loads() { return {}; }
Outcome gives(const char *result) { return {QString::fromUtf8(result), {}}; }
Outcome fails(const char *messagePart) { return {{}, QString::fromUtf8(messagePart)}; }

struct Case {
    const char *what;
    Script script;
    std::vector<Outcome> outcomes; // the load's, then one for each call
};

const QByteArray loadOk = "OK\r\n";
const char *const timedOut = "neodpověděl v časovém limitu 500 ms";
const char *const dropped = "Zprostředkovatel ukončil spojení.";
const char *const tooLong = "Řádek odpovědi zprostředkovatele je delší než 16384 znaků.";

// Plays each case against the client, once with a waiting handler that handles
// the events between pieces of the wait and once without.
void play(const Case &c)
{
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (handled ? ", events handled while waiting" : ", plain waits"));
        Peer peer(c.script);
        std::function<void()> keepAnswering;
        if (handled)
            keepAnswering = [] { QCoreApplication::processEvents(); };
        std::unique_ptr<TTerminalBrokerClient> client;
        auto check = [&](const Outcome &expected, const std::function<QString()> &step) {
            QElapsedTimer clock;
            clock.start();
            QString result;
            const QString message = messageOf([&] { result = step(); });
            EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
            if (expected.failure.isEmpty()) {
                EXPECT_EQ(message, QStringLiteral("<no error>"));
                EXPECT_EQ(result, expected.result);
            } else {
                const QStringList parts = expected.failure.split(u'|');
                EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const QString &p) { return message.contains(p); }))
                    << message.toStdString();
                // A broker's error report is part of the conversation; any other failure ends it.
                if (client && !message.startsWith(QStringLiteral("Chyba sprostředkovatele!"))) {
                    EXPECT_FALSE(client->connected());
                }
            }
        };
        check(c.outcomes.front(), [&] {
            client = std::make_unique<TTerminalBrokerClient>(QStringLiteral("TestDriver"), QStringLiteral("L1"),
                                                             QStringLiteral("127.0.0.1"), peer.port(), nullptr,
                                                             timeoutMs, 1, keepAnswering);
            return QString();
        });
        if (!client)
            continue;
        for (auto expected = c.outcomes.begin() + 1; expected != c.outcomes.end(); ++expected)
            check(*expected, [&] { return client->getSupportedTypeCodeList(); });
        QElapsedTimer clock;
        clock.start();
        client.reset();
        EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
    }
}

class BrokerLine : public testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

// What the client sends, to the byte: each request a line ended by CR LF, a
// call's parameters as the saved container right after its line, nothing more.
TEST_F(BrokerLine, TheRequestsGoToTheByte)
{
    Peer peer({request(), send(loadOk), request(), send(resultReply(QStringLiteral("A"))), request(), send(loadOk),
               request(), send(loadOk)});
    {
        TTerminalBrokerClient client(QStringLiteral("Tarnik"), QStringLiteral(" L 1 "), QStringLiteral("127.0.0.1"),
                                     peer.port(), nullptr, timeoutMs, 1);
        EXPECT_EQ(client.getSupportedCommParams(QStringLiteral("T2"), 3), QStringLiteral("A"));
    }
    QElapsedTimer clock;
    clock.start();
    while (!peer.finished() && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TGConfigurationContainer parameters;
    parameters.currentSetString(QStringLiteral("typeCode"), QStringLiteral("T2"), true);
    parameters.currentSetInteger(QStringLiteral("commType"), 3, true);
    EXPECT_EQ(peer.received(), "LOAD L1 Tarnik\r\nCALL getSupportedCommParams\r\n" + parameters.saveToByteArray()
                                   + "UNLOAD\r\nEXIT\r\n");
}

TEST_F(BrokerLine, AReplyCutIntoPiecesIsReadToTheByte)
{
    const QByteArray a = resultReply(QStringLiteral("první výsledek"));
    const QByteArray b = resultReply(QStringLiteral("druhý"));
    // The longest line: 16384 characters, then its line end.
    const QByteArray longest = "OK " + QByteArray(16381, 'x') + "\r\n";
    Script byteByByte;
    for (char byte : a)
        byteByByte = byteByByte + Script{send(QByteArray(1, byte)), pause(2)};
    const Case cases[] = {
        {"the load's reply cut inside its line end", Script{request()} + pieces(loadOk, {1, 3}),
         {loads()}},
        {"LOCKED cut inside its line end, then OK",
         Script{request()} + pieces("LOCKED\r\n", {3, 7}) + Script{request()} + pieces(loadOk, {2}), {loads()}},
        {"a result cut inside the line end, the byte count and the container",
         Script{request(), send(loadOk), request()} + pieces(a, {3, 5, 7, 20}) + Script{request(), send(b)},
         {loads(), gives("první výsledek"), gives("druhý")}},
        {"a result a byte at a time",
         Script{request(), send(loadOk), request()} + byteByByte + Script{request(), send(b)},
         {loads(), gives("první výsledek"), gives("druhý")}},
        {"an error report cut inside its lines, a character and the line ends",
         Script{request(), send(loadOk), request()}
             + pieces("ERR\r\nLinka nen\xc3\xad p\xc5\x99ipojena.\r\n.\r\n", {2, 4, 15, 31, 32})
             + Script{request(), send(b)},
         {loads(), fails("Chyba sprostředkovatele!\rLinka není připojena."), gives("druhý")}},
        {"a line of the longest length allowed", Script{request(), send(longest)}, {loads()}},
        {"a line of the longest length allowed, ended by LF alone",
         Script{request(), send(longest.chopped(2) + "\n")}, {loads()}},
        {"a line of the longest length allowed, cut before and inside its line end",
         Script{request()} + pieces(longest, {16384, 16385}), {loads()}},
        {"a line a byte longer than allowed, cut inside its line end",
         Script{request()} + pieces("OK " + QByteArray(16382, 'x') + "\r\n", {16385, 16386}), {fails(tooLong)}},
    };
    for (const Case &c : cases)
        play(c);
}

TEST_F(BrokerLine, WhatFollowsAReplyIsKeptForTheNextOne)
{
    const QByteArray a = resultReply(QStringLiteral("A"));
    const QByteArray b = resultReply(QStringLiteral("B"));
    const Case cases[] = {
        {"the load's reply and the first result in one packet",
         Script{request(), send(loadOk + a), request(), request(), send(b)}, {loads(), gives("A"), gives("B")}},
        {"two results in one packet", Script{request(), send(loadOk), request(), send(a + b), request()},
         {loads(), gives("A"), gives("B")}},
        {"an error report and a result in one packet",
         Script{request(), send(loadOk), request(), send("ERR\r\nJeden.\r\nDva.\r\n.\r\n" + a), request()},
         {loads(), fails("Chyba sprostředkovatele!\rJeden.\r\nDva."), gives("A")}},
        {"garbage after a result is the next reply",
         Script{request(), send(loadOk), request(), send(a + "nesmysl\r\n"), request()},
         {loads(), gives("A"), fails("Neznámá odpověď zprostředkovatele:\rnesmysl")}},
        {"a whole error report, then the peer closes",
         Script{request(), send("ERR\r\nLinka neexistuje.\r\n.\r\n"), closeLine()},
         {fails("Chyba sprostředkovatele!\rLinka neexistuje.")}},
        {"a whole result, then the peer closes",
         Script{request(), send(loadOk), request(), send(a), closeLine()},
         {loads(), gives("A"), fails("Chyba komunikace se zprostředkovatelem terminálů!\r")}},
    };
    for (const Case &c : cases)
        play(c);
}

TEST_F(BrokerLine, ALineThatFailsEndsInTheSystemsMessageWithinTheTimeOut)
{
    QByteArray noise(4096, '\0');
    QRandomGenerator random(20261215);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    noise.replace('\n', ' ');
    noise[0] = '\0';
    const Script loaded{request(), send(loadOk), request()};
    const Case cases[] = {
        {"a reply line that never ends", loaded + Script{send("OK"), pause(3000)}, {loads(), fails(timedOut)}},
        {"a reply cut inside its line end", loaded + Script{send("OK\r"), pause(3000)}, {loads(), fails(timedOut)}},
        {"a byte count that never ends", loaded + Script{send(QByteArray("OK\r\n\0\0", 6)), pause(3000)},
         {loads(), fails(timedOut)}},
        {"a container that never ends", loaded + Script{send(resultReply(QStringLiteral("A")).chopped(3)), pause(3000)},
         {loads(), fails(timedOut)}},
        {"the peer closes inside the reply line", loaded + Script{send("O")}, {loads(), fails(dropped)}},
        {"the peer closes inside the line end", loaded + Script{send("OK\r")}, {loads(), fails(dropped)}},
        {"the peer closes inside the byte count", loaded + Script{send(QByteArray("OK\r\n\0\0", 6))},
         {loads(), fails(dropped)}},
        {"the peer closes while the client waits", loaded + Script{pause(100)}, {loads(), fails(dropped)}},
        {"the peer closes inside an error report", Script{request(), send("ERR\r\nPrvní\r\n")},
         {fails(dropped)}},
        // Handling events while it connects, the client may see the close before it is done connecting.
        {"the peer closes right after the connection", Script{closeLine()},
         {fails("Chyba komunikace se zprostředkovatelem terminálů!\r|Chyba připojení ke zprostředkovateli terminálů!\r")}},
        {"binary noise", loaded + Script{send(noise + "\r\n")},
         {loads(), fails("Neznámá odpověď zprostředkovatele:\r")}},
        {"NUL bytes", loaded + Script{send(QByteArray("OK\0\0\r\n", 6))},
         {loads(), fails("Neznámá odpověď zprostředkovatele:\r")}},
        {"a line a byte longer than allowed", Script{request(), send("OK " + QByteArray(16382, 'x') + "\n")},
         {fails(tooLong)}},
        {"a line without an end that the peer sends on and on", Script{request(), flood('A')}, {fails(tooLong)}},
        {"binary noise without an end", loaded + Script{send(noise), flood('\0')}, {loads(), fails(tooLong)}},
    };
    for (const Case &c : cases)
        play(c);
}

// An error report is bounded like every other reply: a broker that sends its
// lines on and on fails the call at the bound, long before its time-out, with
// the report's first lines shown.
TEST_F(BrokerLine, AnErrorReportWithoutEndFailsAtItsBound)
{
    const Script loaded{request(), send(loadOk), request()};
    const QByteArray longLine = QByteArray(16000, 'x') + "\r\n";
    const Case cases[] = {
        {"short lines without end", loaded + Script{send("ERR\r\n"), floodLines("Chyba na lince.\r\n")},
         {loads(), fails("Chybové hlášení zprostředkovatele je delší než 200 řádků nebo 65536 znaků:\rChyba na lince.")}},
        {"long lines without end", loaded + Script{send("ERR\r\n"), floodLines(longLine)},
         {loads(), fails("Chybové hlášení zprostředkovatele je delší než 200 řádků nebo 65536 znaků:\rxxx")}},
        {"the load refused without end", Script{request(), send("ERR\r\n"), floodLines("Linka.\r\n")},
         {fails("Chybové hlášení zprostředkovatele je delší než")}},
    };
    for (const Case &c : cases)
        play(c);
}

// What the broker answers reaches the user as text: control characters (a
// NUL, an escape sequence that would redraw a terminal) and bytes that are no
// UTF-8 are shown as escapes; letters of any language, tabs and line breaks stay.
TEST_F(BrokerLine, ControlCharactersAndBytesThatAreNoUTF8AreShownAsEscapes)
{
    const Script loaded{request(), send(loadOk), request()};
    const Case cases[] = {
        {"an error report", loaded + Script{send(QByteArray("ERR\r\nA\0B\x1b[2Jx\xff\xc3(\tč\r\n.\r\n", 24)), request(),
                                            send(resultReply(QStringLiteral("dál")))},
         {loads(), fails("Chyba sprostředkovatele!\rA\\x00B\\x1b[2Jx\\xff\\xc3(\tč"), gives("dál")}},
        {"a reply of no known kind", loaded + Script{send("\x1b]0;hacked\x07\x9b\r\n")},
         {loads(), fails("Neznámá odpověď zprostředkovatele:\r\\x1b]0;hacked\\x07\\x9b")}},
    };
    for (const Case &c : cases)
        play(c);

    // The driver's own message at the broker, carried in the result.
    TGConfigurationContainer failed;
    failed.currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
    failed.currentSetString(QStringLiteral("E.message"), QStringLiteral("Linka\x1b[2J\x00 ztracena\r\nznovu"), true);
    const QByteArray bytes = failed.saveToByteArray();
    QByteArray length(4, '\0');
    qToBigEndian<qint32>(qint32(bytes.size()), length.data());
    Peer peer(loaded + Script{send("OK\r\n" + length + bytes), request(), send(loadOk), request(), send(loadOk)});
    TTerminalBrokerClient client(QStringLiteral("TestDriver"), QStringLiteral("L1"), QStringLiteral("127.0.0.1"),
                                 peer.port(), nullptr, timeoutMs, 1);
    EXPECT_EQ(messageOf([&] { client.getSupportedTypeCodeList(); }),
              QStringLiteral("Linka\\x1b[2J\\x00 ztracena\r\nznovu"));
}

TEST_F(BrokerLine, ARefusedConnectionIsAConnectionError)
{
    // A port bound and not listened on refuses every connection.
    const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr *>(&address), size), 0);
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr *>(&address), &size), 0);
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "events handled while waiting" : "a plain wait");
        QElapsedTimer clock;
        clock.start();
        const QString message = messageOf([&] {
            TTerminalBrokerClient client(QStringLiteral("TestDriver"), QStringLiteral("L1"), QStringLiteral("127.0.0.1"),
                                         ntohs(address.sin_port), nullptr, timeoutMs, 1,
                                         handled ? std::function<void()>([] { QCoreApplication::processEvents(); })
                                                 : std::function<void()>());
        });
        EXPECT_LT(clock.elapsed(), timeoutMs);
        EXPECT_EQ(message, QStringLiteral("Chyba připojení ke zprostředkovateli terminálů!\rConnection refused"));
    }
    ::close(bound);
}

// A broker may send its error report and hang up. When the rest of the report
// and the close come while the caller's events are handled, the report is
// still read whole from what came: the close is told only when nothing is left.
TEST_F(BrokerLine, AReportThatCameWithTheCloseIsStillRead)
{
    Peer peer({request(), send("ERR\r\n"), pause(200), send("Linka neexistuje.\r\n.\r\n")});
    // The caller's events are handled until the peer has hung up, and a while after.
    auto keepAnswering = [&peer] {
        QElapsedTimer clock;
        clock.start();
        while (!peer.finished() && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents();
        for (clock.start(); clock.elapsed() < 50;)
            QCoreApplication::processEvents();
    };
    EXPECT_EQ(messageOf([&] {
                  TTerminalBrokerClient client(QStringLiteral("TestDriver"), QStringLiteral("L1"),
                                               QStringLiteral("127.0.0.1"), peer.port(), nullptr, timeoutMs, 1,
                                               keepAnswering);
              }),
              QStringLiteral("Chyba sprostředkovatele!\rLinka neexistuje."));
}

// The end of the conversation waits for one line of the broker's: a line
// without an end that the broker sends on and on is not read for the whole wait.
TEST_F(BrokerLine, AnEndlessLineAfterTheExitIsNotReadForTheWholeWait)
{
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "events handled while waiting" : "plain waits");
        Peer peer({request(), send(loadOk), request(), send(loadOk), request(), flood('A')});
        {
            TTerminalBrokerClient client(QStringLiteral("TestDriver"), QStringLiteral("L1"), QStringLiteral("127.0.0.1"),
                                         peer.port(), nullptr, timeoutMs, 1,
                                         handled ? std::function<void()>([] { QCoreApplication::processEvents(); })
                                                 : std::function<void()>());
        }
        EXPECT_LT(peer.flooded(), 64 * 1024 * 1024) << peer.flooded();
    }
}

// A broker that does not answer the end of the conversation is waited for a
// while; the windows are served meanwhile.
TEST_F(BrokerLine, TheWaitForTheLastLineServesTheWindows)
{
    Peer peer({request(), send(loadOk), request(), send(loadOk), request(), pause(2000)});
    int told = 0;
    auto client = std::make_unique<TTerminalBrokerClient>(QStringLiteral("TestDriver"), QStringLiteral("L1"),
                                                          QStringLiteral("127.0.0.1"), peer.port(), nullptr, timeoutMs,
                                                          1, [&told] { ++told; });
    told = 0;
    QElapsedTimer clock;
    clock.start();
    client.reset();
    EXPECT_GE(clock.elapsed(), timeoutMs - 50);
    EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
    EXPECT_GE(told, timeoutMs / 50 / 2) << "the handler was told " << told << " times";
}

} // namespace brokerline
