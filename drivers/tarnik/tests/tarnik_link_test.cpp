// The link layer and the command set against the simulated line: selection,
// RS485 echo and direction, acknowledgements, pauses, converter reset, and
// the commands' frames, replies and failure texts.

#include "TTarnikCommands.h"
#include "TTarnikLink.h"
#include "TarnikCheckByte.h"
#include "TarnikRecords.h"
#include "TarnikTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// A link to one simulated terminal, selected.
struct LinkFixture {
    // Members are built before this body runs, so `link` is handed `info` before the type and
    // address are filled in. Tests also change `info` afterwards (delays, address) and expect the
    // link to follow. The default address 3 is the one behind "&ML_03" and "SN0000000003" in the
    // expectations.
    LinkFixture(int typeIndex, const QString &firmware, int commType = CommTcp, int address = 3)
    {
        info.typeIndex = typeIndex;
        info.address = address;
        wire.line.addTerminal(simTerminal(address, typeIndex, firmware));
        wire.line.setEcho(commType == CommRS485);
        link.attach(std::make_unique<SimChannel>(wire), commType);
    }
    // The order of these members matters: `link` is built from `info` and `clock`, and `commands`
    // from `link`. The wire comes first, so it is destroyed last and outlives the link that owns
    // the channel onto it.
    SimWire wire;
    CountingClock clock;
    TTerminalInfo info;
    TTarnikLink link {info, QStringLiteral("T1"), clock};
    TTarnikCommands commands {link};
};

// Opening first sends "&MLEND" to drop an earlier selection, then selects its own terminal.
// Closing sends "&MLEND" again and puts the current address back to -1.
TEST(TarnikLink, SelectionSequences)
{
    struct Case {
        int address;
        const char *selection;
    };
    // The number is padded to two digits and a minus sign stands before them: 3 becomes "03", -1
    // becomes "-01", while 123 keeps its three digits.
    const Case cases[] = {{3, "&ML_03"}, {7, "&ML_07"}, {123, "&ML_123"}, {-1, "&ML_-01"}};
    for (const Case &c : cases) {
        // RS232 is used here because no converter stands in between, so the written bytes are the
        // selection and nothing else.
        LinkFixture f(0, {}, CommRS232, c.address);
        f.link.OpenLine();
        EXPECT_EQ(f.wire.written, QByteArray("&MLEND") + c.selection) << c.address;
        EXPECT_EQ(f.link.currentTerminal(), QStringLiteral("T1"));
        f.link.CloseLine();
        EXPECT_TRUE(f.wire.written.endsWith("&MLEND"));
        EXPECT_EQ(f.link.currentAddress(), -1);
    }
    // A converter is connected first and gets its four bytes.
    LinkFixture tcp(0, {}, CommTcp);
    // The converter's bytes must go out before the deselection and selection, which is why the
    // whole of the written data is compared and not just its end.
    tcp.link.OpenLine();
    EXPECT_EQ(tcp.wire.connects, 1);
    EXPECT_EQ(tcp.wire.written, QByteArray("\xFF\x04\xFF\x04&MLEND&ML_03"));
    tcp.link.CloseLine();
    EXPECT_EQ(tcp.wire.disconnects, 1);
    // Reader heads are never selected; behind a converter they are connected.
    LinkFixture head(6, {}, CommRS232);
    head.link.OpenLine();
    EXPECT_TRUE(head.wire.written.isEmpty());
    LinkFixture tcpHead(8, {}, CommTcp);
    tcpHead.link.OpenLine();
    EXPECT_EQ(tcpHead.wire.connects, 1);
    EXPECT_EQ(tcpHead.wire.written, QByteArray("\xFF\x04\xFF\x04"));
    // Closing disconnects the converter but adds no "&MLEND", since nothing was selected. The
    // written data is therefore the same four bytes as after opening.
    tcpHead.link.CloseLine();
    EXPECT_EQ(tcpHead.wire.disconnects, 1);
    EXPECT_EQ(tcpHead.wire.written, QByteArray("\xFF\x04\xFF\x04"));
}

