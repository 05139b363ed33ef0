// The maintenance commands against the Orvel terminal simulator over UDP,
// through the driver's packet layer: the commands each sends, byte for byte,
// and what the terminal made of them.

#include "FirmwareHexFile.h"
#include "OrvelSimulator.h"
#include "OrvelTerminalLine.h"
#include "TGConfigurationContainer.h"
#include "DriverTerminalSettings.h"

#include <gtest/gtest.h>

using namespace kvorix::editors::orvel;
using kvorix::testkit::OrvelSimulator;

namespace {

// A control unit (firmware 7, 62-byte packets) or a terminal on the simulator.
struct Terminal {
    OrvelSimulator sim;
    std::unique_ptr<kvorix::driver::TTerminalSettings> settings;

    // Any type other than 2 is set up as ORVEL_T. The port is asked of the simulator, which
    // therefore has to be constructed before the settings.
    explicit Terminal(int type = 2, int firmware = 7) : sim(firmware, type)
    {
        TGConfigurationContainer c;
        c.setString(QStringLiteral("ID"), QStringLiteral("RJ1"), true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Řídící jednotka"), true);
        c.setString(QStringLiteral("Type"), type == 2 ? QStringLiteral("ORVEL_RJ") : QStringLiteral("ORVEL_T"), true);
        c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
        c.setInteger(QStringLiteral("Port"), sim.port(), true);
        c.setString(QStringLiteral("Params"), QStringLiteral("Comm timeout=500\r\nComm attempts=3\r\n"), true);
        settings = std::make_unique<kvorix::driver::TTerminalSettings>(c);
    }

    // Opens the terminal and hands its maintenance commands to the work; a failure passes on to
    // the caller, where failureOf can catch it. The request count is taken before opening, so
    // commands() covers the latest run only and has to be read before the next one.
    void run(const std::function<void(TOrvelMaintenance &)> &work)
    {
        sim.clearRequestCodes();
        requestsBefore = static_cast<int>(sim.requests().size());
        withOpenTerminal(*settings, [&](TOrvelAPI &, TOrvelMaintenance &m) { work(m); });
    }

    // The commands received since run() began, after the firmware query of Open.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        const QList<QByteArray> all = sim.requests();
        for (qsizetype i = requestsBefore; i < all.size(); ++i) {
            const QByteArray command = OrvelSimulator::commandOf(all[i]);
            // 01B8 is dropped wherever it occurs, not only at the start, so commands() cannot be
            // used to check that query.
            if (command != QByteArray::fromHex("01B8"))
                out << command;
        }
        return out;
    }

    int requestsBefore = 0;
};

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// Gives the message of a TGException, or an empty string when the work succeeds, so comparing with
// an expected message also proves that something was thrown.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const TGException &e) {
        return e.message();
    }
    return {};
}

TEST(OrvelMaintenance, ResetSendsItsFlag)
{
    Terminal t;
    t.run([](TOrvelMaintenance &m) {
        m.ResetTerminal(false);
        m.ResetTerminal(true);
    });
    // The first byte counts the bytes after it: 02 for the code A0 and the flag.
    EXPECT_EQ(t.commands(), (QList<QByteArray> {hex("02A000"), hex("02A001")}));
}

