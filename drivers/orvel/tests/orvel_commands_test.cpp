// The bytes of the Orvel commands, as the terminal receives them, and the
// checks that fail before anything is sent.

#include "OrvelProtocolFixture.h"

#include <gtest/gtest.h>

using kvorix::testkit::OrvelSimulator;
using Datagrams = std::vector<OrvelSimulator::Datagram>;

namespace {

// The data bytes of a request (after L and the code), in hex.
QByteArray dataOf(const QByteArray &request)
{
    // L counts the code byte and the data, so the data is L - 1 bytes from index 2, and whatever
    // follows it in the frame is cut off. The cast keeps an L above 127 from turning negative
    // where char is signed.
    const int length = static_cast<std::uint8_t>(request.at(0));
    return request.mid(2, length - 1).toHex(' ').toUpper();
}

QByteArray hexOf(const QByteArray &bytes) { return bytes.toHex(' ').toUpper(); }

// A line to a terminal of that firmware that acknowledges everything.
struct AckLine : OrvelLine {
    explicit AckLine(int firmware, int type = 1, const QString &params = QStringLiteral("Comm timeout=500"))
        : OrvelLine(firmware, type, params)
    {
        api->Open();
        acknowledgeAll();
    }
    QByteArray only()
    {
        // A failed expectation does not end the test, so an empty list must still be caught before
        // first(). A second request fails here too, and this is how a test shows that an earlier
        // call on the same line sent nothing.
        EXPECT_EQ(requests().size(), 1);
        return requests().isEmpty() ? QByteArray() : requests().first();
    }
};

TEST(OrvelCommands, OperationTexts)
{
    // A name that means no operation goes out as 20 zero bytes, not spaces: "disable" in either
    // case, only zeros, "*" or nothing. Outer blanks are ignored in that comparison, but a real
    // name keeps its leading blank, as " Odchod " shows.
    const QByteArray zeros20 = hexOf(QByteArray(20, '\0'));
    // Firmware 30 sends the code, two numbers, 20 name bytes and the last flag: 1 + 2 + 20 + 1 =
    // 24. Firmware 10 has no flag byte, so L is 23 even when last is true. Firmware 1 takes 13
    // name bytes, L = 16, and "Pracovní cesta" loses its final letter. The literal is split after
    // \xED because the c of "chod" would otherwise be read as one more hex digit.
    struct Case {
        int firmware;
        const char *name;
        bool last;
        int length;
        QByteArray nameBytes;
    } cases[] = {
        {30, "disable", true, 24, zeros20 + " 01"},
        {30, "Disable", false, 24, zeros20 + " 00"},
        {30, "  0 ", false, 24, zeros20 + " 00"},
        {30, "000", false, 24, zeros20 + " 00"},
        {30, "*", false, 24, zeros20 + " 00"},
        {30, "", false, 24, zeros20 + " 00"},
        {30, " Odchod ", false, 24, hexOf(QByteArray(" Odchod             ") + '\0')},
        {10, "Příchod", true, 23, hexOf("P\xF8\xED" "chod             ")},
        {1, "Pracovní cesta", false, 16, hexOf("Pracovn\xED cest")},
    };
    for (const Case &c : cases) {
        AckLine line(c.firmware);
        line.api->WriteOperationText(7, 2, QString::fromUtf8(c.name), c.last);
        const QByteArray request = line.only();
        EXPECT_EQ(static_cast<std::uint8_t>(request.at(0)), c.length) << c.name;
        EXPECT_EQ(dataOf(request), "07 02 " + c.nameBytes) << c.firmware << " " << c.name;
    }
}

TEST(OrvelCommands, OperationCodesOutsideTheFirmwareRangeFailBeforeSending)
{
    // Both cases use the first code above the range, 16 and 36, so they pin the upper limit for
    // each firmware as well as the message.
    struct Case {
        int firmware, code;
        const char *message;
    } cases[] = {
        {1, 16, "Chyba při zápisu názvu operace do terminálu. Kód opeace v terminálu musí být v rozsahu: 0-15 !"},
        {30, 36, "Chyba při zápisu názvu operace do terminálu. Kód opeace v terminálu musí být v rozsahu: 0-35 !"},
    };
    for (const Case &c : cases) {
        AckLine line(c.firmware);
        EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteOperationText(c.code, 1, QStringLiteral("x"), false); }),
                  QString::fromUtf8(c.message));
        EXPECT_TRUE(line.requests().isEmpty());
    }
    // Lock masks reach two codes further than texts on firmware 1: 17 is accepted, 18 is not. Mask
    // bit 0 becomes 0x40 and bit 1 becomes 0x10, so mask 3 gives 50. The refused call left no
    // request, or only() would count two.
    AckLine line(1);
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteOperationLockMask(18, 3); }),
              QStringLiteral("Chyba při zápisu masky povolených zámků operace: 18 do terminálu. Kód opeace v terminálu "
                             "musí být v rozsahu: 0-17 !"));
    line.api->WriteOperationLockMask(17, 3);
    EXPECT_EQ(dataOf(line.only()), "11 50");
}