TEST(TarnikLink, PausesFollowTheCommandDelaysSwitch)
{
    // `noCommandDelays` keeps its default here. The list covers opening, one command and closing
    // together, so a pause added by the command would show up as a third entry.
    LinkFixture off(0, {}, CommTcp);
    off.link.OpenLine();
    off.commands.SetCounter(2, 0);
    off.link.CloseLine();
    EXPECT_EQ(off.clock.sleeps, (std::vector<int> {200, 500})) << "only the connection's own waits";

    // Over RS232 there are no connection waits, so the three entries of 100 come from the command
    // delays during opening alone. The record delay of 30 does not appear in the list, as opening
    // does not wait it.
    LinkFixture on(0, {}, CommRS232);
    on.info.noCommandDelays = false;
    on.info.recordDelay = 30;
    on.link.OpenLine();
    EXPECT_EQ(on.clock.sleeps, (std::vector<int> {100, 100, 100}));
}

TEST(TarnikLink, Rs485EchoDirectionAndFailures)
{
    LinkFixture f(0, {}, CommRS485);
    // This wait goes through the clock's precise wait, recorded apart from the ordinary sleeps, so
    // it is looked up in `preciseWaits`.
    f.info.switchToReceivingDelay = 3;
    f.link.OpenLine();
    // On RS485 the link first has to take back the echo of its own command. If the echo were left
    // in the input, it would be read as the start of the terminal's reply.
    const auto identity = f.commands.Identify(true);
    EXPECT_EQ(identity.address, 3);
    EXPECT_EQ(f.clock.preciseWaits.front(), 3);
    // Sending drops DTR, receiving raises it.
    ASSERT_GE(f.wire.dtr.size(), 2u);
    EXPECT_FALSE(f.wire.dtr.front());
    EXPECT_TRUE(f.wire.dtr.back());

    // The line is not opened here: opening sends bytes too and would fail on the missing echo
    // before the tested call was reached.
    LinkFixture silent(0, {}, CommRS485);
    silent.wire.dropEverything = true;
    EXPECT_EQ(failureOf([&] { silent.link.SendStr(QByteArrayLiteral("#CAL+")); }),
              QStringLiteral("Chyba při příjmu zpětně odražených znaků z převodníku RS232/RS485!\rVypršel timeout!"));

    LinkFixture garbled(0, {}, CommRS485);
    // The fixture switched the echo on for RS485. It is switched off again so that the pending
    // text is the only thing the link can take for its echo.
    garbled.wire.line.setEcho(false);
    // The false echo has the same five characters in length as "#CAL+", so the read completes and
    // the comparison fails, not the time-out.
    garbled.wire.pending = "#CAX+";
    EXPECT_EQ(failureOf([&] { garbled.link.SendStr(QByteArrayLiteral("#CAL+")); }),
              QStringLiteral("Chyba při příjmu zpětně odražených znaků z převodníku RS232/RS485!\rPřijatý řetězec: "
                             "\"#CAX+\" je není shodný s očekávaným řetězcem: \"#CAL+\" !"));
    // Single bytes are compared as a buffer, and their failure text does not quote the data,
    // unlike the one for strings.
    garbled.wire.pending = "\x01";
    EXPECT_EQ(failureOf([&] { garbled.link.SendByte(2); }),
              QStringLiteral("Chyba při příjmu zpětně odražených znaků z převodníku RS232/RS485!\rPřijatý buffer není "
                             "shodný s očekávaným bufferem!"));
}

// A link on the line in time (each byte takes 2 ms to go out or come in).
struct TimedLinkFixture {
    // The line is opened here, after the terminal and channel are in place, so each test starts
    // with the selection already sent. The echo is made by the timed wire itself rather than by
    // the simulated line.
    TimedLinkFixture(int commType, int typeIndex = 0, const QString &firmware = {})
    {
        info.typeIndex = typeIndex;
        info.address = 3;
        wire.byteMs = 2;
        wire.echo = commType == CommRS485;
        wire.line.addTerminal(simTerminal(3, typeIndex, firmware));
        link.attach(std::make_unique<TimedChannel>(wire), commType);
        link.OpenLine();
    }
    TimedWire wire;
    // The clock works on the wire, so waiting and transferring bytes move the same simulated time
    // on. The tests read it from `wire.now` and need no real waiting.
    TimedClock clock {wire};
    TTerminalInfo info;
    TTarnikLink link {info, QStringLiteral("T1"), clock};
    TTarnikCommands commands {link};
};

