// The Tarnik terminal object on the simulated line: its parameters and class
// answers, communications with the Free Scan switch, the connection test and
// identity report, the terminal's settings, operations, default times and
// access plans.

#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Runs two tables through TTerminalInfo::load: texts that must be accepted, each with its own
// check of the fields concerned, and texts that must be refused with an exact message. The
// terminal's identifier is the last argument of load, because it can stand in for a blank address.
TEST(TarnikParameters, ReadingTheParameterText)
{
    struct Case {
        const char *params;
        const char *terminalID;
        std::function<void(const TTerminalInfo &)> check;
    };
    // A blank "Address=" falls back to the identifier, so "12" gives 12, while an explicit 0 wins
    // over the identifier "7". The words for true and false are not symmetrical: "No command
    // delays=0" still reads as true and only "false" clears it, whereas the substring switch takes
    // "ano" but not "YES". Lines may end in \r, \n or \r\n, as the case with the unlock times
    // mixes them.
    const Case cases[] = {
        {"Address=5", "7", [](const TTerminalInfo &i) {
             EXPECT_EQ(i.address, 5);
             // The text names neither of these two, so the values are the defaults that load fills
             // in.
             EXPECT_EQ(i.recordDelay, 100);
             EXPECT_TRUE(i.noCommandDelays);
         }},
        {"Address=", "12", [](const TTerminalInfo &i) { EXPECT_EQ(i.address, 12); }},
        {"Address=0", "7", [](const TTerminalInfo &i) { EXPECT_EQ(i.address, 0); }},
        {"Address=99", "7", [](const TTerminalInfo &i) { EXPECT_EQ(i.address, 99); }},
        {"No command delays=0", "7", [](const TTerminalInfo &i) { EXPECT_TRUE(i.noCommandDelays); }},
        {"No command delays=false", "7", [](const TTerminalInfo &i) { EXPECT_FALSE(i.noCommandDelays); }},
        {"ID medium is substring of key=YES", "7", [](const TTerminalInfo &i) { EXPECT_FALSE(i.keyIsSubstring); }},
        {"ID medium is substring of key=ano", "7", [](const TTerminalInfo &i) { EXPECT_TRUE(i.keyIsSubstring); }},
        {"Unlock time from=7:30\rUnlock time to=18:05\nDays of week=31\r\nPermanently closed relays=3", "7",
         [](const TTerminalInfo &i) {
             EXPECT_DOUBLE_EQ(i.unlockTimeFrom, EncodeTime(7, 30, 0, 0));
             EXPECT_DOUBLE_EQ(i.unlockTimeTo, EncodeTime(18, 5, 0, 0));
             EXPECT_EQ(i.daysOfWeek, 31);
             EXPECT_EQ(i.permanentlyClosedRelays, 3);
         }},
        {"Summer time change date time=31.3.2012 2:00\rWinter time change date time=   ", "7",
         [](const TTerminalInfo &i) {
             // Date and time are doubles that add up to one moment, with the time as the part
             // added to the day.
             EXPECT_DOUBLE_EQ(i.summerTimeChange, EncodeDate(2012, 3, 31) + EncodeTime(2, 0, 0, 0));
             // A value made only of blanks counts as not given and leaves 0.
             EXPECT_DOUBLE_EQ(i.winterTimeChange, 0);
         }},
        {"Add prefix to ID medium=  X \rShow finger print image=ano\rThreaded history writing=TRUE", "7",
         [](const TTerminalInfo &i) {
             // Blanks around a value are dropped: "  X " becomes "X".
             EXPECT_EQ(i.keyPrefix, QStringLiteral("X"));
             EXPECT_TRUE(i.showFingerprintImage);
             EXPECT_TRUE(i.threadedHistoryWriting);
         }},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh object, so no field can pass thanks to a value from the case
        // before.
        TTerminalInfo info;
        info.load(QString::fromUtf8(c.params), {}, {}, QLatin1String(c.terminalID));
        c.check(info);
    }
    // A reader head is never selected on its line: it needs no address.
    for (const char *head : {"CRH10", "FRU10"}) {
        TTerminalInfo info;
        // The identifier T1 is no number and no address is given, which for other types is the
        // failure expected in the table below.
        EXPECT_NO_THROW(info.load(QString(), QLatin1String(head), {}, QStringLiteral("T1"))) << head;
    }

    struct Bad {
        const char *params;
        const char *type;
        const char *failure;
    };
    // Each text is loaded for the identifier T1, which cannot serve as an address. The first five
    // cases lack an address too, yet the message names their own bad parameter, so those errors
    // are reported ahead of the missing address. The address cases probe both sides of the range 0
    // to 99 with -2 and 100, and these get a shorter text than a blank address does.
    const Bad bad[] = {
        {"Send to finger record delay=-5", "",
         "Chybně zadán parametr: \"Send to finger record delay\"!\rHodnota parametru terminálu je mimo povolený rozsah "
         "(0 - ) !"},
        {"Days of week=abc", "", "Chybně zadán parametr: 'Days of week' pro terminál: 'T1'!\r'abc' není platné celé číslo"},
        {"Minimal template quality=x", "", "Chybně zadán parametr: \"Minimal template quality\"!\r'x' není platné celé číslo"},
        {"Unlock time from=7.30", "", "Chybně zadán parametr: 'Unlock time from' pro terminál: 'T1'!\r'7.30' není platný čas"},
        {"", "TR999", "Chybně zadán parametr: 'Terminal type' pro terminál: 'T1'!"},
        // No address the selection reaches: the terminal is not registered
        // (a blank one of an identifier that is no number talked to terminal 01).
        {"", "", "Chybně zadán parametr: 'Address' pro terminál: 'T1'!\rAdresa terminálu není zadána. Adresa terminálu "
                 "na lince je číslo od 0 do 99."},
        {"Address=", "", "Chybně zadán parametr: 'Address' pro terminál: 'T1'!\rAdresa terminálu není zadána. Adresa "
                         "terminálu na lince je číslo od 0 do 99."},
        {"Address=-2", "", "Chybně zadán parametr: 'Address' pro terminál: 'T1'!\rAdresa terminálu na lince je číslo od "
                           "0 do 99."},
        {"Address=100", "", "Chybně zadán parametr: 'Address' pro terminál: 'T1'!\rAdresa terminálu na lince je číslo "
                            "od 0 do 99."},
    };
    for (const Bad &b : bad) {
        TTerminalInfo info;
        // failureOf hands back the text of the exception; an empty text means that nothing was
        // thrown.
        EXPECT_EQ(failureOf([&] { info.load(QLatin1String(b.params), QLatin1String(b.type), {}, QStringLiteral("T1")); }),
                  QString::fromUtf8(b.failure));
    }
}

