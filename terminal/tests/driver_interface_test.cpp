// The host operations of the driver interface, on both roads: the test driver
// loaded into this process, and the same driver reached through the test
// broker. Then what only the library's road does: refusing names, versions and
// libraries with missing exports.

#include "TerminalTestSupport.h"

#include "DriverTerminalWays.h"
#include "ProgramFolder.h"
#include "TDriverCallsAside.h"
#include "TTerminalBrokerClient.h"
#include "TTerminalDriverLibrary.h"
#include "TTestBroker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace terminaltest;
using kvorix::testkit::TTestBroker;

namespace {

// The library's road also with a waiting handler: its calls to the terminal
// then run in a thread of their own.
enum class Road { Library, LibraryAside, Broker };

std::string roadName(const testing::TestParamInfo<Road> &info)
{
    switch (info.param) {
    case Road::Library: return "Library";
    case Road::LibraryAside: return "LibraryAside";
    case Road::Broker: return "Broker";
    }
    return {};
}

class DriverRoads : public testing::TestWithParam<Road> {
protected:
    void SetUp() override
    {
        ensureApplication();
        if (GetParam() == Road::Broker)
            broker = std::make_unique<TTestBroker>();
        driver = TTerminalDriverInterface::Create(QStringLiteral("TestDriver"), GetParam() == Road::Broker,
                                                  QStringLiteral("L1"), QStringLiteral("127.0.0.1"),
                                                  broker ? broker->port() : 0, nullptr, 10000);
        if (GetParam() == Road::LibraryAside)
            driver->setWaitingHandler([] {});
    }
    void TearDown() override
    {
        if (handle > 0)
            driver->unRegisterTerminal(handle);
        driver.reset();
    }
    int registerTerminal(const QString &params)
    {
        TGConfigurationContainer settings;
        testDriverSettings(settings, QStringLiteral("T1"), params);
        handle = driver->registerTerminal(QStringLiteral("T1"), settings);
        return handle;
    }
    bool library() const { return GetParam() != Road::Broker; }