TEST(OrvelMaintenance, AllocationIsCheckedBeforeItIsSent)
{
    Terminal t;
    t.run([](TOrvelMaintenance &m) { m.AllocateMemory(40, 30, 30); });
    // The cards go second: 40 is 28 hex, between the two 30s, which are 1E.
    EXPECT_EQ(t.commands(), QList<QByteArray> {hex("04D01E281E")});
    EXPECT_EQ(t.sim.functionData().mid(44, 3), hex("1E281E"));

    const QString prefix = QStringLiteral("Chyba při nastavení alokace paměti.\r");
    // Each case gets past the checks that could hide its own: the first adds up to 90, the rest to
    // 100, as 101 - 2 + 1 does.
    struct Case {
        int cards, plans, events;
        QString message;
    } refused[] = {
        {40, 30, 20, QStringLiteral("Součet všech alokovaných 8Kb bloků paměti musí být 100!")},
        {0, 50, 50, QStringLiteral("Velikost bloku paměti pro uložení karet nesmí být 0!")},
        {50, 50, 0, QStringLiteral("Velikost bloku paměti pro uložení událostí nesmí být 0!")},
        {101, -2, 1, QStringLiteral("Počet 8Kb bloků paměti musí ležet v rozsahu 0 - 100!")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(failureOf([&] { t.run([&](TOrvelMaintenance &m) { m.AllocateMemory(c.cards, c.plans, c.events); }); }),
                  prefix + c.message);
        EXPECT_TRUE(t.commands().isEmpty());
    }
}

TEST(OrvelMaintenance, NetworkSettingsAreWrittenAsTwentyBytes)
{
    Terminal t;
    t.sim.setNetworkSettings(hex("C0A80007 3A30 FFFFFF00 01000000 0A000001 3C30 001122334455"));
    t.run([&](TOrvelMaintenance &m) {
        kvorix::orvel::TOrvelNetworkSettings s;
        s.ipAddress = {10, 1, 2, 3};
        s.udpPort = 12346;
        s.mask = {255, 255, 0, 0};
        s.gateway = {10, 1, 0, 1};
        s.onlineServerIP = {10, 0, 0, 1};
        s.onlineServerPort = 12348;
        m.WriteNetworkSettings(networkBlockOf(s));
    });
    // 15 hex is 21, the code A2 and twenty bytes. Ports go low byte first: 12346 is 303A hex and
    // is sent as 3A30.
    EXPECT_EQ(t.commands(), QList<QByteArray> {hex("15A2 0A010203 3A30 FFFF0000 0A010001 0A000001 3C30")});
    // The MAC address the terminal keeps is not written.
    EXPECT_EQ(t.sim.networkSettings(), hex("0A010203 3A30 FFFF0000 0A010001 0A000001 3C30 001122334455"));
}

TEST(OrvelMaintenance, RelaysAreSwitchedAndTheirStatesRead)
{
    Terminal t;
    RelayStates states {};
    t.run([&](TOrvelMaintenance &m) {
        m.SetRelayState(18, true);
        m.SetRelayState(32, false);
        states = m.ReadInternalRelayStates();
    });
    // Compared before the refused call below, whose run() moves requestsBefore. Relay 18 goes as
    // 12 hex and 32 as 20 hex, followed by 01 for closed or 00 for open.
    EXPECT_EQ(t.commands(), (QList<QByteArray> {hex("03BC1201"), hex("03BC2000"), hex("01BB")}));
    EXPECT_EQ(states[1], 1);      // state of internal relay 2 (relay 18)
    EXPECT_EQ(states[32 + 1], 1); // closed by command
    EXPECT_EQ(states[0], 0);
    EXPECT_EQ(failureOf([&] { t.run([](TOrvelMaintenance &m) { m.SetRelayState(33, true); }); }),
              QStringLiteral("Chyba při nastavení stavu relé č.: 33 v terminálu. Číslo relé musí ležet v rozsahu 1 - 32!"));
}

TEST(OrvelMaintenance, ConnectionTestAndReaderNumber)
{
    Terminal t;
    TOrvelMaintenance::ReaderAnswer answer;
    t.sim.setReaderNumber(3, 'C');
    t.run([&](TOrvelMaintenance &m) {
        m.TestConnection();
        answer = m.SetReaderNumber(9);
        m.SetReaderNumber(0);
    });
    // Number 9 goes out with 01 after the code, number 0 with 00 there. The simulator still has 9
    // at the end, so the second call leaves the number alone.
    EXPECT_EQ(t.commands(), (QList<QByteArray> {hex("07A37FFF001055AA"), hex("07D1010303090D0A"),
                                                hex("07D1000303000D0A")}));
    EXPECT_EQ(answer.oldNumber, 3);
    EXPECT_EQ(answer.version, QChar(u'C'));
    EXPECT_EQ(t.sim.readerNumber(), 9);
}

TEST(OrvelMaintenance, AHexFileGoesOutRecordByRecord)
{
    Terminal t;
    // Two of the four lines carry data. The 04 record sets bank 1 for the line after it and the 01
    // record ends the file, so neither is sent itself.
    const QList<FirmwareRecord> records = parseFirmwareHex(
        firmwareLines(":0400000001020304F2\n:020000040001F9\n:03001000AABBCCBC\n:00000001FF\n"), false);
    // The record before the 04 line is expected with bank 20 hex, the later one with 01. The start
    // flag is 1 in the last data record only.
    t.run([&](TOrvelMaintenance &m) {
        for (const FirmwareRecord &r : records)
            m.WriteHexRecord(r.addressBank, r.address, r.startProgramming, r.data);
    });
    // L = count + 6, B0, start programming, count, address low, high, bank, data.
    EXPECT_EQ(t.commands(), (QList<QByteArray> {hex("0AB00004000020 01020304"), hex("09B001031000 01AABBCC")}));
}

} // namespace