TEST(OrvelCommands, DisplayTexts)
{
    // The text is longer than the 20 bytes of text 3 and shorter than the 40 of text 2, so one
    // input shows both cutting and padding. The second data byte is that width, 14 or 28 in hex.
    // Text 3 is also followed by 20 zero bytes.
    const QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    AckLine kind3(30);
    kind3.api->WriteText(3, text);
    EXPECT_EQ(dataOf(kind3.only()), "03 14 " + hexOf("ABCDEFGHIJKLMNOPQRST") + " " + hexOf(QByteArray(20, '\0')));

    AckLine kind2(30);
    kind2.api->WriteText(2, text);
    EXPECT_EQ(dataOf(kind2.only()), "02 28 " + hexOf(text.toLatin1() + QByteArray(15, ' ')));

    // Firmware 21 gets neither this text nor the conditional events. Both calls return without an
    // error and without sending, so callers need not ask for the firmware first.
    AckLine old(21);
    old.api->WriteText(2, text);
    old.api->WriteConditionalEvents();
    EXPECT_TRUE(old.requests().isEmpty());
}

TEST(OrvelCommands, CardWithBalance)
{
    AckLine line(30);
    // 40 plans: the record holds the first 12 and says more follow.
    QStringList plans;
    for (int i = 0; i < 40; ++i)
        plans << QString::number(i);
    // The card number goes low byte first, 0x0102 as 02 01. L is the code plus 50 data bytes:
    // number 2, identifier 5, date 2, balance and flags 3, three more bytes, name 20, plans 12 and
    // three zeros at the end.
    line.api->WriteCardWithSaldo(0x0102, QStringLiteral("00A1B2C3D4"), QStringLiteral("Jan Novák"),
                                 EncodeDate(2024, 11, 9), -1.5, 2, true, plans.join(u';'));
    const QByteArray request = line.only();
    EXPECT_EQ(static_cast<std::uint8_t>(request.at(0)), 51);
    EXPECT_EQ(hexOf(request.mid(2, 2)), "02 01");
    EXPECT_EQ(hexOf(request.mid(4, 5)), "00 A1 B2 C3 D4");
    // Relay bit 1 in bit 7; month 11: tens 1, units 1.
    EXPECT_EQ(hexOf(request.mid(9, 2)), "91 09");
    // -1.5 days: 36 hours 00 minutes, negative; relay bit 1 in bit 2, full access in bit 1.
    EXPECT_EQ(hexOf(request.mid(11, 3)), "83 60 06");
    EXPECT_EQ(hexOf(request.mid(14, 3)), "FF FF 08");
    EXPECT_EQ(request.mid(17, 20), QByteArray("Jan Nov\xE1k           "));
    // Plans are sent as their index plus one, because 0 marks an empty slot: plan 0 goes out as 01
    // and plan 11 as 0C.
    EXPECT_EQ(hexOf(request.mid(37, 12)), "01 02 03 04 05 06 07 08 09 0A 0B 0C");
    EXPECT_EQ(hexOf(request.mid(49, 3)), "00 00 00");
}

// The sign shares a half-byte with the hundreds of hours, as its top bit. A hundreds digit of 8 or
// 9 would set that bit and turn a credit into a debt, so 900 hours are sent as 799:59.
TEST(OrvelCommands, BalancesBeyond799HoursAreClampedNotSigned)
{
    AckLine line(30);
    line.api->WriteCardWithSaldo(1, QStringLiteral("0000000001"), QStringLiteral("A"), EncodeDate(2024, 1, 1),
                                 900.0 / 24, 0, false, QString());
    const QByteArray request = line.only();
    // 799:59, positive: hundreds 7, tens 9 / units 9, tens of minutes 5 / units 9.
    EXPECT_EQ(hexOf(request.mid(11, 3)), "79 95 90");
}