TEST(TarnikLink, EachCharacterHasTheWholeTimeOut)
{
    // The echo of a text longer than the echo time-out takes to go out comes
    // back character by character, each in time.
    TimedLinkFixture rs485(CommRS485);
    // At 2 ms a byte the 80 characters need 160 ms to go out. A time-out counted once for the
    // whole echo would run out before the last of them is back.
    const QByteArray text(80, 'A');
    EXPECT_EQ(failureOf([&] { EXPECT_TRUE(rs485.link.SendStr(text)); }), QString());
    EXPECT_TRUE(rs485.wire.written.endsWith(text));

    // A terminal that stops inside its reply for longer than the interval
    // time-out, but not the total one, is still heard to the end.
    TimedLinkFixture rs232(CommRS232);
    // The 150 ms pause falls inside the identification reply. A read that took the pause for the
    // end would lose the rest and fail, so a complete identity shows that it waited.
    rs232.wire.gapAfterAnswerByte = 7;
    rs232.wire.gapMs = 150;
    TTarnikCommands::Identity identity;
    EXPECT_EQ(failureOf([&] { identity = rs232.commands.Identify(true); }), QString());
    EXPECT_EQ(identity.serialNumber, QStringLiteral("SN0000000003"));
    EXPECT_EQ(identity.address, 3);
}

// A line that sends bytes without an end (another device, a floating RS-485
// line) ends a reply: past the longest reply the protocol has, at the reply's
// deadline when the bytes trickle (each within the time-out, as before, would
// hold the read for minutes), and at once when a stop is asked for.
TEST(TarnikLink, ALineThatSendsWithoutAnEndEndsTheReply)
{
    TimedLinkFixture f(CommRS232);
    // Drops what is left from the step before and queues `count` letters, none of them the end
    // character '*'. Byte i is due at now + everyMs * (i + 1), so send(3, 1) queues A, B and C at
    // 1, 2 and 3 ms from now.
    const auto send = [&](int count, double everyMs) {
        f.wire.incoming.clear();
        for (int i = 0; i < count; ++i)
            f.wire.incoming.push_back({f.wire.now + everyMs * (i + 1), char('A' + i % 26)});
    };
    // The 10000 is the 10 s deadline that the steps below measure against.
    f.link.SetReadTimeouts(10000, 200);
    QByteArray reply;

    // The 65th byte exceeds the 64 allowed long before the 10 s are over, so the length bound ends
    // this reply and not the deadline. About 99935 of the 100000 bytes stay queued.
    send(100000, 1);
    EXPECT_EQ(failureOf([&] { f.link.ReceiveUntil(reply, '*', true); }),
              QStringLiteral("Chyba při přenosu dat z teminálu: T1 !\rTerminál poslal 65 znaků bez konce odpovědi; "
                             "nejdelší odpověď má 64 znaků. Na lince vysílá jiné zařízení, nebo je linka rušena."));
    EXPECT_GT(f.wire.incoming.size(), 99000u) << "read no further than the bound";

    // A byte every 4 s, each within the 10 s time-out: the reply ends at 10 s.
    send(1000, 4000);
    // The bytes are due at 4, 8 and 12 s, so two arrive before the deadline. Were the time-out
    // restarted by each byte, the read would go on until the length bound, after 65 * 4 = 260 s.
    // `ReceiveUntil` reports a time-out by returning false and leaves the failure to its caller.
    double start = f.wire.now;
    EXPECT_FALSE(f.link.ReceiveUntil(reply, '*', true));
    EXPECT_LE(f.wire.now - start, 10000);
    // Queued anew because the due times count from the present time. `ReceiveChars` needs 15
    // bytes, gets two before the deadline and, unlike `ReceiveUntil`, fails by itself.
    send(1000, 4000);
    start = f.wire.now;
    EXPECT_EQ(failureOf([&] { f.link.ReceiveChars(15); }),
              QStringLiteral("RECEIVE CHAR - Chyba při přenosu dat z teminálu: T1 !"));
    EXPECT_LE(f.wire.now - start, 10000);
    // The time-outs the commands set stay as they were.
    send(3, 1);
    // The gap of almost 9 s before the '*' is still within 10 s, so the deadline must not cut this
    // reply off. The reply includes its end character and holds nothing of the reads before.
    f.wire.incoming.push_back({f.wire.now + 9000, '*'});
    EXPECT_TRUE(f.link.ReceiveUntil(reply, '*', true));
    EXPECT_EQ(reply, QByteArray("ABC*"));

    // A stop asked for between two bytes ends the reply there.
    int asked = 0;
    // Answers false five times and true from the sixth question on.
    f.link.setStopRequested([&asked] { return ++asked > 5; });
    send(100, 100);
    EXPECT_EQ(failureOf([&] { f.link.ReceiveUntil(reply, '*', true); }),
              QStringLiteral("Příjem dat z terminálu T1 byl přerušen."));
    // The link asks once before each byte: five bytes are read, the sixth question stops it, and
    // 95 of the 100 remain queued.
    EXPECT_EQ(f.wire.incoming.size(), 95u);
    // The callback holds a reference to this counter, so resetting it gives the next read its five
    // bytes again.
    asked = 0;
    send(100, 100);
    EXPECT_EQ(failureOf([&] { f.link.ReceiveChars(15); }), QStringLiteral("Příjem dat z terminálu T1 byl přerušen."));
}

