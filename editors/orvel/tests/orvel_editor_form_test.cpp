// The Orvel editor without widgets: the parameter form, the mapping's comma
// text, the refusal of sub-terminals, the firmware file, network addresses,
// the memory allocation and the connection test loop.

#include "CommaText.h"
#include "ConnectionTestLoop.h"
#include "FirmwareHexFile.h"
#include "MemoryAllocation.h"
#include "NetworkAddressText.h"
#include "OrvelEditorRefusal.h"
#include "OrvelParameterForm.h"
#include "TGConfigurationContainer.h"

#include <gtest/gtest.h>

using namespace kvorix::editors;
using namespace kvorix::editors::orvel;
namespace O = OrvelKey;

namespace {

// Runs the editor's logic as plain calls, with no window and no terminal. The form tests share one
// path: a parameter text is loaded, an optional edit changes the fields as a user would, and
// storing either yields a text or throws an error naming its field. Three helpers return the whole
// text, one key's value or the error's message. The remaining tests call the parsing, allocation
// and test-loop code directly and compare results or exact messages, so a changed sentence fails
// here as well as a changed rule.
QString stored(const QString &in, const std::function<void(OrvelParameterForm &)> &edit = {})
{
    OrvelParameterForm form;
    form.load(ParameterList::fromText(in));
    // The default argument is an empty function, and calling one would throw
    // std::bad_function_call.
    if (edit)
        edit(form);
    return form.store().text();
}

// Parses the stored text again and picks one key, so the caller need not spell out the rest. A key
// that was not written gives an empty string.
QString written(const QString &in, const QString &key, const std::function<void(OrvelParameterForm &)> &edit = {})
{
    return ParameterList::fromText(stored(in, edit)).value(key);
}

// Starts from an empty list, so all other fields hold valid defaults and the edit alone can cause
// the error. An empty return means that storing succeeded, which then differs from the expected
// message.
QString failure(const std::function<void(OrvelParameterForm &)> &edit, QString *key = nullptr)
{
    OrvelParameterForm form;
    form.load(ParameterList());
    edit(form);
    try {
        form.store();
    } catch (const ParameterFieldError &e) {
        if (key)
            *key = e.key();
        return e.message();
    }
    return {};
}

// Pins the full output, including the order of keys and the \r\n after each line. The event relay
// mapping, the date of the time change and the conditional event message have no default text and
// are therefore not written at all.
TEST(OrvelParameterForm, AnEmptyTextWritesEveryDefault)
{
    // One entry for each of the 32 relays; the door times follow with eight zeros.
    const QString fives32 = QStringLiteral("5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5");
    EXPECT_EQ(stored(QString()),
              QStringLiteral("Comm timeout=5000\r\nComm attempts=5\r\nOnline=false\r\nOnline UDP port=12348\r\n"
                             "Online max comm attempts=3\r\nOnline comm timeout=200\r\nOnline total timeout=9\r\n"
                             "Online connection alive test interval=5\r\nOnline reconnect interval=2\r\n"
                             "Tarnik id format=false\r\nLanguage=1\r\nSounded keyboard=true\r\nPreset event type=2\r\n"
                             "Lock1 time=3\r\nLock2 time=3\r\nScan display time=20\r\nTime change backwards=false\r\n"
                             "Checking=0\r\nRetry comm with reader delay=10\r\nRequired num of changed inputs=50\r\n"
                             "Lock for button=0\r\nButton1 relay mask=0\r\nButton2 relay mask=0\r\n"
                             "Rec push button=false\r\nRec release button=false\r\nRec open time zone=false\r\n"
                             "Rec close time zone=false\r\nRec open relay by pc=false\r\nRec close relay by pc=false\r\n"
                             "Rec open box=false\r\nRec close box=false\r\nRec reset net params=false\r\n"
                             "Rec terminal reset=false\r\nChecked door lock=1\r\nRec open door violent=false\r\n"
                             "Rec close door violent=false\r\nRec open door by card=false\r\n"
                             "Rec close door by card=false\r\nRec expired open door max time=false\r\n"
                             "Rec close after max time=false\r\nOpenning door max time=10\r\nRec open button=false\r\n"
                             "Rec close button=false\r\nRec open door permenent=false\r\n"
                             "Rec close door permenent=false\r\nRec open door by pc=false\r\n"
                             "Rec close door by pc=false\r\nRelay times=")
                  + fives32
                  + QStringLiteral("\r\nOpen door max times=0;0;0;0;0;0;0;0\r\nUse conditional events=false\r\n"
                                   "Min ce signal time=5\r\nMax ce time after signal=40\r\nConditional event mask=0\r\n"
                                   "Maintenance ip=192.168.0.7\r\nMaintenance port=12346\r\n"
                                   "Maintenance netmask=255.255.255.0\r\nMaintenance gateway=1.0.0.0\r\n"
                                   "Maintenance connection test delay=0\r\n"));
}

TEST(OrvelParameterForm, KeysAreReadAndWrittenByTheirRules)
{
    // Loading is lenient: a value outside its list, such as language 7, or one that is no number
    // falls back to the default, while the numbers 0 and -1 are kept where the key allows them. An
    // unreadable stored value therefore never stops the editor from opening the form in these
    // rows.
    struct Case {
        const char *name;
        // List entries are treated in two ways. An empty part is skipped, so "5;;6" gives 5 and 6
        // in the first two places, while a word holds its place and reads as the default: "1;2;x"
        // gives 1, 2, 5. Missing entries at the end are filled up.
        QString in;
        QString key;
        // Trimming depends on the key: numbers, the date and the maintenance address lose their
        // outer spaces, but the conditional event message keeps them because they are part of the
        // text shown.
        QString out;
    } cases[] = {
        {"sounded keyboard: another word keeps the default", QStringLiteral("Sounded keyboard=maybe"),
         QStringLiteral("Sounded keyboard"), QStringLiteral("true")},
        {"sounded keyboard no", QStringLiteral("Sounded keyboard=no"), QStringLiteral("Sounded keyboard"),
         QStringLiteral("false")},
        {"blank number writes its default", QStringLiteral("Comm timeout=  "), QStringLiteral("Comm timeout"),
         QStringLiteral("5000")},
        {"number trimmed", QStringLiteral("Comm attempts= 7 "), QStringLiteral("Comm attempts"), QStringLiteral("7")},
        {"language out of its list: the default item", QStringLiteral("Language=7"), O::Language, QStringLiteral("1")},
        {"language not a number", QStringLiteral("Language=x"), O::Language, QStringLiteral("1")},
        {"language in its list", QStringLiteral("Language=0"), O::Language, QStringLiteral("0")},
        {"preset event type out of its list", QStringLiteral("Preset event type=-1"), O::PresetEventType,
         QStringLiteral("2")},
        {"lock for button out of its list", QStringLiteral("Lock for button=3"), O::LockForButton, QStringLiteral("0")},
        {"door lock 2", QStringLiteral("Checked door lock=2"), O::CheckedDoorLock, QStringLiteral("2")},
        {"door lock out of its list", QStringLiteral("Checked door lock=3"), O::CheckedDoorLock, QStringLiteral("1")},
        {"backwards ano", QStringLiteral("Time change backwards= ano "), O::TimeChangeBackwards, QStringLiteral("true")},
        {"relay times: missing ones and words read as 5", QStringLiteral("Relay times=1;2;x"), O::RelayTimes,
         QStringLiteral("1;2;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5")},
        {"door times", QStringLiteral("Open door max times=5;;6"), O::OpenDoorMaxTimes,
         QStringLiteral("5;6;0;0;0;0;0;0")},
        {"date of the time change trimmed as typed", QStringLiteral("Date time of time change= 25.3.2012 2:0 "),
         O::DateTimeOfTimeChange, QStringLiteral("25.3.2012 2:0")},
        {"masks not a number read as 0", QStringLiteral("Button1 relay mask=x\rConditional event mask=-1"),
         O::Button1RelayMask, QStringLiteral("0")},
        {"conditional mask kept", QStringLiteral("Conditional event mask=-1"), O::ConditionalEventMask,
         QStringLiteral("-1")},
        {"maintenance keys trimmed", QStringLiteral("Maintenance ip= 10.1.1.9 "), O::MaintenanceIp,
         QStringLiteral("10.1.1.9")},
        {"message as typed", QStringLiteral("Conditional event message= Nelze "),
         QStringLiteral("Conditional event message"), QStringLiteral(" Nelze ")},
        {"unknown keys dropped", QStringLiteral("IP address=1.2.3.4"), QStringLiteral("IP address"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.in, c.key), c.out);
    }
    // A relay cell emptied in the grid writes 5, a door cell 0.
    EXPECT_EQ(written(QStringLiteral("Relay times=1;2;3"), O::RelayTimes,
                      [](OrvelParameterForm &f) { f.relayTimes[0] = QStringLiteral(" "); }),
              QStringLiteral("5;2;3;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5"));
    // Clears index 1 and leaves index 0, so the first 4 must stay in place while the cleared cell
    // becomes 0.
    EXPECT_EQ(written(QStringLiteral("Open door max times=4;4"), O::OpenDoorMaxTimes,
                      [](OrvelParameterForm &f) { f.doorTimes[1].clear(); }),
              QStringLiteral("4;0;0;0;0;0;0;0"));
}

TEST(OrvelParameterForm, MappingRowsTravelAsCommaText)
{
    OrvelParameterForm form;
    // The comma separates rows and the semicolon the four cells. Quotes round a row are optional
    // on reading, so both spellings must load alike.
    form.load(ParameterList::fromText(QStringLiteral("Event relay mapping=1;17;1;5,\"3;-;0;-\"")));
    ASSERT_EQ(form.mappingRows.size(), 2);
    // "-" stands for an empty cell; 0 is a value of its own and must not be mistaken for one.
    EXPECT_EQ(form.mappingRows[1], (QStringList {QStringLiteral("3"), QString(), QStringLiteral("0"), QString()}));
    EXPECT_EQ(written(QString(), O::EventRelayMapping,
                      [](OrvelParameterForm &f) {
                          // The first row shows that cells are trimmed, and the second, empty in
                          // all four cells, must vanish without leaving a gap between its
                          // neighbours.
                          f.mappingRows = {{QString(), QStringLiteral(" 18 "), QString(), QString()},
                                           {QString(), QString(), QString(), QString()},
                                           {QStringLiteral("2"), QStringLiteral("19"), QStringLiteral("1"),
                                            QStringLiteral("3")}};
                      }),
              QStringLiteral("-;18;-;-,2;19;1;3"));
    // An item is quoted when it holds a space or a quote, and a quote inside is doubled; a plain
    // item stays bare.
    EXPECT_EQ(toCommaText({QStringLiteral("a b"), QStringLiteral("c\"d"), QStringLiteral("e")}),
              QStringLiteral("\"a b\",\"c\"\"d\",e"));
    // Reads the same text back, with an extra space after the last comma that must not become part
    // of the item.
    EXPECT_EQ(fromCommaText(QStringLiteral("\"a b\",\"c\"\"d\", e")),
              (QStringList {QStringLiteral("a b"), QStringLiteral("c\"d"), QStringLiteral("e")}));
}

TEST(OrvelParameterForm, NumbersOutsideTheDriversBoundsAreRefusedOnTheirField)
{
    struct Case {
        // These edits happen after loading, and what a user typed is not replaced silently: an "x"
        // in a door cell is refused here, whereas a word in a stored list reads as its default.
        std::function<void(OrvelParameterForm &)> edit;
        // Each grid cell has its own key, counted from 1: index 4 of relayTimes is relayTimeKey(5)
        // and index 7 of doorTimes is doorTimeKey(8). The dialog can so point at the cell,
        // although the list is stored under one key.
        QString key;
        // A range without an upper bound leaves its place blank, as in "(1 - )" for the number of
        // attempts.
        QString message;
    } cases[] = {
        {[](OrvelParameterForm &f) { f.setText(QStringLiteral("Comm timeout"), QStringLiteral("abc")); },
         QStringLiteral("Comm timeout"),
         QStringLiteral("Chybně zadaný parametr: Komunikační timeout!\r'abc' není platné celé číslo")},
        {[](OrvelParameterForm &f) { f.setText(QStringLiteral("Comm attempts"), QStringLiteral("0")); },
         QStringLiteral("Comm attempts"),
         QStringLiteral("Chybně zadaný parametr: Počet pokusů!\rHodnota parametru terminálu je mimo povolený rozsah (1 - ) !")},
        {[](OrvelParameterForm &f) { f.setText(QStringLiteral("Scan display time"), QStringLiteral("131")); },
         QStringLiteral("Scan display time"),
         QStringLiteral("Chybně zadaný parametr: Čas zobrazení informací na terminálu!\rHodnota parametru terminálu je "
                        "mimo povolený rozsah (1 - 130) !")},
        {[](OrvelParameterForm &f) { f.relayTimes[4] = QStringLiteral("300"); }, relayTimeKey(5),
         QStringLiteral("Chybně zadaný parametr: Čas sepnutí relé č. 5!\rHodnota parametru terminálu je mimo povolený "
                        "rozsah (0 - 255) !")},
        {[](OrvelParameterForm &f) { f.doorTimes[7] = QStringLiteral("x"); }, doorTimeKey(8),
         QStringLiteral("Chybně zadaný parametr: Doba pro hlídání neuzavření dveří č. 8!\r'x' není platné celé číslo")},
        {[](OrvelParameterForm &f) { f.mappingRows = {{QStringLiteral("1 2"), QString(), QString(), QString()}}; },
         O::EventRelayMapping,
         QStringLiteral("Chybně zadaný parametr: Mapování interních událostí na spínaní relé!\r'1 2' není platné celé číslo")},
        {[](OrvelParameterForm &f) { f.setText(O::DateTimeOfTimeChange, QStringLiteral("32.1.2012 1:00")); },
         O::DateTimeOfTimeChange,
         QStringLiteral("Chybně zadán parametr: \"Datum a čas posunu času\"!\r'32.1.2012 1:00' není platné datum a čas")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QString key;
        // Must come before the check of the key, because this call fills it in.
        EXPECT_EQ(failure(c.edit, &key), c.message);
        EXPECT_EQ(key, c.key);
    }
}

TEST(OrvelEditorRefusal, OnlyAControlUnitsSubTerminalIsRefused)
{
    // A refusal needs both the type ORVEL_RJ and a CTCode that is not empty. The comparison is
    // case-sensitive, so "orvel_rj" with a CTCode is accepted.
    struct Case {
        const char *type;
        const char *ctCode;
        bool refused;
    } cases[] = {{"ORVEL_RJ", "", false}, {"ORVEL_RJ", "RJ1", true}, {"ORVEL_T", "RJ1", false}, {"orvel_rj", "RJ1", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.ctCode);
        TGConfigurationContainer container;
        container.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
        container.setString(QStringLiteral("Name"), QStringLiteral("T"), true);
        container.setString(QStringLiteral("Type"), QString::fromLatin1(c.type), true);
        container.setString(QStringLiteral("CTCode"), QString::fromLatin1(c.ctCode), true);
        // No value means that the parameters may be edited; otherwise the value is the sentence
        // for the user.
        const std::optional<QString> refusal = refusalOf(kvorix::driver::TTerminalSettings(container));
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, QStringLiteral("Parametry podřízených terminálů řídící jednotky se nenastavují!"));
        }
    }
}

