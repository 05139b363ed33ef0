// The Tarnik driver library through its exports, as the program reaches it
// (dlopen, every export bound by name), against the simulated line over TCP
// and over a pseudo-terminal: identification, date and time, operations,
// default times, persons with templates and access plans, and history reads of
// thousands of records on two terminals sharing one line, with faults.

#include "DriverLibrary.h"
#include "TGConfigurationContainer.h"
#include "TarnikHostReader.h"
#include "TarnikSimTransports.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace kvorix::testkit::tarniksim;

namespace {

// The result points into the string's own buffer. A temporary string lives until the end of the
// full expression, so this may be used directly as a call's argument but must not be kept from a
// temporary.
const char16_t *u16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

TDateTime toDateTime(const QDateTime &value) { return qDateTimeToDateTime(value); }

// The transport a parameterised test runs over: a TCP server or a pseudo-terminal, both in front
// of the same simulated line.
enum class Road { Tcp, Pty };

// Makes the test names end in Tcp or Pty instead of a bare index.
std::string roadName(const testing::TestParamInfo<Road> &info) { return info.param == Road::Tcp ? "Tcp" : "Pty"; }

// The serial number is EXP and the address padded to nine digits: address 4 gives EXP000000004,
// the text the identification test looks for.
SimTerminal simulated(int address, int typeIndex, const QString &firmware)
{
    SimTerminal t;
    t.address = address;
    t.typeIndex = typeIndex;
    t.firmware = firmware;
    t.serial = "EXP" + QByteArray::number(address).rightJustified(9, '0');
    return t;
}

// Loads the driver library and puts one simulated line behind the transport the parameter chooses.
// Just one of tcp and pty is set, and the helpers tell the road from that. Tests add simulated
// terminals to the line, register matching ones with the driver, and call settle before they look
// at what the simulator received.
class TarnikExports : public testing::TestWithParam<Road> {
protected:
    void SetUp() override
    {
        // Checked first, because no later call works without the library and all its exports; a
        // failed ASSERT here also keeps the test body from running.
        ASSERT_TRUE(driver.isOpen()) << dlerror();
        ASSERT_TRUE(driver.missing().empty());
        if (GetParam() == Road::Tcp)
            tcp = std::make_unique<TarnikSimTcpServer>(line);
        else
            pty = std::make_unique<TarnikSimPty>(line);
    }
    // Unregisters while the transport is still running, since the members are destroyed only after
    // TearDown. Handles are collected by registerTerminal, so a test need not release them itself.
    void TearDown() override
    {
        for (int handle : handles)
            driver.unRegisterTerminal(handle);
    }