TEST(TarnikLink, Acknowledgements)
{
    // Type 0 acknowledges nothing: nothing is read.
    LinkFixture plain(0, {}, CommTcp);
    // A link that did read here would take the "x" and fail, as it is not the expected '+'.
    plain.wire.pending = "x";
    plain.link.ReceiveAck('+');
    EXPECT_EQ(plain.wire.pending, QByteArray("x"));

    LinkFixture f(13, QStringLiteral("02.10"), CommTcp);
    // The constructor gives the version to the simulated terminal only. The link learns it from
    // `ReadFirmwareVersion` or, as here, by being told.
    f.link.setFirmware(QStringLiteral("02.10"));
    f.link.OpenLine();
    // The first call consumes the '-' and reports both characters with their codes, 43 and 45. The
    // second finds the input empty, so its text has no such details.
    f.wire.pending = "-";
    EXPECT_EQ(failureOf([&] { f.link.ReceiveAck('+'); }),
              QStringLiteral("Chyba při příjmu potvrzovacího znaku z teminálu: T1 !\rPřijat neočekávaný potvrzovací "
                             "znak!\rOčekáván znak: #43 (\"+\"), přijat znak: #45 (\"-\") ."));
    EXPECT_EQ(failureOf([&] { f.link.ReceiveAck('+'); }),
              QStringLiteral("Chyba při příjmu potvrzovacího znaku z teminálu: T1 !"));
}

TEST(TarnikLink, ConverterResetThroughItsServicePort)
{
    // A real socket on the loopback address plays the converter. The port in `address` is zero, so
    // the system picks a free one, and `getsockname` reads it back for the link.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    QByteArray received;
    // Reads until the other side closes the connection, so the thread ends only once the reset has
    // let go of its socket. The connection may arrive before `accept` is called, because the
    // socket is already listening.
    std::thread converter([&] {
        const int client = ::accept(listener, nullptr, nullptr);
        char buffer[16];
        ssize_t n;
        while ((n = ::read(client, buffer, sizeof buffer)) > 0)
            received.append(buffer, n);
        ::close(client);
    });
    LinkFixture f(0, {}, CommTcp);
    f.link.setConverterResetPort(ntohs(address.sin_port));
    f.link.ResetConverter(QStringLiteral("127.0.0.1"));
    // `received` is written by the thread without a lock, so it may be read only after this join.
    converter.join();
    ::close(listener);
    EXPECT_EQ(received, QByteArray("\r9\r"));
    // The wait after the reset goes through the counting clock, so the test does not really take
    // two seconds.
    EXPECT_EQ(f.clock.sleeps, (std::vector<int> {2000}));

    // Nothing is expected to listen on port 1, so connecting fails. Only the first line of the
    // text is compared.
    f.link.setConverterResetPort(1);
    EXPECT_TRUE(failureOf([&] { f.link.ResetConverter(QStringLiteral("127.0.0.1")); })
                    .startsWith(QStringLiteral("Chyba při provedení resetu převodníku!\r")));
}