TEST(TarnikParameters, ClassAnswers)
{
    // The whole text is compared, so the order of the parameters, the \r between them and the
    // missing \r at the end are fixed too.
    EXPECT_EQ(TTarnikTerminalAPI::getDeafutParams(),
              QStringLiteral("Reset tcp converter=false\rReset only before generating=false\rDelay after converter "
                             "reset=0\rAddress=\rSend record delay=100\rSwitch to receiving delay=0\rEvent codes=\rUnlock "
                             "time from=\rUnlock time to=\rDays of week=0\rPermanently closed relays=0\rSummer time "
                             "change date time=\rWinter time change date time=\rMinimal template quality=50\rTemplate "
                             "core detection=false\rThreaded history writing=false\rNo command delays=0"));
    // The list is compared as one string, so the order of the codes counts.
    EXPECT_EQ(TTarnikTerminalAPI::getSupportedTypeCodeList(),
              QStringLiteral("TR100;TR110;TR120;TR200;TR200F;TR210;CRH10;DKH10;FRH10;FRU10;TR400;TR400F;TR300;TR500;"
                             "TR500F"));
    struct Case {
        const char *type;
        const char *commTypes, *tcp, *serial;
    };
    // The tcp column holds the answer for communication type 1 and the serial column the one for
    // type 3. CRH11 is not in the list of codes above and still gets answers, and its serial
    // parameters are narrower than those of TR100: "2" against "2;3;4".
    const Case cases[] = {
        {"TR100", "1;2;3", "0;1", "2;3;4"}, {"CRH11", "1;2;3", "0;1", "2"}, {"DKH10", "2", "0;1", "2"},
        {"FRU10", "0", "0;1", "2;3;4"},     {"TR500F", "1;3", "0;1", "2;3;4"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TTarnikTerminalAPI::getSupportedCommTypes(QLatin1String(c.type)), QLatin1String(c.commTypes));
        EXPECT_EQ(TTarnikTerminalAPI::getSupportedCommParams(QLatin1String(c.type), 1), QLatin1String(c.tcp));
        EXPECT_EQ(TTarnikTerminalAPI::getSupportedCommParams(QLatin1String(c.type), 3), QLatin1String(c.serial));
        // Communication type 0 has no parameters, not even for FRU10, whose only type it is.
        EXPECT_EQ(TTarnikTerminalAPI::getSupportedCommParams(QLatin1String(c.type), 0), QString());
    }
}

