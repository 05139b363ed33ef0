// The broker client's conversation with the test broker: the lines it sends,
// the replies it accepts, the waits it keeps, and every way a broker can fail
// it. Each failure ends in a clear error within the time-out, and after a
// failure of the protocol the connection is closed and never used again.

#include "TerminalTestSupport.h"

#include "TAgentStatusNotificator.h"
#include "TTerminalBrokerClient.h"
#include "TTestBroker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace terminaltest;
using kvorix::testkit::TTestBroker;
using Fault = TTestBroker::Fault;

namespace {

constexpr int timeoutMs = 400;

class BrokerClient : public testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    std::unique_ptr<TTerminalBrokerClient> connect(const QString &lineCode = QStringLiteral("L1"),
                                                   TAgentStatusNotificator *reporter = nullptr)
    {
        return std::make_unique<TTerminalBrokerClient>(QStringLiteral("TestDriver"), lineCode,
                                                       QStringLiteral("127.0.0.1"), broker.port(), reporter, timeoutMs,
                                                       1);
    }
    int registerOn(TTerminalBrokerClient &client, const QString &params = QString())
    {
        TGConfigurationContainer settings;
        testDriverSettings(settings, QStringLiteral("T1"), params);
        return client.registerTerminal(QStringLiteral("T1"), settings);
    }
    TTestBroker broker;
};

TEST_F(BrokerClient, SendsTheLineCodeWithoutSpacesAndTheDriverNameAsItIs)
{
    {
        auto client = connect(QStringLiteral(" L 7 A "));
        EXPECT_EQ(client->lineCode(), QStringLiteral("L7A"));
    }
    EXPECT_EQ(broker.lines(), (QStringList{QStringLiteral("LOAD L7A TestDriver"), QStringLiteral("UNLOAD"),
                                           QStringLiteral("EXIT")}));
}

// A CR or LF in a line code or driver name would end the LOAD line and send
// requests of its own: such a name is refused before the broker is reached.
TEST_F(BrokerClient, ALineCodeOrDriverNameWithAControlCharacterIsNeverSent)
{
    const struct {
        const char *driver, *lineCode, *message;
    } cases[] = {
        {"TestDriver", "L1\r\nUNLOAD\r\nEXIT", "Kód linky nesmí obsahovat řídicí znaky"},
        {"TestDriver", "L1\nEXIT", "Kód linky nesmí obsahovat řídicí znaky"},
        {"TestDriver", "L1\x1b", "Kód linky nesmí obsahovat řídicí znaky"},
        {"TestDriver\r\nCALL getLastErrorMsg", "L1", "Název driveru nesmí obsahovat řídicí znaky"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lineCode);
        const QString message = messageOf([&] {
            TTerminalBrokerClient client(QString::fromUtf8(c.driver), QString::fromUtf8(c.lineCode),
                                         QStringLiteral("127.0.0.1"), broker.port(), nullptr, timeoutMs, 1);
        });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
    }
    EXPECT_EQ(broker.connectionCount(), 0);
    EXPECT_TRUE(broker.lines().isEmpty());
}

TEST_F(BrokerClient, TakesAReplyByItsFirstWordInAnyLetterCase)
{
    broker.setOkReply("oK and some more words");
    auto client = connect();
    EXPECT_TRUE(client->driverLoaded());
    const int handle = registerOn(*client);
    EXPECT_GE(handle, 1);
    client->unRegisterTerminal(handle);
}

TEST_F(BrokerClient, AsksAgainWhileTheLineIsLocked)
{
    broker.setLockedReplies(3);
    auto client = connect();
    EXPECT_TRUE(client->driverLoaded());
    EXPECT_EQ(broker.lines().count(QStringLiteral("LOAD L1 TestDriver")), 4);
}

// The card reader makes its client in a thread of its own: the load shows no
// window there (widgets belong to the window thread; the splash window made
// there held the thread for good), and Qt has nothing to say about threads.
TEST_F(BrokerClient, AClientMadeInAThreadOfItsOwnShowsNoWindow)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        warnings << text;
    });
    bool loaded = false;
    std::thread reader([&] {
        auto client = connect();
        loaded = client->driverLoaded();
    });
    reader.join();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// The card reader's thread, asked to end while its line is locked, ends.