// ---- commands ------------------------------------------------------------------------

TEST(TarnikCommands, IdentificationAndItsFailures)
{
    LinkFixture f(0, {});
    f.link.OpenLine();
    const auto identity = f.commands.Identify(true);
    EXPECT_EQ(identity.serialNumber, QStringLiteral("SN0000000003"));

    // Both failures below begin with this line, and the second line tells a wrong check byte from
    // a missing reply.
    const QString notConnected = QStringLiteral("Terminál není připojen, nebo jsou chybně zadány parametry terminálu!\r");
    f.wire.line.changeTerminal(3, [](SimTerminal &t) { t.faults.corruptNextCheckByte = true; });
    EXPECT_EQ(failureOf([&] { f.commands.Identify(true); }),
              notConnected + QStringLiteral("Chyba kontrolního součtu při identifikaci teminálu: T1 !"));
    f.wire.line.changeTerminal(3, [](SimTerminal &t) { t.faults.silent = true; });
    EXPECT_EQ(failureOf([&] { f.commands.Identify(true); }),
              notConnected + QStringLiteral("Chyba při identifikaci teminálu: T1 !"));

    // The terminal selected on the line answers with another address.
    LinkFixture g(0, {});
    // The line holds terminal 3 only, so the link's own selection of 4 reaches nobody. The
    // "&ML_03" given straight to the line then selects terminal 3 without the link knowing, and
    // the reply carries 3 where 4 is expected.
    g.info.address = 4;
    g.link.OpenLine();
    g.wire.line.receive("&ML_03");
    EXPECT_EQ(failureOf([&] { g.commands.Identify(true); }),
              notConnected + QStringLiteral("Chyba při identifikaci teminálu: T1 !\rPřijaté číslo terminálu neodpovídá "
                                            "akt. terminálu!"));
}

TEST(TarnikCommands, CountersReadAndSet)
{
    LinkFixture f(0, {});
    f.link.OpenLine();
    // The simulated terminal counts its lists: the users appear as counter 4 and the operations as
    // counter 2.
    f.wire.line.changeTerminal(3, [](SimTerminal &t) {
        t.users.resize(150);
        t.operations.resize(12);
    });
    // Opening has already written bytes, so its length marks where the first `ReadCounter` begins.
    // The seven bytes taken from there are its command.
    const QByteArray before = f.wire.written;
    EXPECT_EQ(f.commands.ReadCounter(4), 150);
    EXPECT_EQ(f.commands.ReadCounter(2), 12);
    EXPECT_EQ(f.commands.ReadCounter(5), 0);
    EXPECT_EQ(f.wire.written.mid(before.size(), 7), QByteArray("#INF$7+"));

    f.wire.written.clear();
    f.commands.SetCounter(6, 120);
    // The value is padded to four digits, 120 becoming "0120", after the letter C and the
    // counter's number. The check byte covers "C60120" alone, without the command before it or the
    // '*' after it.
    EXPECT_EQ(f.wire.written, QByteArray("#SET$7+C60120*") + char(updateCheckByte(0, QByteArrayView("C60120"))));
    f.wire.written.clear();
    f.commands.SetCounter(5, 10000);
    // Four digits are a minimum: 10000 goes out with all five and is not cut.
    EXPECT_EQ(f.wire.written, QByteArray("#SET$7+C510000*") + char(updateCheckByte(0, QByteArrayView("C510000"))));
    EXPECT_EQ(failureOf([&] { f.commands.SetCounter(5, -1); }),
              QStringLiteral("Chyba při nastavování stavu počítadla terminálu: T1 !\rHodnota počítadla -1 nesmí být "
                             "záporná !"));

    f.wire.line.changeTerminal(3, [](SimTerminal &t) { t.faults.corruptNextCheckByte = true; });
    EXPECT_EQ(failureOf([&] { f.commands.ReadCounter(1); }),
              QStringLiteral("Chyba kontrolního součtu při zišťování stavu počítadel terminálu: T1 !"));

    // Type 1 has counters 1 and 2 only. The record of written bytes is cleared after opening, so
    // that anything in it would come from the refused command.
    LinkFixture one(1, {});
    one.link.OpenLine();
    one.wire.written.clear();
    EXPECT_EQ(failureOf([&] { one.commands.ReadCounter(3); }),
              QStringLiteral("Chyba při zišťování stavu počítadel terminálu: T1 !\rChybný identifíkátor počítadla. "
                             "Povoleny jsou hodnoty: 1..2 !"));
    EXPECT_TRUE(one.wire.written.isEmpty()) << "refused before anything is sent";
}