TEST(TarnikCommunication, OpeningIdentifiesAndReadsTheFirmware)
{
    auto plain = terminalOnLine(QStringLiteral("TR100"), {});
    plain->api->beginCommunication(1, {});
    // The exact bytes fix the order of opening: two FF 04 pairs, then &MLEND to release the line,
    // then &ML_01 to select address 1 in two digits, and last #CAL+ to identify the terminal.
    EXPECT_EQ(plain->wire.written, QByteArray("\xFF\x04\xFF\x04&MLEND&ML_01#CAL+")) << "no version asked of type 0";
    plain->api->endCommunication();
    // Closing releases the line with the same &MLEND that opening starts with.
    EXPECT_TRUE(plain->wire.written.endsWith("&MLEND"));
    // The reason passed to beginCommunication is back at 0 once the communication has ended.
    EXPECT_EQ(plain->api->reason(), 0);

    auto versioned = terminalOnLine(QStringLiteral("TR200"), QStringLiteral("02.20"));
    versioned->api->beginCommunication(1, {});
    // For this type opening also reads the version, so link() knows it before any other call is
    // made.
    EXPECT_EQ(versioned->api->link().firmware(), QStringLiteral("02.20"));
    versioned->api->endCommunication();

    // The simulated terminal does not listen at address 7, so the identification gets no answer
    // and opening fails.
    auto absent = terminalOnLine(QStringLiteral("TR100"), {}, QStringLiteral("Address=7"));
    EXPECT_EQ(failureOf([&] { absent->api->beginCommunication(1, {}); }),
              QStringLiteral("Terminál není připojen, nebo jsou chybně zadány parametry terminálu!\rChyba při "
                             "identifikaci terminálu: T1 !"));
    // Called although opening threw: the line is released here, and exactly once.
    absent->api->endCommunication();
    EXPECT_EQ(absent->wire.disconnects, 1) << "a failed opening still releases the line";
}