    std::unique_ptr<TTestBroker> broker;
    std::unique_ptr<TTerminalDriverInterface> driver;
    int handle = -1;
};

TEST_P(DriverRoads, TextResultsOfTheirFullLengthArriveWhole)
{
    const QString list(2048, u'l'), test(4096, u't'), key(256, u'k');
    registerTerminal(QStringLiteral("ConnectionTest=%1\r\nKeyID=%2").arg(test, key));
    EXPECT_EQ(driver->getSupportedCommTypes(QStringLiteral("ECHO:") + list), list);
    EXPECT_EQ(driver->testOfConnection(handle), test);
    EXPECT_EQ(driver->readCurrentKeyID(handle, 100, false), key);
}

TEST_P(DriverRoads, AFailedCallCarriesTheDriversText)
{
    registerTerminal(QStringLiteral("Fail=beginCommunication,sendOperation"));
    const QString failure = QStringLiteral("Simulovaná chyba operace beginCommunication!");
    EXPECT_EQ(messageOf([&] { driver->beginCommunication(handle, 1, QStringLiteral("cs")); }),
              library() ? QStringLiteral("Chyba při zahájení komunikace s terminálem!\r") + failure : failure);
    EXPECT_EQ(messageOf([&] { driver->sendOperation(handle, QStringLiteral("01"), QStringLiteral("Příchod"), 0, true); }),
              (library() ? QStringLiteral("Chyba posílání operace: 'Příchod' do terminálu!\r") : QString())
                  + QStringLiteral("Simulovaná chyba operace sendOperation!"));
    // The interface stays usable after a failed call.
    EXPECT_EQ(messageOf([&] { driver->endCommunication(handle); }), QStringLiteral("<no error>"));
}

TEST_P(DriverRoads, AFailedRecordTellsWhetherTheReadMayGoOn)
{
    for (const bool canContinue : {true, false}) {
        SCOPED_TRACE(canContinue);
        registerTerminal(QStringLiteral("Record1=T1|K1|01|45000.5\r\nRecord2=T1|K2|02|45000.6\r\nFailRecord=1\r\n"
                                        "ContinueAfterError=%1")
                             .arg(canContinue ? 1 : 0));
        bool threaded = false;
        ASSERT_EQ(driver->beginHistoryReceiving(handle, threaded), 2);
        THistoryRecord record;
        bool afterErrorCanContinue = !canContinue;
        EXPECT_TRUE(messageOf([&] { driver->receiveOfHistoryRecord(handle, record, afterErrorCanContinue); })
                        .endsWith(QStringLiteral("Simulovaná chyba záznamu 1!")));
        EXPECT_EQ(afterErrorCanContinue, canContinue);
        EXPECT_TRUE(driver->receiveOfHistoryRecord(handle, record, afterErrorCanContinue));
        EXPECT_EQ(record.keyID, QStringLiteral("K2"));
        EXPECT_EQ(record.operationID, QStringLiteral("02"));
        EXPECT_DOUBLE_EQ(record.timeStamp, 45000.6);
        driver->unRegisterTerminal(handle);
        handle = -1;
    }
}

TEST_P(DriverRoads, TheParameterEditorConfirmsOrLeavesTheText)
{
    TGConfigurationContainer settings;
    testDriverSettings(settings, QStringLiteral("T1"), QString());
    QString params = QStringLiteral("Cancel=1");
    EXPECT_FALSE(driver->editParams(params, settings));
    EXPECT_EQ(params, QStringLiteral("Cancel=1"));
    params = QStringLiteral("A=1");
    EXPECT_TRUE(driver->editParams(params, settings));
    EXPECT_EQ(params, QStringLiteral("A=1\r\nEdited=%1").arg(settings.saveToByteArray().size()));
}

TEST_P(DriverRoads, ARefusedRegistrationRaisesAndALaterOneGetsAHandle)
{
    EXPECT_TRUE(messageOf([&] { registerTerminal(QStringLiteral("Timeout=0")); })
                    .startsWith(QStringLiteral("Chyba při registeraci terminálu: 'T1' v driveru!\r")));
    EXPECT_GE(registerTerminal(QString()), 1);
}

TEST_P(DriverRoads, ATemplateLongerThanTheDriversBufferIsRefused)
{
    registerTerminal(QString());
    TUserInfoRecord user;
    user.firstName = QStringLiteral("Jan");
    user.lastName = QStringLiteral("Novák");
    user.templateBytes = QByteArray(4096, '\x5a');
    driver->beginOfUserInfoSending(handle, 3, 2);
    EXPECT_EQ(messageOf([&] { driver->sendUserInfo(handle, user, false); }), QStringLiteral("<no error>"));
    user.templateBytes.append('\x5a');
    EXPECT_TRUE(messageOf([&] { driver->sendUserInfo(handle, user, true); })
                    .startsWith(QStringLiteral("Chyba posílání záznamu osoby: 'Jan Novák' do terminálu!\r")));
}

// Which records a terminal delivers again is what its driver declares, on
// each road: through a broker, which cannot be asked, the copy of the same
// driver on this computer says it.
TEST_P(DriverRoads, TheDriversRuleOfRedeliveryArrives)
{
    for (const auto &[params, rule] : {std::pair{"ForgetOnNext=1", THistoryRedelivery::LastTaken},
                                       std::pair{"", THistoryRedelivery::WholeTransfer}}) {
        SCOPED_TRACE(params);
        registerTerminal(QString::fromLatin1(params));
        EXPECT_EQ(driver->historyRedelivery(handle), rule);
        driver->unRegisterTerminal(handle);
        handle = -1;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, DriverRoads, testing::Values(Road::Library, Road::LibraryAside, Road::Broker),
                         roadName);

// The body of a call that lasts until its caller was told of the waiting so
// many times: a fixed sleep may end before a busy machine lets the caller run
// at all. Bounded, so that a caller never told fails the test and hangs nothing.
void lastUntilTold(const std::atomic<int> &told, int times)
{
    for (int i = 0; i < 400 && told.load() < times; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(TDriverCallsAside::kAnswerEveryMs / 2));
}

// The calls aside: in one thread that is not the caller's, the caller told
// while a call lasts, a call's failure raised in the caller, and a call from
// within the waiting refused (it would talk to the terminal in the middle of
// the other).
TEST(DriverCallsAside, CallsRunInOneOtherThreadWhileTheCallerIsTold)
{
    std::atomic<int> told = 0;
    std::optional<std::string> refused;
    std::unique_ptr<TDriverCallsAside> aside;
    aside = std::make_unique<TDriverCallsAside>([&] {
        ++told;
        if (!refused) {
            try {
                aside->run([] {});
                refused = "";
            } catch (const std::logic_error &e) {
                refused = e.what();
            }
        }
    });
    std::thread::id first, second;
    aside->run([&] {
        first = std::this_thread::get_id();
        lastUntilTold(told, 2);
    });
    aside->run([&] { second = std::this_thread::get_id(); });
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(first, second);
    EXPECT_GE(told, 2);
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->empty());
    EXPECT_EQ(messageOf([&] { aside->run([] { throw TTerminalDriverInterfaceException(QStringLiteral("Spadlo.")); }); }),
              QStringLiteral("Spadlo."));
    aside->run([&] { second = std::this_thread::get_id(); });
    EXPECT_EQ(first, second);
}

// A loop of calls run aside as a whole: the calls it makes run at once in its
// thread, and while it lasts the caller is told the loop's own waiting, not
// the windows' answering.
TEST(DriverCallsAside, ALoopRunAsideMakesItsCallsInItsOwnThread)
{
    int answered = 0;
    std::atomic<int> waited = 0;
    TDriverCallsAside aside([&] { ++answered; });
    std::thread::id loopThread, callThread;
    aside.run(
        [&] {
            loopThread = std::this_thread::get_id();
            aside.run([&] { callThread = std::this_thread::get_id(); });
            lastUntilTold(waited, 1);
        },
        [&] { ++waited; });
    EXPECT_NE(loopThread, std::this_thread::get_id());
    EXPECT_EQ(callThread, loopThread);
    EXPECT_GE(waited, 1);
    EXPECT_EQ(answered, 0);
}

// What only the library's road decides: the file it loads and what it accepts.
class DriverLibraryLoad : public testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    void TearDown() override { setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR)); }
    // A program folder whose drivers/ holds the given test library as name.so.
    void installDriver(const char *builtPath, const QString &name)
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(builtPath), folder.filePath(QStringLiteral("drivers/") + name + ".so")));
        setProgramFolder(folder.path());
    }
    QTemporaryDir folder;
};