TEST_F(BrokerClient, AThreadOfItsOwnAskedToEndStopsWaitingForTheLine)
{
    auto first = connect();
    QString message;
    std::unique_ptr<QThread> reader(QThread::create([&] { message = messageOf([&] { connect(); }); }));
    reader->start();
    while (broker.lines().count(QStringLiteral("LOAD L1 TestDriver")) < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reader->requestInterruption();
    ASSERT_TRUE(reader->wait(10000));
    EXPECT_EQ(message, QStringLiteral("Spojení se zprostředkovatelem terminálů přerušeno uživatelem!"));
}

TEST_F(BrokerClient, ASecondClientWaitsForTheLineUntilItsUserAborts)
{
    auto first = connect();
    TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), false, false);
    // The user gives up once the second client has been told twice that the line is locked.
    std::thread user([&] {
        while (broker.lines().count(QStringLiteral("LOAD L1 TestDriver")) < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reporter.Abort();
    });
    const QString message = messageOf([&] { connect(QStringLiteral("L1"), &reporter); });
    user.join();
    EXPECT_EQ(message, QStringLiteral("Spojení se zprostředkovatelem terminálů přerušeno uživatelem!"));
    EXPECT_EQ(reporter.GetAgentResult(), TAgentStatusNotificator::arAborted);
    // The client that gave up ends its conversation.
    EXPECT_EQ(broker.lines().last(), QStringLiteral("EXIT"));
    // Once the first client has let the line go, it is free.
    first.reset();
    EXPECT_TRUE(connect()->driverLoaded());
}

TEST_F(BrokerClient, AnErrorReportBecomesTheBrokersText)
{
    struct Case {
        QStringList lines;
        QString message;
    };
    const Case cases[] = {
        {{QStringLiteral("Linka neexistuje.")}, QStringLiteral("Chyba sprostředkovatele!\rLinka neexistuje.")},
        {{QStringLiteral("první"), QStringLiteral("druhý")}, QStringLiteral("Chyba sprostředkovatele!\rprvní\r\ndruhý")},
        {{}, QStringLiteral("Chyba sprostředkovatele!\r")},
    };
    auto client = connect();
    const int handle = registerOn(*client);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        broker.setErrorReport(c.lines);
        broker.setFault(Fault::ErrorReport, QStringLiteral("beginCommunication"));
        EXPECT_EQ(messageOf([&] { client->beginCommunication(handle, 1, QString()); }), c.message);
        // A broker's error is part of the conversation: the connection goes on.
        EXPECT_TRUE(client->connected());
    }
    client->unRegisterTerminal(handle);
}