TEST(TarnikCommunication, FreeScanIsOffOnlyWhileAnUploadIsPrepared)
{
    auto object = terminalOnLine(QStringLiteral("TR200F"), QStringLiteral("02.20"));
    // Looks up parameter 0x84 of the simulated finger module afresh on each call; 0x31 stands for
    // Free Scan on and 0x30 for off.
    auto freeScan = [&] { return object->wire.line.module(1).parameters.value(0x84); };
    // Reason 5 turns Free Scan off while opening. The communications with reasons 2 and 8 further
    // down show the other two behaviours.
    object->api->beginCommunication(5, {});
    EXPECT_EQ(freeScan(), 0x30u);
    object->api->endCommunication();
    EXPECT_EQ(freeScan(), 0x31u) << "the communication that turned it off turns it on again";

    // A failed read before an upload leaves it on all the same.
    object->api->beginCommunication(5, {});
    // Silencing the terminal makes the history read fail. Only the fact of a failure is checked
    // here, not its text.
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.silent = true; });
    bool threaded = false;
    EXPECT_FALSE(failureOf([&] { object->api->beginHistoryReceiving(threaded); }).isEmpty());
    // The terminal is still silent at this point, yet the module gets its 0x31 back, so the
    // restore must not depend on the terminal answering.
    object->api->endCommunication();
    EXPECT_EQ(freeScan(), 0x31u);
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.silent = false; });

    // An upload ends with it on; a restore that fails still closes the line.
    object->api->beginCommunication(2, {});
    // Set to off behind the program's back after opening, so that the 0x31 found below can only
    // come from endCommunication.
    object->wire.line.changeModule(1, [](SimFingerModule &m) { m.parameters[0x84] = 0x30; });
    object->api->endCommunication();
    EXPECT_EQ(freeScan(), 0x31u);

    object->api->beginCommunication(2, {});
    // The module answers the coming request with status 0x60, which makes the write of Free Scan
    // fail during closing.
    object->wire.line.changeModule(1, [](SimFingerModule &m) { m.nextStatus = 0x60; });
    // Counted beforehand, because the earlier communications on this object have released the line
    // already.
    const int disconnects = object->wire.disconnects;
    EXPECT_EQ(failureOf([&] { object->api->endCommunication(); }),
              QStringLiteral("Chyba při zápisu sytémového parametru čtecí hlavy v terminálu!\rPřijatý kód chyby: 0x60"));
    // The error reaches the caller only after the closing is done: one more disconnect, &MLEND as
    // the last selection, and the reason reset to 0. Without that order a failing module would
    // leave the line held.
    EXPECT_EQ(object->wire.disconnects, disconnects + 1);
    EXPECT_EQ(object->wire.line.selections().last(), QStringLiteral("&MLEND"));
    EXPECT_EQ(object->api->reason(), 0);

    // Reading the value back: a module that keeps another value is reported.
    object->api->beginCommunication(8, {});
    // Clears a status that may still be waiting from the step above, so that it cannot disturb
    // this communication.
    object->wire.line.changeModule(1, [](SimFingerModule &m) { m.nextStatus.reset(); });
    object->api->endCommunication();
    EXPECT_EQ(freeScan(), 0x31u) << "a connection test leaves Free Scan alone";

    // A broken history transfer whose end was never asked for: its rest is
    // dropped before the module is asked to switch Free Scan on again.
    auto streaming = terminalOnLine(QStringLiteral("TR200F"), QStringLiteral("01.50"));
    // The malformed passage goes in ahead of three good ones, so the transfer breaks with records
    // still to come.
    streaming->wire.line.addRawPassage(1, "SHORT");
    for (int i = 0; i < 3; ++i)
        streaming->wire.line.addPassage(1, QStringLiteral("0000000000000001"), 1, QDateTime(QDate(2012, 1, 1), QTime()));
    streaming->api->beginCommunication(5, {});
    EXPECT_EQ(failureOf([&] { streaming->api->beginHistoryReceiving(threaded); }),
              QStringLiteral("Chyba při přenosu historie událostí z terminálu: T1 .Chybný formát přijímaných dat! Přijat "
                             "chybný ukončovací znak záznamu!"));
    // An empty text means that closing did not throw. If the leftover records were still on the
    // line, the module's answer would be mixed up with them.
    EXPECT_EQ(failureOf([&] { streaming->api->endCommunication(); }), QString());
    EXPECT_EQ(streaming->wire.line.module(1).parameters.value(0x84), 0x31u);
}