TEST_F(DriverLibraryLoad, ANameThatIsNotAPlainWordIsRefusedBeforeAnyFileIsTouched)
{
    for (const char *name : {"../TestDriver", "drivers/TestDriver", "Test Driver", "", "TestDriver.so", "Tést"}) {
        SCOPED_TRACE(name);
        const QString message = messageOf([&] { TTerminalDriverLibrary library(QString::fromUtf8(name)); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Chyba při načtení driveru terminálu: '"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("smí obsahovat jen"))) << message.toStdString();
    }
}

TEST_F(DriverLibraryLoad, AMissingLibraryIsNamedWithTheSystemsReason)
{
    const QString message = messageOf([] { TTerminalDriverLibrary library(QStringLiteral("NoSuchDriver")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Chyba při načtení driveru terminálu: '%1'!\r")
                                       .arg(TTerminalDriverLibrary::driverFileName(QStringLiteral("NoSuchDriver")))));
    // The system's reason in the system's language, as the loader gives it.
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << message.toStdString();
}

TEST_F(DriverLibraryLoad, AnotherInterfaceVersionIsRefusedBeforeAnyOtherExportIsLookedUp)
{
    installDriver(TEST_VERSION13_DRIVER, QStringLiteral("Old"));
    const QString file = TTerminalDriverLibrary::driverFileName(QStringLiteral("Old"));
    EXPECT_EQ(messageOf([] { TTerminalDriverLibrary library(QStringLiteral("Old")); }),
              QStringLiteral("Chyba při načtení driveru terminálu: '%1'!\rChybná verze rozhraní driveru. Verze rozhraní "
                             "driveru je: 13\rOčekávaná je verze rozhraní driveru je: 14\rJe potřeba nainstalovat "
                             "odpovídající verzi driveru!")
                  .arg(file));
}

TEST_F(DriverLibraryLoad, AMissingExportIsNamedWithTheFile)
{
    installDriver(TEST_NO_END_DRIVER, QStringLiteral("NoEnd"));
    EXPECT_EQ(messageOf([] { TTerminalDriverLibrary library(QStringLiteral("NoEnd")); }),
              QStringLiteral("Chyba při mapování funkce: endHistoryReceiving, z driveru: \"%1\"!")
                  .arg(TTerminalDriverLibrary::driverFileName(QStringLiteral("NoEnd"))));
}

// A terminal family's ways come from its driver, for its type and its
// parameters: the three families' drivers, and the defaults (a clock that is
// set, a code taken whole) for a driver of no declaration, a library without
// the export and a driver missing here.
TEST(DriverTerminalWays, EachFamilysDriverDeclaresItsClockAndItsCardKey)
{
    ensureApplication();
    const struct {
        const char *driver, *type, *params;
        TTerminalWays ways;
    } cases[] = {
        {"Orvel", "ORVEL_T", "", {true, 10, 0, 0}},
        {"Orvel", "ORVEL_RJ", "Comm timeout=500\r\nTarnik id format=NE", {true, 10, 0, 0}},
        {"Orvel", "ORVEL_T", "Tarnik id format=ANO", {true, 8, 2, 0}},
        {"Tarnik", "TR100", "", {true, 0, 0, 16}},
        {"Tarnik", "tr200f", "", {true, 0, 0, 5}},
        {"Tarnik", "CRH10", "", {true, 0, 0, 0}},
        {"Ombrel", "", "", {false, 0, 0, 0}},
        {"TestDriver", "TEST", "", {}},
        {"NoSuchDriver", "", "", {}},
        {"../Orvel", "ORVEL_T", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.type + " " + c.params);
        const TTerminalWays ways =
            driverTerminalWays(QString::fromUtf8(c.driver), QString::fromUtf8(c.type), QString::fromUtf8(c.params));
        EXPECT_EQ(ways.setsClock, c.ways.setsClock);
        EXPECT_EQ(ways.keyHexDigits, c.ways.keyHexDigits);
        EXPECT_EQ(ways.keyZeros, c.ways.keyZeros);
        EXPECT_EQ(ways.keyLength, c.ways.keyLength);
    }
    EXPECT_EQ(driverFileTerminalWays(QStringLiteral(TEST_VERSION13_DRIVER), QString(), QString()), TTerminalWays{});
}

} // namespace