// A load the broker refuses, or answers with no known reply, fails the
// constructor; a refusal is part of the conversation, which then ends with
// EXIT as when the client goes, while a reply out of step ends the connection.
TEST_F(BrokerClient, AFailedLoadIsToldInTheSystemsWordsAndEndsTheConversation)
{
    struct Case {
        Fault fault;
        QString message;
        QStringList lines;
    };
    const Case cases[] = {
        {Fault::ErrorReport, QStringLiteral("Chyba sprostředkovatele!\rDriver chybí."),
         {QStringLiteral("LOAD L1 TestDriver"), QStringLiteral("EXIT")}},
        {Fault::GarbageLine, QStringLiteral("Neznámá odpověď zprostředkovatele:\r%%%GARBAGE%%%"),
         {QStringLiteral("LOAD L1 TestDriver")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TTestBroker refusing;
        refusing.setErrorReport({QStringLiteral("Driver chybí.")});
        refusing.setFault(c.fault, QStringLiteral("LOAD"));
        const QString message = messageOf([&] {
            TTerminalBrokerClient client(QStringLiteral("TestDriver"), QStringLiteral("L1"),
                                         QStringLiteral("127.0.0.1"), refusing.port(), nullptr, timeoutMs, 1);
        });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(refusing.lines(), c.lines);
    }
}

TEST_F(BrokerClient, ADriverFailureAtTheBrokerIsTheDriversText)
{
    auto client = connect();
    const int handle = registerOn(*client, QStringLiteral("Fail=endCommunication"));
    EXPECT_EQ(messageOf([&] { client->endCommunication(handle); }),
              QStringLiteral("Simulovaná chyba operace endCommunication!"));
    EXPECT_TRUE(client->connected());
    client->unRegisterTerminal(handle);
}

TEST_F(BrokerClient, EveryFaultOfTheBrokerEndsInAClearErrorAndTheConnectionIsNotUsedAgain)
{
    struct Case {
        Fault fault;
        const char *messagePart;
    };
    const Case cases[] = {
        {Fault::Stall, "neodpověděl v časovém limitu 400 ms"},
        // A reply of no known kind is told in the system's own words, the reply after them.
        {Fault::GarbageLine, "Neznámá odpověď zprostředkovatele:\r%%%GARBAGE%%%"},
        {Fault::GarbageContainer, "Výsledek volání testOfConnection nelze přečíst"},
        {Fault::NegativeLength, "Neplatná délka výsledku volání testOfConnection: -5 bajtů."},
        {Fault::HugeLength, "Neplatná délka výsledku volání testOfConnection: 2147483647 bajtů."},
        {Fault::DropMidReply, "Zprostředkovatel ukončil spojení."},
        {Fault::LongLine, "Řádek odpovědi zprostředkovatele je delší než 16384 znaků."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.messagePart);
        auto client = connect();
        const int handle = registerOn(*client);
        broker.setFault(c.fault, QStringLiteral("testOfConnection"));
        QElapsedTimer clock;
        clock.start();
        const QString message = messageOf([&] { client->testOfConnection(handle); });
        EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
        if (c.fault == Fault::GarbageLine) {
            EXPECT_EQ(message, QString::fromUtf8(c.messagePart));
        } else {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Chyba komunikace se zprostředkovatelem terminálů!\r")))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart))) << message.toStdString();
        }
        EXPECT_FALSE(client->connected());
        const int linesBefore = int(broker.lines().size());
        EXPECT_TRUE(messageOf([&] { client->testOfConnection(handle); }).contains(QStringLiteral("nelze jej dále použít")));
        // Nothing more reaches the broker, not even the unload and the end.
        client.reset();
        EXPECT_EQ(broker.lines().size(), linesBefore);
    }
}

// Between pieces of the wait for a reply the caller is told, so that its
// windows keep answering: the reply that comes meanwhile is taken, even when
// the events handled then have read it, and a broker that stalls still fails
// at its time-out.
TEST_F(BrokerClient, TheCallerIsToldWhileAReplyIsWaitedFor)
{
    QTemporaryDir dir;
    const QString answered = dir.filePath(QStringLiteral("answered"));
    auto client = connect();
    const int handle = registerOn(*client, QStringLiteral("WaitForFile=") + answered);
    int told = 0;
    client->setWaitingHandler([&] {
        if (++told == 3)
            QFile(answered).open(QIODevice::WriteOnly);
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(messageOf([&] { client->beginCommunication(handle, 1, QStringLiteral("cs")); }),
              QStringLiteral("<no error>"));
    EXPECT_GE(told, 3);
    told = 0;
    broker.setFault(Fault::Stall, QStringLiteral("testOfConnection"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(messageOf([&] { client->testOfConnection(handle); })
                    .contains(QStringLiteral("neodpověděl v časovém limitu 400 ms")));
    EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
    EXPECT_GE(told, 3);
}

// A broker host that takes no connection (its queue full) holds the connect
// for the time-out; the caller's windows are served meanwhile, told by a
// task's reporter or by the waiting handler given at the start ("Test
// spojení"), and the failure comes at the time-out.
TEST_F(BrokerClient, TheWindowsAreServedWhileTheBrokerIsConnectedTo)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // The one connection the queue takes; the next ones are left waiting.
    const int first = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    for (const bool byReporter : {true, false}) {
        SCOPED_TRACE(byReporter ? "a task's reporter" : "a waiting handler");
        TAgentStatusNotificator reporter(QStringLiteral("TERMINAL"), true, false);
        reporter.setWindows({});
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QElapsedTimer clock;
        clock.start();
        const QString message = messageOf([&] {
            TTerminalBrokerClient client(
                QStringLiteral("TestDriver"), QStringLiteral("L1"), QStringLiteral("127.0.0.1"),
                ntohs(address.sin_port), byReporter ? &reporter : nullptr, timeoutMs, 1,
                byReporter ? std::function<void()>() : [] { QCoreApplication::processEvents(); });
        });
        timer.stop();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Chyba připojení ke zprostředkovateli terminálů!\r")))
            << message.toStdString();
        EXPECT_GE(clock.elapsed(), timeoutMs);
        EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
        EXPECT_GE(ticks, 5);
    }
    ::close(first);
    ::close(listener);
}

TEST_F(BrokerClient, ABrokerThatDoesNotAnswerTheLoadFailsTheConnection)
{
    broker.setFault(Fault::Stall, QStringLiteral("LOAD"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(messageOf([&] { connect(); }).contains(QStringLiteral("neodpověděl v časovém limitu")));
    EXPECT_LT(clock.elapsed(), timeoutMs + 1000);
}

TEST_F(BrokerClient, NoBrokerListeningIsAConnectionError)
{
    // Port 1 of the loopback: nobody listens there.
    const QString message = messageOf([&] {
        TTerminalBrokerClient client(QStringLiteral("TestDriver"), QStringLiteral("L1"), QStringLiteral("127.0.0.1"), 1,
                                     nullptr, timeoutMs);
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Chyba připojení ke zprostředkovateli terminálů!\r")))
        << message.toStdString();
}

TEST_F(BrokerClient, AUserWithoutATemplateIsSentWithoutTheTemplateKey)
{
    auto client = connect();
    const int handle = registerOn(*client);
    client->beginOfUserInfoSending(handle, 0, 2);
    TUserInfoRecord user;
    user.keyID = QStringLiteral("K1");
    for (const QByteArray &templ : {QByteArray(), QByteArray("\x01\x02", 2)}) {
        user.templateBytes = templ;
        client->sendUserInfo(handle, user, templ.isEmpty() ? false : true);
        TGConfigurationContainer sent;
        sent.loadFromBytes(broker.lastParameters(QStringLiteral("sendUserInfo")));
        EXPECT_EQ(sent.currentFindElement(QStringLiteral("templateStream")) != nullptr, !templ.isEmpty());
        if (!templ.isEmpty()) {
            EXPECT_EQ(sent.currentGetBinaryObject(QStringLiteral("templateStream")), templ);
        }
    }
    client->unRegisterTerminal(handle);
}

} // namespace