// ---- firmware file ----------------------------------------------------------------------------

TEST(FirmwareHexFile, RecordsCarryTheirBankAndTheLastOneStartsProgramming)
{
    // The input mixes line ends, an empty line and leading spaces, all of which must be tolerated.
    // The last line is a valid data record, with a correct checksum, placed after the end record
    // to show that reading stops there.
    const QStringList lines = firmwareLines(":0400000001020304F2\r\n\r\n  :020000040001F9\n"
                                            ":03001000AABBCCBC\n:00000001FF\n:0100000001FE\n");
    // The flag may change nothing but the start value of the last record, so both settings run
    // through the same checks.
    for (bool initialise : {false, true}) {
        SCOPED_TRACE(initialise);
        const QList<FirmwareRecord> records = parseFirmwareHex(lines, initialise);
        ASSERT_EQ(records.size(), 2);
        // No bank record has come yet, so the starting bank 0x20 applies.
        EXPECT_EQ(records[0].addressBank, 0x20);
        EXPECT_EQ(records[0].address, 0);
        EXPECT_EQ(records[0].startProgramming, 0);
        EXPECT_EQ(records[0].data, QByteArray::fromHex("01020304"));
        EXPECT_EQ(records[1].line, 3);
        // The type 04 record before it carries 0001, which sets the bank for the records after it
        // and is not itself returned.
        EXPECT_EQ(records[1].addressBank, 0x01);
        EXPECT_EQ(records[1].address, 0x0010);
        // 1 or 2 marks the last data record, whichever comes just before the end record; the
        // earlier one keeps 0.
        EXPECT_EQ(records[1].startProgramming, initialise ? 2 : 1);
    }
}