TEST(TarnikCommunication, ConnectionTestAndIdentityReport)
{
    auto object = terminalOnLine(QStringLiteral("TR200F"), QStringLiteral("02.20"));
    object->wire.line.changeTerminal(1, [](SimTerminal &t) {
        // Only the sizes of the two lists matter; they come back in the report as 0150 and 0007.
        t.users.resize(150);
        t.history.resize(7);
    });
    object->api->beginCommunication(8, {});
    QString text;
    // The whole report is compared: the terminal's identity, five counters padded to four digits,
    // its date and time, and then a second part for the finger module with its template count and
    // Free Scan value.
    object->api->testOfConnection(text);
    EXPECT_EQ(text, QStringLiteral("Test spojení proběhl v pořádku.\r\rParametry terminálu:\r"
                                   "--------------------------------\r\rSériové číslo terminálu : SN0000000001\r"
                                   "Adresa terminálu : 1\rVerze firmware : 02.20\r\rStavy počítadel:\r"
                                   "   C1: 0000 (Počet časových plánů)\r   C2: 0000 (Počet operací)\r"
                                   "   C3: 0000 (Počet rozšiřujících záznamu uživatelů - saldo/přístupy)\r"
                                   "   C4: 0150 (Počet uživatelů)\r   C5: 0007 (Počet záznamů historie)\r\r"
                                   "Akt. datum na terminálu: 01.01.12\r\rAkt. čas na terminálu: 00:00:00\r\r"
                                   "Test spojení s modulem UniFinger proběhl v pořádku.\r\rParametry terminálu:\r"
                                   "--------------------------------\rPočet načtených šablon: 0\r"
                                   "Parameter Free Scan: 0x31"));
    // The module's failure is part of the report, not a failed test.
    object->wire.line.changeModule(1, [](SimFingerModule &m) { m.address = 9; });
    object->api->testOfConnection(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\rChyba testu připojení modulu UniFinger!\rChyba při zjišťování počtu "
                                             "uložených biometrických šablon v terminálu!\rVypršel timeout při "
                                             "čekání na odpověď!")));

    QString firmware, serial, address;
    int operations = 0, users = 0, extended = 0, history = 0;
    // The same identity and counts as in the report, but returned through separate arguments.
    EXPECT_TRUE(object->api->infoTest(firmware, serial, address, operations, users, extended, history));
    EXPECT_EQ(serial, QStringLiteral("SN0000000001"));
    EXPECT_EQ(address, QStringLiteral("1"));
    EXPECT_EQ(users, 150);
    EXPECT_EQ(history, 7);
    // A silent terminal makes infoTest return false instead of throwing, so callers must look at
    // the result.
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.silent = true; });
    EXPECT_FALSE(object->api->infoTest(firmware, serial, address, operations, users, extended, history));
    EXPECT_EQ(firmware, QStringLiteral("02.20"));
    // Four counters of -1 each add up to -4; this tells a failed read from a terminal that really
    // holds 0 records.
    EXPECT_EQ(operations + users + extended + history, -4);
    object->api->endCommunication();

    auto older = terminalOnLine(QStringLiteral("TR120"), QStringLiteral("02.20"));
    older->api->beginCommunication(8, {});
    older->api->testOfConnection(text);
    // Counters of an empty terminal are still printed, as four zeros.
    EXPECT_TRUE(text.contains(QStringLiteral("   C4: 0000 (Počet uživatelů)\r   C5: 0000 (Počet záznamů historie)")));
    // A failure of the terminal itself is thrown, unlike the module's failure above, which only
    // becomes a line of the report.
    older->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.corruptNextCheckByte = true; });
    EXPECT_EQ(failureOf([&] { older->api->testOfConnection(text); }),
              QStringLiteral("Chyba testu připojení terminálu!\rChyba kontrolního součtu při identifikaci terminálu: T1 !"));
}

TEST(TarnikUploads, TerminalSettingsAndDateTime)
{
    // The parameter text supplies the output interval and the change to winter time. No summer
    // change is given, so only one time change is expected on the terminal.
    auto object = terminalOnLine(QStringLiteral("TR500"), QStringLiteral("02.10"),
                                 QStringLiteral("Address=1\rDays of week=31\rPermanently closed relays=2\rUnlock time "
                                                "from=6:00\rUnlock time to=7:00\rWinter time change date time=28.10.2012 "
                                                "3:00"));
    object->api->beginCommunication(2, {});
    // The star in the name must not reach the terminal: it arrives as a blank, and a 0 stands in
    // front of the name.
    object->api->sendTerminalSetting(QStringLiteral("Vstup*A"));
    object->api->sendCurrentDateTime(EncodeDate(2012, 3, 5) + EncodeTime(7, 8, 9, 0));
    object->api->endCommunication();
    const SimTerminal t = object->wire.line.terminal(1);
    EXPECT_EQ(t.name, QStringLiteral("0Vstup A"));
    // From 6:00 to 7:00, relays 2 as R002, and days 31 as W190. The day bits move up by one, 31 to
    // 62, and 128 is added, which gives 190.
    EXPECT_EQ(t.outputIntervals, QStringList {QStringLiteral("S06000700R002W190")});
    // R is followed by day, month, two-digit year, hour and minute: 28 10 12 03 00.
    EXPECT_EQ(t.timeChanges, QStringLiteral("R2810120300"));
    // 5 March 2012 is a Monday, sent as W1.
    EXPECT_EQ(t.dateTime, QStringLiteral("D05.03.12+T07:08:09+W1"));
}