TEST(TarnikCommands, CounterRepliesAsTheyAreRead)
{
    struct Case {
        const char *reply;
        int id;
        int value;          // -1: the format failure
    };
    // Each value is found by the counter's number and not by its position, and doubled '+' signs
    // are skipped. A counter absent from the reply, or a value with a character that is no digit,
    // is a format failure, not zero.
    const Case cases[] = {
        {"+C10003+C20012+C30000+C40150+C50007", 5, 7},
        {"+C10003+C20012+C30000+C40150+C50007", 4, 150},
        {"++C10003++C20012", 2, 12},
        {"+C10003+C20012", 3, -1},
        {"+C1000x", 1, -1},
    };
    for (const Case &c : cases) {
        LinkFixture f(0, {});
        f.link.OpenLine();
        // Set after opening, this keeps the command from the simulated terminal, so the prepared
        // reply is the only one the link can read.
        f.wire.dropEverything = true;
        const QByteArray reply(c.reply);
        // The check byte is computed over the text before the '*'. It has to be right, or the
        // check-sum failure would come up before the format is looked at.
        f.wire.pending = reply + '*' + char(updateCheckByte(0, reply));
        if (c.value >= 0) {
            EXPECT_EQ(f.commands.ReadCounter(c.id), c.value) << c.reply;
        } else {
            EXPECT_EQ(failureOf([&] { f.commands.ReadCounter(c.id); }),
                      QStringLiteral("Chyba formátu přijatých hodnot při zišťování stavu počítadel terminálu: T1 !\r"
                                     "Přijatý řetězec se stavy počítadel: '%1'")
                          .arg(QLatin1String(c.reply)))
                << c.reply;
        }
    }
    LinkFixture cut(0, {});
    cut.link.OpenLine();
    // A reply without its end gives the text for a failed reception, different from those for a
    // wrong check byte and a wrong format.
    cut.wire.line.changeTerminal(3, [](SimTerminal &t) { t.faults.cutNextReply = true; });
    EXPECT_EQ(failureOf([&] { cut.commands.ReadCounter(1); }),
              QStringLiteral("Chyba při příjmu stavu počítadel terminálu: T1 !"));
}

TEST(TarnikCommands, FirmwareVersion)
{
    LinkFixture f(3, QStringLiteral("02.20"));
    f.link.OpenLine();
    // The version is not returned but stored in the link, which bases type-dependent behaviour
    // such as acknowledgements on it.
    f.commands.ReadFirmwareVersion();
    EXPECT_EQ(f.link.firmware(), QStringLiteral("02.20"));
    // A reply whose second character is no "V": no version, no failure.
    f.wire.line.changeTerminal(3, [](SimTerminal &t) { t.firmware.clear(); });
    // The version read before must not survive: the link's "02.20" is replaced by an empty one.
    f.commands.ReadFirmwareVersion();
    EXPECT_EQ(f.link.firmware(), QString());
}