    // Registers a terminal of that type at that address on the simulated line;
    // over the pseudo-terminal, rs485 chooses the RS485 line (with echo).
    int registerTerminal(const QString &id, const QString &type, int address, bool rs485 = false,
                         const QString &extra = {})
    {
        TGConfigurationContainer c;
        c.setString(QStringLiteral("ID"), id, true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
        c.setString(QStringLiteral("Type"), type, true);
        if (tcp) {
            c.setInteger(QStringLiteral("CommType"), 1, true);
            c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
            c.setInteger(QStringLiteral("Port"), tcp->port(), true);
        } else {
            c.setInteger(QStringLiteral("CommType"), rs485 ? 3 : 2, true);
            c.setString(QStringLiteral("ComPort"), pty->portName(), true);
            c.setInteger(QStringLiteral("BaudRate"), 115200, true);
        }
        // The echo belongs to the whole line, so the last registration decides it for every
        // terminal. Over TCP it stays off whatever rs485 says.
        line.setEcho(pty && rs485);
        // Parameters are separated by a carriage return, so extra starts as a new entry after the
        // address.
        c.setString(QStringLiteral("Params"), QStringLiteral("Address=%1\r").arg(address) + extra, true);
        QString error;
        const int handle = driver.registerBytes(id, c.saveToByteArray(), &error);
        EXPECT_GT(handle, 0) << error.toStdString();
        handles.push_back(handle);
        return handle;
    }

    // What the driver wrote has reached the simulated terminals.
    void settle()
    {
        if (tcp)
            tcp->settle();
        else
            pty->settle();
    }

    // The exports answer -1 for success and for yes, 0 for failure and for no. A failure is
    // reported with the driver's own text but does not stop the test; wrap the call in ASSERT_TRUE
    // where going on makes no sense.
    bool ok(int handle, std::int32_t answer)
    {
        EXPECT_EQ(answer, -1) << driver.lastError(handle).toStdString();
        return answer == -1;
    }

    // Presents the exports of one handle as the operations hostRead expects, turning each failed
    // answer into a TGException with the driver's last error. The functions keep a pointer to the
    // fixture and must not outlive it. messages stays unset, so hostRead collects no log messages
    // here.
    HistoryCalls callsOf(int handle)
    {
        HistoryCalls calls;
        auto check = [this, handle](std::int32_t answer) {
            if (answer != -1)
                throw TGException(driver.lastError(handle));
        };
        calls.begin = [=, this](int reason) { check(driver.beginCommunication(handle, reason, u"")); };
        calls.end = [=, this] {
            const std::int32_t answer = driver.endCommunication(handle);
            // Waits for the simulator before the answer is checked, because check may throw. Even
            // after a failed end, the tests then see the terminals' final state.
            settle();
            check(answer);
        };
        calls.beginHistory = [=, this] {
            std::int32_t count = 0, threaded = 0;
            check(driver.beginHistoryReceiving(handle, &count, &threaded));
            return count;
        };
        calls.receive = [=, this](QString &record, bool &canContinue) {
            TextBuffer terminal(256), key(256), operation(256);
            double stamp = 0;
            std::int32_t cont = 0, last = 0;
            const std::int32_t answer = driver.receiveOfHistoryRecord(handle, terminal.data(), key.data(),
                                                                      operation.data(), &stamp, &cont, &last);
            // Copied before check can throw: hostRead looks at canContinue just when the record
            // failed, to decide whether to ask for the next one.
            canContinue = cont != 0;
            check(answer);
            // This text is the record's identity in the host's set, so two records count as one
            // only if terminal, key, operation and time all agree.
            record = terminal.text() + u'|' + key.text() + u'|' + operation.text() + u'|'
                + dateTimeToQDateTime(stamp).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return last != 0;
        };
        calls.endHistory = [=, this] { check(driver.endHistoryReceiving(handle)); };
        return calls;
    }

    // The order matters for destruction: the transports are declared after the line they serve, so
    // they go first, and the library is closed last.
    DriverLibrary driver {TEST_TARNIK_PATH};
    TarnikSimLine line;
    std::unique_ptr<TarnikSimTcpServer> tcp;
    std::unique_ptr<TarnikSimPty> pty;
    std::vector<int> handles;
};

// Walks through three communications with one terminal: the connection test, the clock setting,
// then operations with default times. What the driver reports is compared with the simulated
// terminal, and what it sends is read back from the simulator.
TEST_P(TarnikExports, IdentificationDateTimeOperationsAndDefaultTimes)
{
    line.addTerminal(simulated(4, 3, QStringLiteral("02.20")));
    const int h = registerTerminal(QStringLiteral("T4"), QStringLiteral("TR200"), 4);

    ok(h, driver.beginCommunication(h, 8, u""));
    TextBuffer text(4096);
    ok(h, driver.testOfConnection(h, text.data()));
    EXPECT_TRUE(text.text().startsWith(QStringLiteral("Test spojení proběhl v pořádku.")));
    EXPECT_TRUE(text.text().contains(QStringLiteral("Sériové číslo terminálu : EXP000000004")));
    TextBuffer firmware(256), serial(256), address(256);
    std::int32_t operations = 0, users = 0, extended = 0, history = 0, result = 0;
    ok(h, driver.infoTest(h, firmware.data(), serial.data(), address.data(), &operations, &users, &extended, &history,
                          &result));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(firmware.text(), QStringLiteral("02.20"));
    EXPECT_EQ(address.text(), QStringLiteral("4"));
    ok(h, driver.endCommunication(h));

    ok(h, driver.beginCommunication(h, 32, u""));
    ok(h, driver.sendCurrentDateTime(h, toDateTime(QDateTime(QDate(2012, 3, 5), QTime(7, 8, 9)))));
    ok(h, driver.endCommunication(h));
    // The driver may be done before the simulator has taken the last bytes, so the line is
    // compared only after this wait.
    settle();
    EXPECT_EQ(line.terminal(4).dateTime, QStringLiteral("D05.03.12+T07:08:09+W1"));

    ok(h, driver.beginCommunication(h, 2, u""));
    std::int32_t supported = 0;
    ok(h, driver.operationsAreSupported(h, &supported));
    EXPECT_EQ(supported, -1);
    ok(h, driver.beginOfOperationsSending(h, 3));
    ok(h, driver.sendOperation(h, u"1", u"Příchod", 1, 0));
    ok(h, driver.sendOperation(h, u"2", u"Odchod", 2, 0));
    ok(h, driver.sendOperation(h, u"3", u"Lékař", 0, -1));
    ok(h, driver.endOfOperationsSending(h));
    ok(h, driver.beginOfDefaultOperationTimesSending(h, 3));
    // Times are fractions of a day: 0.25 is 06:00, 14/24 is 14:00 and 86399/86400 is 23:59:59. The
    // terminal holds hours and minutes only, so the last range reads 14002359.
    ok(h, driver.sendDefaultOperationTime(h, u"2", 0, 0.25, 1, 0));
    ok(h, driver.sendDefaultOperationTime(h, u"1", 0.25, 14.0 / 24, 0, 0));
    ok(h, driver.sendDefaultOperationTime(h, u"2", 14.0 / 24, 86399.0 / 86400, 1, -1));
    ok(h, driver.endOfDefaultOperationTimesSending(h));
    ok(h, driver.endCommunication(h));
    settle();
    const SimTerminal t = line.terminal(4);
    ASSERT_EQ(t.operations.size(), 3);
    // The terminal holds names in a single-byte Central European code, where é is E9 and ř is F8.
    // The simulator's text shows these bytes as Latin-1, hence the odd-looking expected name.
    EXPECT_EQ(t.operations[2].value(QStringLiteral("name")), QString::fromLatin1("L\xE9ka\xF8"));
    EXPECT_EQ(t.operations[0].value(QStringLiteral("unlock")), QStringLiteral("00000001"));
    ASSERT_EQ(t.defaultTimes.size(), 3);
    EXPECT_EQ(t.defaultTimes[1].value(QStringLiteral("times")), QStringLiteral("06001400"));
    EXPECT_EQ(t.defaultTimes[2].value(QStringLiteral("times")), QStringLiteral("14002359"));
}

// Uploads persons, then their templates, then access plans in one communication, and checks
// samples of each in the simulator. The line is registered as RS485, which has an effect only over
// the pseudo-terminal, where the driver must also cope with its echo.
TEST_P(TarnikExports, FiveHundredPersonsWithTemplatesAndAccessPlans)
{
    line.addTerminal(simulated(2, 14, QStringLiteral("02.10")));
    line.addModule(SimFingerModule {});
    const int h = registerTerminal(QStringLiteral("T2"), QStringLiteral("TR500F"), 2, true,
                                   QStringLiteral("Send to finger record delay=0"));
    const int persons = 500, plans = 40;
    // Keys count from 1 in five digits, so person 137 has key 00138.
    auto key = [](int i) { return QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')); };
    // A pattern that depends on the person, so a template stored under the wrong number shows. The
    // checked ones start with different bytes: 0 for person 0, 70 for person 250 (7750 modulo 256)
    // and 109 for person 499.
    auto templateOf = [](int i) {
        QByteArray bytes(384, '\0');
        for (int b = 0; b < 384; ++b)
            bytes[b] = static_cast<char>((i * 31 + b) & 0xFF);
        return bytes;
    };

    ok(h, driver.beginCommunication(h, 2, u""));
    std::int32_t supported = 0, only = 0, saldo = 0, templates = 0, accessPlans = 0, fromSubs = 0;
    ok(h, driver.userInformaitonsAreSupported(h, &supported, &only, &saldo, &templates, &accessPlans, &fromSubs));
    EXPECT_EQ(supported, -1);
    EXPECT_EQ(accessPlans, -1);
    ok(h, driver.beginOfUserInfoSending(h, 0, persons));
    for (int i = 0; i < persons; ++i) {
        // Two neighbouring plans, wrapping at the end of the range: person 137 gets 17;18 and
        // person 39 gets 39;0.
        const QString plan = QStringLiteral("%1;%2").arg(i % plans).arg((i + 1) % plans);
        // The first failure says it all: the line is out of step after it.
        ASSERT_TRUE(ok(h, driver.sendUserInfo(h, u16(key(i)), u16(QString::number(1000 + i)), u"Příjmení",
                                              u16(QStringLiteral("Jméno%1").arg(i)), u16(QString::number(i % 10000)),
                                              0x3, 0, i % 5 == 0 ? -1 : 0, u16(plan), i / 24.0, u"", nullptr, 0,
                                              i == persons - 1 ? -1 : 0)));
    }
    ok(h, driver.endOfUserInfoSending(h));
    ok(h, driver.templatesAreSupported(h, &supported, &only, &saldo, &accessPlans, &fromSubs));
    EXPECT_EQ(supported, -1);
    // The second pass sends only the key and the 384 template bytes for each person. The checks
    // below expect names, plans and PINs of the first pass to be untouched, so the user records
    // must not be rewritten by it.
    ok(h, driver.beginOfUserInfoSending(h, 3, persons));
    for (int i = 0; i < persons; ++i) {
        const QByteArray bytes = templateOf(i);
        ASSERT_TRUE(ok(h, driver.sendUserInfo(h, u16(key(i)), u"", u"", u"", u"", 0, 0, -1, u"", 0, u"",
                                              bytes.constData(), 384, i == persons - 1 ? -1 : 0)));
    }
    ok(h, driver.endOfUserInfoSending(h));
    ok(h, driver.beginOfAccessPlansSending(h, plans));
    // Each plan has its own start and end, shifted by a hundredth of a day, and the last one is
    // marked with -1 to close the list.
    for (int p = 0; p < plans; ++p)
        ASSERT_TRUE(ok(h, driver.sendAccessPlan(h, p, p / 100.0, 0.5 + p / 100.0, 0x1F, 1, p == plans - 1 ? -1 : 0)));
    ok(h, driver.endOfAccessPlansSending(h));
    ok(h, driver.endCommunication(h));
    settle();

    const SimTerminal t = line.terminal(2);
    ASSERT_EQ(t.users.size(), persons);
    // The first two, one from the middle and the last. Person 0 is divisible by 5 and so has full
    // access; the other three have their two plans, which covers both branches of the expectation.
    for (int i : {0, 1, 137, persons - 1}) {
        const SimRecord &u = t.users[i];
        // The terminal's key is 16 characters long: the five digits are filled up with zeros on
        // the right, so 00138 becomes 0013800000000000.
        EXPECT_EQ(u.value(QStringLiteral("key")), key(i) + QStringLiteral("00000000000")) << i;
        EXPECT_EQ(u.value(QStringLiteral("number")), QString::number(i + 1)) << i;
        EXPECT_EQ(u.value(QStringLiteral("plans")),
                  i % 5 == 0 ? QStringLiteral("full") : QStringLiteral("%1;%2").arg(i % plans).arg((i + 1) % plans))
            << i;
        EXPECT_EQ(u.value(QStringLiteral("pin")), QString::number(i % 10000).rightJustified(4, u'0')) << i;
    }
    // The balance is sent in days and held in hours: 137/24 of a day reads 137.00.
    EXPECT_EQ(t.users[137].value(QStringLiteral("balance")), QStringLiteral("137.00"));
    const SimFingerModule m = line.module(1);
    ASSERT_EQ(m.templates.size(), persons);
    for (int i : {0, 250, persons - 1}) {
        // A template is stored under the number of the person's record, counted from 1. That
        // number is the only link between the terminal and its finger module, so both sides must
        // agree on it.
        EXPECT_EQ(m.templates[i].first, static_cast<quint32>(i + 1));
        EXPECT_EQ(m.templates[i].second, templateOf(i));
    }
    EXPECT_EQ(m.parameters.value(0x84), 0x31u);
    ASSERT_EQ(t.accessPlans.size(), plans);
    EXPECT_EQ(t.accessPlans[3].value(QStringLiteral("days")), QStringLiteral("190"));
}

// A line that goes on sending after the terminal's reply broke off (another
// device, a floating RS-485 line) ends the read: past the longest reply at
// once, and a stop asked for while the bytes trickle ends it between two.
TEST_P(TarnikExports, ALineThatSendsWithoutAnEndEndsTheRead)
{
    // The same terminal serves both halves of the test: first bytes without a pause, then one
    // every 200 ms.
    SimTerminal terminal = simulated(5, 0, {});
    terminal.faults.endlessCounters = true;
    line.addTerminal(terminal);
    line.addPassage(5, QStringLiteral("0000000000001234"), 1, QDateTime(QDate(2012, 3, 5), QTime(7, 0)));
    const int h = registerTerminal(QStringLiteral("T5"), QStringLiteral("TR100"), 5);

    QElapsedTimer took;
    took.start();
    ok(h, driver.beginCommunication(h, 1, u""));
    std::int32_t count = 0, threaded = 0;
    // 0 is the expected answer here: the read must fail, and the error text shows that it failed
    // for the right reason.
    EXPECT_EQ(driver.beginHistoryReceiving(h, &count, &threaded), 0);
    EXPECT_TRUE(driver.lastError(h).contains(QStringLiteral("bez konce odpovědi"))) << driver.lastError(h).toStdString();
    // Closes the failed communication so that the next one can begin; its own answer is not part
    // of the test.
    driver.endCommunication(h);
    EXPECT_LT(took.elapsed(), 5000);

    line.changeTerminal(5, [](SimTerminal &t) { t.faults.babbleEveryMs = 200; });
    ok(h, driver.beginCommunication(h, 1, u""));
    took.start();
    // beginHistoryReceiving blocks this thread, so the stop has to come from another one. After
    // 500 ms a few bytes have trickled in, and the request meets a read that is under way.
    std::thread stop([this, h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        driver.requestStop(h);
    });
    EXPECT_EQ(driver.beginHistoryReceiving(h, &count, &threaded), 0);
    // Joined before any check, so that the thread is finished with the driver and the fixture
    // whatever the checks find.
    stop.join();
    EXPECT_LT(took.elapsed(), 3000) << "the reply's own deadline is 10 s";
    EXPECT_TRUE(driver.lastError(h).contains(QStringLiteral("byl přerušen"))) << driver.lastError(h).toStdString();
    driver.endCommunication(h);
    EXPECT_EQ(line.terminal(5).history.size(), 1) << "the terminal keeps its record";
}

// Two terminals on one line: one forgets its records when read, one keeps a ring.
class TarnikExportsHistory : public TarnikExports {
protected:
    static constexpr int records = 5000;

    // Adds passages numbered from first, so later batches never repeat an earlier key. The key is
    // the address digit and the index in 15 digits, the operation runs from 1 to 9, and the times
    // lie 37 seconds apart.
    void fill(int address, int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i) {
            line.addPassage(address, QStringLiteral("%1%2").arg(address).arg(i, 15, 10, QLatin1Char('0')), 1 + i % 9,
                            QDateTime(QDate(2012, 1, 1), QTime(0, 0)).addSecs(37 * i));
        }
    }
    void setUpLine()
    {
        line.addTerminal(simulated(1, 0, {}));
        line.addTerminal(simulated(2, 13, QStringLiteral("02.10")));
        plain = registerTerminal(QStringLiteral("N1"), QStringLiteral("TR100"), 1);
        ring = registerTerminal(QStringLiteral("R2"), QStringLiteral("TR500"), 2);
        // Called with the records a terminal drops from its memory. At that moment the host must
        // already hold at least as many records as that terminal has dropped in all; otherwise a
        // break in the transfer would lose some. If 31 are gone and 30 are stored, a line goes to
        // early, which the tests expect to stay empty.
        line.setOnHistoryRemoved([this](int address, const QList<QByteArray> &removed) {
            forgotten[address] += static_cast<int>(removed.size());
            const HostStore &store = address == 1 ? plainStore : ringStore;
            if (static_cast<int>(store.records.size()) < forgotten[address])
                early << QStringLiteral("terminal %1 forgot %2 records, the host had %3")
                             .arg(address)
                             .arg(forgotten[address])
                             .arg(store.records.size());
        });
    }

    // The handles and the host's stores, kept apart for each terminal because the stores persist
    // over several reads. forgotten is keyed by line address, and a missing entry counts from 0.
    int plain = 0, ring = 0;
    HostStore plainStore, ringStore;
    std::map<int, int> forgotten;
    QStringList early;
};

// Reads both terminals in full, one after the other, without faults. Each record must reach the
// host, and both terminals must be empty afterwards.
TEST_P(TarnikExportsHistory, ThousandsOfRecordsOnTwoTerminalsOfOneLine)
{
    setUpLine();
    fill(1, records);
    fill(2, records);
    EXPECT_EQ(hostRead(callsOf(plain), plainStore), QStringList());
    EXPECT_EQ(hostRead(callsOf(ring), ringStore), QStringList());
    EXPECT_EQ(plainStore.records.size(), size_t(records));
    EXPECT_EQ(ringStore.records.size(), size_t(records));
    EXPECT_TRUE(line.terminal(1).history.isEmpty());
    EXPECT_TRUE(line.terminal(2).history.isEmpty());
    // Traces the last record, index 4999: 1 + 4999 % 9 is operation 5, and 37 * 4999 seconds is 2
    // days, 3 hours, 22 minutes and 43 seconds after 1 January. This terminal's records carry no
    // seconds, so the time reads 03:22:00.
    EXPECT_TRUE(plainStore.records.count(QStringLiteral("N1|1000000000004999|5|2012-01-03 03:22:00")));
    EXPECT_EQ(early, QStringList());
}

// Sets one fault at a time on both terminals and reads twice. The stores and counts are kept over
// all rounds, so a record lost or dropped twice in an early round still shows in the totals at the
// end.
TEST_P(TarnikExportsHistory, EveryRecordOnceThroughFaults)
{
    setUpLine();
    using Change = std::function<void(SimFaults &)>;
    // Each entry changes a single field of the faults, and the text names the round in a failed
    // check.
    const std::vector<std::pair<const char *, Change>> faults = {
        {"record that does not decode", [](SimFaults &f) { f.garbleRecord = 5; }},
        {"corrupted check byte", [](SimFaults &f) { f.corruptHistoryCheckByte = true; }},
        {"line noise inside a record", [](SimFaults &f) { f.noiseInRecord = 30; }},
        {"passage during the read", [](SimFaults &f) { f.addPassageAfter = 20; }},
        {"lost confirmation", [](SimFaults &f) { f.loseNextConfirmation = true; }},
    };
    // Each fault meets records the host has not seen yet; a clean reading follows.
    int next = 0;
    for (const auto &fault : faults) {
        const char *name = fault.first;
        const Change &change = fault.second;
        // New passages in every round, with the index going on from the last: 0 to 49, then 50 to
        // 99. Old ones would already be in the store and would hide a loss.
        fill(1, 50, next);
        fill(2, 50, next);
        next += 50;
        for (int address : {1, 2})
            line.changeTerminal(address, [&](SimTerminal &t) { change(t.faults); });
        // The errors of these two reads are ignored, because a fault may rightly make them fail.
        // What counts is that the next read has no error and leaves the terminal empty.
        hostRead(callsOf(plain), plainStore);
        hostRead(callsOf(ring), ringStore);
        EXPECT_EQ(hostRead(callsOf(plain), plainStore), QStringList()) << name;
        EXPECT_EQ(hostRead(callsOf(ring), ringStore), QStringList()) << name;
        EXPECT_TRUE(line.terminal(1).history.isEmpty()) << name;
        EXPECT_TRUE(line.terminal(2).history.isEmpty()) << name;
    }
    // The passage recorded during a reading came on top of them all.
    EXPECT_EQ(plainStore.records.size(), size_t(next + 1));
    EXPECT_EQ(ringStore.records.size(), size_t(next + 1));
    // Five rounds of 50 and the one extra passage make 251. The same figure for stored and dropped
    // records means that none was lost and none was removed twice.
    EXPECT_EQ(forgotten[1], next + 1);
    EXPECT_EQ(forgotten[2], next + 1);
    EXPECT_EQ(early, QStringList());
}

// Every test of a fixture runs once for each road. The derived fixture is a suite of its own and
// needs its own line, or its tests would not run.
INSTANTIATE_TEST_SUITE_P(Roads, TarnikExports, testing::Values(Road::Tcp, Road::Pty), roadName);
INSTANTIATE_TEST_SUITE_P(Roads, TarnikExportsHistory, testing::Values(Road::Tcp, Road::Pty), roadName);

// The library as shipped: real pauses, no window in a program without one.
TEST(TarnikShippedLibrary, ConnectionTestAndWindowsRefusedWithoutWindows)
{
    // A different build from the one the fixture loads, so the pauses take real time here. The
    // test keeps to one terminal and a short talk for that reason.
    DriverLibrary driver(TEST_SHIPPED_TARNIK_PATH);
    ASSERT_TRUE(driver.isOpen()) << dlerror();
    ASSERT_TRUE(driver.missing().empty());
    EXPECT_EQ(driver.terminalInterfaceVersion(), 14);
    TarnikSimLine line;
    line.addTerminal(simulated(1, 4, QStringLiteral("02.20")));
    line.addModule(SimFingerModule {});
    TarnikSimTcpServer server(line);
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("F1"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Otisky"), true);
    c.setString(QStringLiteral("Type"), QStringLiteral("TR200F"), true);
    c.setInteger(QStringLiteral("CommType"), 1, true);
    c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
    c.setInteger(QStringLiteral("Port"), server.port(), true);
    c.setString(QStringLiteral("Params"), QStringLiteral("Address=1"), true);
    QString error;
    const int h = driver.registerBytes(QStringLiteral("F1"), c.saveToByteArray(), &error);
    ASSERT_GT(h, 0) << error.toStdString();
    ASSERT_EQ(driver.beginCommunication(h, 16, u""), -1) << driver.lastError(h).toStdString();
    TextBuffer text(4096);
    EXPECT_EQ(driver.testOfConnection(h, text.data()), -1);
    // The finger module's parameters close the report, so this ending shows that the driver went
    // on from the terminal to the module.
    EXPECT_TRUE(text.text().endsWith(QStringLiteral("Parameter Free Scan: 0x31")));
    std::uint8_t buffer[384];
    std::int32_t size = 0;
    // Reading a template needs a window, and this program has none. The call must answer 0 with a
    // clear text instead of bringing the process down.
    EXPECT_EQ(driver.readCurrentTemplate(h, buffer, &size), 0);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Okno nelze zobrazit: program běží bez grafického rozhraní!"));
    // The refusal must leave the communication usable: it still ends and the terminal still
    // unregisters normally. Both happen while the server is alive, as it is destroyed only at the
    // end of the test.
    EXPECT_EQ(driver.endCommunication(h), -1);
    EXPECT_EQ(driver.unRegisterTerminal(h), -1);
}

} // namespace