TEST(TarnikUploads, Operations)
{
    auto object = terminalOnLine(QStringLiteral("TR500"), QStringLiteral("02.10"));
    // Four operations are put there beforehand, so that the empty list below proves a deletion.
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.operations.resize(4); });
    object->api->beginCommunication(2, {});
    // None announced: the terminal's operations are gone and no transfer starts.
    object->api->beginOfOperationsSending(0);
    object->api->endOfOperationsSending();
    EXPECT_TRUE(object->wire.line.terminal(1).operations.isEmpty());
    // Searches everything written since the object was made, so #DLL must not have been sent even
    // once.
    EXPECT_FALSE(object->wire.written.contains("#DLL"));

    object->api->beginOfOperationsSending(2);
    // Taken after the transfer was begun, so the comparison below covers sendOperation alone. The
    // code is checked before anything goes out; the refused record therefore does not spoil the
    // transfer, and the two announced operations can still follow.
    const QByteArray before = object->wire.written;
    EXPECT_EQ(failureOf([&] { object->api->sendOperation(QStringLiteral("A1"), QStringLiteral("Příchod"), 0, false); }),
              QStringLiteral("Chyba při posílání operace do terminálu: 'T1', kód operace 'Příchod' musí mít číselnou "
                             "hodnotu!"));
    EXPECT_EQ(object->wire.written, before) << "nothing of the record was sent";
    object->api->sendOperation(QStringLiteral("1"), QStringLiteral("Příchod"), 1, false);
    // The last argument marks the final record, which must agree with the two announced above. The
    // plus sign in the name is replaced by a blank, like the star in the terminal's name.
    object->api->sendOperation(QStringLiteral("2"), QStringLiteral("Odchod+oběd"), 0, true);
    object->api->endOfOperationsSending();
    const auto operations = object->wire.line.terminal(1).operations;
    ASSERT_EQ(operations.size(), 2);
    // Codes are filled up to two digits: "1" becomes "01".
    EXPECT_EQ(operations[0].value(QStringLiteral("code")), QStringLiteral("01"));
    // The simulator keeps the name's bytes (Windows-1250) as Latin-1 characters.
    EXPECT_EQ(operations[1].value(QStringLiteral("name")), QString::fromLatin1("Odchod ob\xEC" "d"));
    // The relay mask goes out as eight digits, here 1 as 00000001.
    EXPECT_EQ(operations[0].value(QStringLiteral("unlock")), QStringLiteral("00000001"));
    object->api->endCommunication();
}

TEST(TarnikUploads, OperationsOfASubTerminalCountOnTop)
{
    TerminalSetup setup;
    setup.type = QStringLiteral("TR400");
    // With this setting beginOfOperationsSending must not delete what the terminal already holds,
    // as it does in the test before.
    setup.ctCode = QStringLiteral("M");
    auto object = makeTerminal(setup);
    object->wire.line.addTerminal(simTerminal(1, 10, QStringLiteral("02.20")));
    // Two operations are there already; the one sent below is added behind them, making 3.
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.operations.resize(2); });
    object->api->beginCommunication(2, {});
    object->api->beginOfOperationsSending(1);
    object->api->sendOperation(QStringLiteral("75"), QStringLiteral("Čtečka 1"), 3, true);
    object->api->endOfOperationsSending();
    object->api->endCommunication();
    EXPECT_EQ(object->wire.line.terminal(1).operations.size(), 3);
    EXPECT_EQ(object->wire.line.terminal(1).operations.last().value(QStringLiteral("code")), QStringLiteral("75"));
}