TEST(TarnikCommands, SettingsAsTheTerminalStoresThem)
{
    LinkFixture f(13, QStringLiteral("02.10"));
    f.link.setFirmware(QStringLiteral("02.10"));
    f.link.OpenLine();
    // The '*' is turned into a space, since it ends the data in a frame. What is stored is a "0"
    // and the first 15 characters of the name, so "vchod" is lost.
    f.commands.SetTerminalName(QStringLiteral("Vrátnice*hlavní vchod"));
    EXPECT_EQ(f.wire.line.terminal(3).name, QStringLiteral("0Vrátnice hlavní"));

    // 5 March 2012 was a Monday, stored as W1.
    const TDateTime monday = EncodeDate(2012, 3, 5) + EncodeTime(7, 8, 9, 0);
    f.commands.SetDateTime(monday);
    EXPECT_EQ(f.wire.line.terminal(3).dateTime, QStringLiteral("D05.03.12+T07:08:09+W1"));

    // Zero as a date means no such change, and its part is left out. The rest reads as day, month,
    // year, hour and minute: 28 10 12 03 00.
    f.commands.SetTimeChanges(EncodeDate(2012, 10, 28) + EncodeTime(3, 0, 0, 0), 0);
    EXPECT_EQ(f.wire.line.terminal(3).timeChanges, QStringLiteral("R2810120300"));
    // The F part stands first although it comes from the second argument. A date without a time
    // gives midnight, "0000".
    f.commands.SetTimeChanges(EncodeDate(2012, 10, 28), EncodeDate(2012, 3, 25) + EncodeTime(2, 0, 0, 0));
    EXPECT_EQ(f.wire.line.terminal(3).timeChanges, QStringLiteral("F2503120200+R2810120000"));

    // The days 31 (bits 0 to 4) end up as 190, which is 62 + 128: the five bits moved up by one,
    // and the top bit. The length 5 is padded to "005".
    f.commands.SetOutputInterval(rotatedWeekDays(31), 5, EncodeTime(6, 0, 0, 0), EncodeTime(18, 30, 0, 0));
    EXPECT_EQ(f.wire.line.terminal(3).outputIntervals.last(), QStringLiteral("S06001830R005W190"));
    // The length field has three characters, so 1000 is refused rather than shortened.
    EXPECT_TRUE(failureOf([&] { f.commands.SetOutputInterval(128, 1000, 0, 0); })
                    .endsWith(QStringLiteral("se nevejde do pole záznamu o velikosti 3 znaků!")));

    // Types 10 and 11 from 01.34 set each of their readers.
    LinkFixture readers(10, QStringLiteral("01.34"));
    readers.link.setFirmware(QStringLiteral("01.34"));
    // Bits 0 and 2 are set, and one call writes a record for each: 'S' for bit 0 and, two letters
    // on, 'U' for bit 2. Bit 1 is clear, so there is no 'T' record.
    readers.link.setReaderMask(0b0101);
    readers.link.OpenLine();
    readers.commands.SetOutputInterval(129, 3, EncodeTime(6, 0, 0, 0), EncodeTime(7, 0, 0, 0));
    EXPECT_EQ(readers.wire.line.terminal(3).outputIntervals,
              QStringList({QStringLiteral("S06000700R003W129"), QStringLiteral("U06000700R003W129")}));
}

TEST(TarnikCommands, LastKeyAndTerminalClock)
{
    LinkFixture f(0, {});
    f.link.OpenLine();
    // No key waiting is an ordinary result, an empty string, and not a failure.
    EXPECT_EQ(f.commands.ReadLastKey(1000), QString());
    f.wire.line.changeTerminal(3, [](SimTerminal &t) { t.lastKey = QStringLiteral("00000000DEADBEEF"); });
    EXPECT_EQ(f.commands.ReadLastKey(1000), QStringLiteral("00000000DEADBEEF"));
    EXPECT_EQ(f.commands.ReadLastKey(1000), QString()) << "a key is read once";

    QString date, time;
    // No test step has set this terminal's clock, so the values are the ones the simulated
    // terminal starts with.
    f.commands.ReadTerminalDateTime(date, time);
    EXPECT_EQ(date, QStringLiteral("01.01.12"));
    EXPECT_EQ(time, QStringLiteral("00:00:00"));
}

} // namespace