TEST(OrvelCommands, CardWithRelayMasksAndExtraPlans)
{
    AckLine line(10, 2);
    QStringList plans;
    for (int i = 0; i < 13; ++i)
        plans << QString::number(i * 2);
    // Mask bits are mirrored within each byte: bit 0 becomes 0x80 of the first byte, so 0x103
    // gives C0 80 00 00, and bit 31 gives 01 in the fourth. Of the 16 identifier digits the first
    // ten are used. The 80 before the plans goes with the 13th plan, which does not fit in the 12
    // slots.
    line.api->WriteCard(5, QStringLiteral("0123456789ABCDEF"), 0x00000103, 0x80000000, plans.join(u';'));
    // An extra record has 24 plan slots. Plan 7 goes out as 08, and "x", which is no number,
    // becomes 00 like an empty slot instead of failing the call.
    line.api->WriteCardExtraPlans(3, QStringLiteral("0123456789"), QStringList{QStringLiteral("7"), QStringLiteral("x")});
    ASSERT_EQ(line.requests().size(), 2);
    const QByteArray card = line.requests().at(0);
    EXPECT_EQ(static_cast<std::uint8_t>(card.at(0)), 29);
    EXPECT_EQ(dataOf(card), "05 00 01 23 45 67 89 C0 80 00 00 00 00 00 01 80 01 03 05 07 09 0B 0D 0F 11 13 15 17");
    const QByteArray extra = line.requests().at(1);
    EXPECT_EQ(static_cast<std::uint8_t>(extra.at(0)), 32);
    EXPECT_EQ(dataOf(extra), "03 00 01 23 45 67 89 08 00 " + hexOf(QByteArray(22, '\0')));

    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteCard(6, QStringLiteral("012345678"), 0, 0, QString()); }),
              QStringLiteral("Chyba při zápisu informací o kartě a saldu do terminálu. Chybná délka kódu "
                             "identifikačního média: 012345678"));
    EXPECT_EQ(line.requests().size(), 2);
}

TEST(OrvelCommands, AccessPlansAndPlanLists)
{
    AckLine line(10, 2);
    const TDateTime from = EncodeTime(7, 30, 0, 0), to = EncodeTime(15, 45, 0, 0);
    // Days are mirrored like the other masks, so 0x1F becomes F8, and the times follow as binary
    // hours and minutes: 7:30 is 07 1E. With readers, two mirrored bytes are added: bits 0 and 9
    // of 0x0201 give 80 40.
    line.api->WriteAccessPlan(0, 0x1F, from, to);
    line.api->WriteAccessPlanWithReaders(254, 0x01, 0x0201, from, to);
    line.api->WritePlanList(2, {254, 253});
    // The fixed form fills the list up to 48 slots with zeros, while WritePlanList sends just the
    // plans given.
    line.api->WritePlanListFixed(7, {254});
    const QList<QByteArray> r = line.requests();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(dataOf(r.at(0)), "01 F8 07 1E 0F 2D");
    EXPECT_EQ(dataOf(r.at(1)), "FF 80 07 1E 0F 2D 80 40");
    EXPECT_EQ(dataOf(r.at(2)), "02 FF FE");
    EXPECT_EQ(dataOf(r.at(3)), "07 FF " + hexOf(QByteArray(47, '\0')));

    // Plan 254 goes out as FF, the largest byte. Plan 255 plus one would no longer fit, so it is
    // refused before sending.
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteAccessPlan(255, 1, from, to); }),
              QStringLiteral("Chyba při zápisu přístupového plánu do terminálu. Chybné číslo přístupového plánu: 255! "
                             "Povolená hodnota je (0 - 254)"));
    EXPECT_EQ(line.requests().size(), 4);
}