TEST(TarnikUploads, DefaultTimesAndAccessPlans)
{
    auto object = terminalOnLine(QStringLiteral("TR500"), QStringLiteral("02.10"));
    object->api->beginCommunication(2, {});
    // Unlike operations, zero default times still open a transfer and close it with nothing
    // inside.
    object->api->beginOfDefaultOperationTimesSending(0);
    object->api->endOfDefaultOperationTimesSending();
    // The zero byte is appended separately because a string literal would end at it. It is the
    // check byte of a transfer without data, and the terminal accepts it as right.
    EXPECT_TRUE(object->wire.written.endsWith(QByteArray("#DLL$2+") + '\0')) << "an empty transfer and its check byte";
    EXPECT_EQ(object->wire.line.terminal(1).uploadCheckByteFailures, 0);

    object->api->beginOfDefaultOperationTimesSending(2);
    // Two times are announced, so only the second call carries the flag for the last record.
    object->api->sendDefaultOperationTime(QStringLiteral("2"), 0, EncodeTime(6, 0, 0, 0), 1, false);
    object->api->sendDefaultOperationTime(QStringLiteral("1"), EncodeTime(6, 0, 0, 0), EncodeTime(23, 59, 59, 0), 0,
                                          true);
    object->api->endOfDefaultOperationTimesSending();
    const auto times = object->wire.line.terminal(1).defaultTimes;
    ASSERT_EQ(times.size(), 2);
    // Hours and minutes of both ends without seconds: 6:00 and 23:59:59 give 06002359.
    EXPECT_EQ(times[1].value(QStringLiteral("times")), QStringLiteral("06002359"));
    EXPECT_EQ(failureOf([&] {
                  // Beginning succeeds; the failure comes from the next call, whose code "x" is no
                  // number.
                  object->api->beginOfDefaultOperationTimesSending(1);
                  object->api->sendDefaultOperationTime(QStringLiteral("x"), 0, 0, 0, true);
              }),
              QStringLiteral("Chyba při posílání implicitního času operace do terminálu: 'T1', kód operace musí mít "
                             "číselnou hodnotu!"));
    object->api->endCommunication();

    // The failed transfer above was never finished, so the plans are sent in a communication of
    // their own.
    object->api->beginCommunication(2, {});
    object->api->beginOfAccessPlansSending(2);
    object->api->sendAccessPlan(0, EncodeTime(6, 0, 0, 0), EncodeTime(14, 0, 0, 0), 31, 1, false);
    object->api->sendAccessPlan(1, EncodeTime(22, 0, 0, 0), EncodeTime(23, 59, 59, 0), 64, 1, true);
    object->api->endOfAccessPlansSending();
    object->api->endCommunication();
    const auto plans = object->wire.line.terminal(1).accessPlans;
    ASSERT_EQ(plans.size(), 2);
    // The days follow the same rule as the output interval: 31 moves up to 62 and with 128 gives
    // 190. In the second plan the bit 64 wraps round to 1, and 1 + 128 gives 129.
    EXPECT_EQ(plans[0].value(QStringLiteral("days")), QStringLiteral("190"));
    EXPECT_EQ(plans[1].value(QStringLiteral("days")), QStringLiteral("129"));
}

TEST(TarnikUploads, AWrongCheckByteIsRefusedByTheTerminal)
{
    auto object = terminalOnLine(QStringLiteral("TR500"), QStringLiteral("02.10"));
    object->api->beginCommunication(2, {});
    object->api->beginOfAccessPlansSending(1);
    object->api->sendAccessPlan(0, 0, EncodeTime(1, 0, 0, 0), 1, 1, true);
    // The record's last byte changes on the way: the terminal sees another check byte.
    object->api->link().UpdateChecksum(0x55);
    // The mismatch shows only when the transfer is closed and the terminal answers "0" instead of
    // "*". The numbers in the text are decimal character codes: 42 and 48.
    EXPECT_EQ(failureOf([&] { object->api->endOfAccessPlansSending(); }),
              QStringLiteral("Chyba při příjmu potvrzovacího znaku z terminálu: T1 !\rPřijat neočekávaný potvrzovací "
                             "znak!\rOčekáván znak: #42 (\"*\"), přijat znak: #48 (\"0\") ."));
    // A refused transfer leaves nothing behind, not even the record that was complete.
    EXPECT_TRUE(object->wire.line.terminal(1).accessPlans.isEmpty());
    object->api->endCommunication();
}

} // namespace