TEST(FirmwareHexFile, EveryRecordIsCheckedBeforeAnythingIsSent)
{
    // %1 takes the number of the faulty line.
    const QString prefix = QStringLiteral("Chyba pří dekódování řádku č. %1 !\r");
    // Each row breaks one rule and keeps the others, so the expected message can come from a
    // single check. The type 02 record (2 + 2 + 1 = 5, checksum FB) and the record with 17 data
    // bytes (sum 0xAA, checksum 56) both have correct checksums and are refused for their type and
    // their length.
    struct Case {
        const char *file;
        QString message;
    } cases[] = {
        {":0400000001020304F2\n0400000001020304F2\n:00000001FF", prefix.arg(2) + QStringLiteral("Řádek nezačíná znakem ':'!")},
        {":0400000001020304F3\n:00000001FF", prefix.arg(1) + QStringLiteral("Chybný kontrolní součet záznamu!")},
        {":0500000001020304F2\n:00000001FF",
         prefix.arg(1) + QStringLiteral("Počet datových bajtů záznamu (5) neodpovídá délce řádku!")},
        {":04000000010203G4F2\n:00000001FF",
         prefix.arg(1) + QStringLiteral("Řádek obsahuje jiné znaky než hexadecimální číslice!")},
        {":020000020001FB\n:00000001FF", prefix.arg(1) + QStringLiteral("Neznámý typ záznamu!")},
        {":110000000102030405060708090A0B0C0D0E0F101156\n:00000001FF",
         prefix.arg(1) + QStringLiteral("Záznam obsahuje více než 16 datových bajtů!")},
        {":0400000001020304F2\n:0400040001020304EE",
         prefix.arg(2) + QStringLiteral("Na konci souboru s firmware chybí záznam konce souboru!")},
        {"\n  \n", QStringLiteral("Na konci souboru s firmware chybí záznam konce souboru!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        try {
            parseFirmwareHex(firmwareLines(c.file), false);
            // Reached when nothing was thrown; it records the failure and lets the remaining rows
            // run.
            ADD_FAILURE() << "accepted";
        } catch (const TGException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// ---- network addresses, allocation, connection test ------------------------------------------

TEST(NetworkAddressText, AddressesAndPortsAreRefusedNotWrapped)
{
    // Outer spaces are dropped, and 0 and 255 are the limits of a part.
    EXPECT_EQ(parseNetworkAddress(QStringLiteral(" 10.0.0.255 ")), (std::array<std::uint8_t, 4> {10, 0, 0, 255}));
    // Zero is a readable address here; refusing it is left to the caller, which asks
    // isZeroAddress.
    EXPECT_TRUE(isZeroAddress(parseNetworkAddress(QStringLiteral("0.0.0.0"))));
    EXPECT_EQ(parseNetworkPort(QStringLiteral("65535")), 65535);
    // Cut down to a byte, 256 would become 0 and -1 would become 255, both plausible addresses, so
    // the parser must throw instead.
    for (const char *bad : {"1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.-1.4", "1.2.x.4", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseNetworkAddress(QString::fromLatin1(bad)), EConvertError);
    }
    // In 16 bits 65536 would turn into 0 and -1 into 65535; port 0 fits but is below the range.
    for (const char *bad : {"0", "65536", "-1", "port"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseNetworkPort(QString::fromLatin1(bad)), EConvertError);
    }
}

TEST(MemoryAllocation, LabelsAndBalance)
{
    // The size is the number of blocks times 8, here 16 x 8 = 128 KB; the number of records
    // depends on the kind of memory as well.
    EXPECT_EQ(MemoryAllocation::label(MemoryAllocation::Cards, 16), QStringLiteral("8KB bloků -> 128KB - 5041 záznamů karet"));
    EXPECT_EQ(MemoryAllocation::label(MemoryAllocation::TimePlans, 10),
              QStringLiteral("8KB bloků -> 80KB - 2824 záznamů dalších časových plánů"));
    EXPECT_EQ(MemoryAllocation::label(MemoryAllocation::Events, 1), QStringLiteral("8KB bloků -> 8KB - 744 záznamů událostí"));
    // The three values are cards, time plans and events, and here they add up to 90 instead of the
    // 100 that the terminal command demands.
    MemoryAllocation a {40, 30, 20};
    a.balanceAfterLeaving(MemoryAllocation::Cards);
    // The field just left keeps its value and events take the rest: 100 - 40 - 30 = 30.
    EXPECT_EQ(a.events, 30);
    MemoryAllocation b {40, 30, 20};
    b.balanceAfterLeaving(MemoryAllocation::Events);
    // Events cannot absorb the difference when they are the field just left, so cards do: 100 - 30
    // - 20 = 50.
    EXPECT_EQ(b.cards, 50);
    MemoryAllocation c {50, 30, 20};
    c.balanceAfterLeaving(MemoryAllocation::TimePlans);
    // These values already add up to 100, so balancing must leave events at 20.
    EXPECT_EQ(c.events, 20);
}

TEST(ConnectionTestLoop, CountsTestsAndStopsAfterTheTestInProgress)
{
    THeadlessSplash splash;
    splash.show();
    int waits = 0, calls = 0;
    // The first function is the wait and the second the test; passing both in lets the loop run
    // here without delays or a terminal.
    const ConnectionTestCounts counts = runConnectionTests(
        splash, [&] { ++waits; },
        [&] {
            ++calls;
            // An exception from a test counts as a failed test and must not end the loop, or the
            // third call would never come.
            if (calls == 2)
                throw TGException(QStringLiteral("Vypršel timeout!"));
            // The cancel arrives during the third test, which still finishes and is counted as
            // successful; no fourth one starts.
            if (calls == 3)
                splash.requestCancel();
        });
    EXPECT_EQ(counts.tests, 3);
    EXPECT_EQ(counts.ok, 2);
    EXPECT_EQ(counts.failed, 1);
    // One wait for each test, the failed one and the last included.
    EXPECT_EQ(waits, 3);
    // The text is the one set after the third test: the totals 3 / 2 / 1, the outcome of that
    // test, which replaced the earlier failure, and the line about the next test.
    EXPECT_EQ(splash.textMessage(), QStringLiteral("Počet testů / úspěšných / neúspěšných: 3 / 2 / 1\r\rTest spojení ok."
                                                   "\rProbíhá další test spojení..."));
}

} // namespace