TEST(OrvelCommands, RelayMasksOfReadersButtonsAndEvents)
{
    // Commas part the events and semicolons the fields of one event. The second event gives just
    // its number and relay, so its other two bytes go out as zero. Each event is a request of its
    // own, which makes four in all.
    AckLine line(10, 2, QStringLiteral("Comm timeout=500\rEvent relay mapping=1;17;2;3,4;24"));
    // A reader's mask takes two bits per relay, four relays to a byte, starting from the top:
    // relays 1 to 4 make 55, and relay 32 makes the final 01. A button's mask takes a whole byte
    // per relay, so 5 becomes 01 00 01.
    line.api->WriteReaderRelayMask(16, 0x8000000F);
    line.api->WriteButtonRelayMask(2, 0x5);
    line.api->WriteEventRelayMapping();
    const QList<QByteArray> r = line.requests();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(dataOf(r.at(0)), "10 55 00 00 00 00 00 00 01");
    EXPECT_EQ(dataOf(r.at(1)), "02 01 00 01 " + hexOf(QByteArray(29, '\0')));
    EXPECT_EQ(dataOf(r.at(2)), "01 11 02 03");
    EXPECT_EQ(dataOf(r.at(3)), "04 18 00 00");

    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteReaderRelayMask(17, 1); }),
              QStringLiteral("Chyba při zápisu masky spínaní relé pro čtečku: 17 do terminálu. Číslo čtečky musí být "
                             "v rozsahu 1-16 !"));
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteButtonRelayMask(3, 1); }),
              QStringLiteral("Chyba při zápisu masky spínaní relé pro tlačítko č.: 3 do terminálu. Číslo tlačítka "
                             "musí být v rozsahu 1-2 !"));
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteEventRelay(5, 16, 0, 0); }),
              QStringLiteral("Chyba při zápisu nastavení spínaní relé při interní události č.: 5 do terminálu. Číslo "
                             "relé, pro spínání relé interní událostí, musí být v rozsahu 17-24 !"));
    EXPECT_EQ(line.requests().size(), 4);
}

TEST(OrvelCommands, DefaultOperationTimes)
{
    AckLine line(30);
    line.api->WriteDefaultOperationTimes(QStringLiteral("6:0:1;14:30:2;22:5:35"));
    // An empty text sends nothing; only() below still finds the single request of the first call.
    // That request starts with the number of entries, then has hour, minute and operation for
    // each.
    line.api->WriteDefaultOperationTimes(QString());
    EXPECT_EQ(dataOf(line.only()), "03 06 00 01 0E 1E 02 16 05 23");

    QStringList many;
    for (int i = 0; i < 19; ++i)
        many << QStringLiteral("1:%1:1").arg(i);
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteDefaultOperationTimes(many.join(u';')); }),
              QStringLiteral("Chyba při zápisu časů implicitních operací do terminálu!Terminál pojme nejvýše 18 časů "
                             "implicitních operací, zadáno je 19."));

    AckLine old(1);
    EXPECT_EQ(OrvelLine::failureOf([&] { old.api->WriteDefaultOperationTimes(QStringLiteral("6:0:17")); }),
              QStringLiteral("Chyba při zápisu časů implicitních operací do terminálu!Kód implicitní opeace v záznamu "
                             "musí být v rozsahu: 0-16 !"));
    EXPECT_TRUE(old.requests().isEmpty());
}

TEST(OrvelCommands, StatusYearsAndDecodingFailures)
{
    // The first three bytes are day, month and year as decimal digits. Years up to 49 belong to
    // 2000 and from 50 on to 1900. The month 1A fails as a number, while 30 February has good
    // digits and fails as a date. A null failure means that decoding must succeed.
    struct Case {
        const char *data;
        int year;
        const char *failure;
    } cases[] = {
        {"010249000000", 2049, nullptr},
        {"010250000000", 1950, nullptr},
        {"01021A000000", 0, "'1A' není platné celé číslo"},
        {"300249000000", 0, "Neplatný argument pro kódování data"},
    };
    for (const Case &c : cases) {
        OrvelLine line(13, 1);
        line.api->Open();
        line.answerWith([c](const QByteArray &request, int) {
            return Datagrams{{replyTo(request, 62, 0xA4, QByteArray::fromHex(c.data) + QByteArray(4, '\0'))}};
        });
        kvorix::orvel::TOrvelStatus status;
        const QString failure = OrvelLine::failureOf([&] { status = line.api->ReadStatus(); });
        if (c.failure) {
            EXPECT_EQ(failure, QStringLiteral("Chyba při příjmu stavových informací terminálu.\rChyba při dekódovaní "
                                              "stavových informací terminálu!\r")
                                   + QString::fromUtf8(c.failure));
        } else {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(status.dateTime, EncodeDate(c.year, 2, 1));
        }
    }
}

TEST(OrvelCommands, ReaderStatesAnyLength)
{
    // The answer has one byte per reader and no fixed length, so an empty answer is a valid one
    // and gives an empty text, not an error.
    for (const char *states : {"0003FF", ""}) {
        OrvelLine line(10, 2);
        line.api->Open();
        line.sim.setReaderStates(QByteArray::fromHex(states));
        EXPECT_EQ(line.api->ReadReaderStates(), *states ? QStringLiteral("0;3;255") : QString());
    }
}

} // namespace
