// The byte encoders and decoders of the Orvel protocol, as tables of cases.

#include "OrvelCoding.h"
#include "TOrvelHistoryRecord.h"
#include "TGException.h"
#include "TOrvelPacket.h"

#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kvorix::orvel;

namespace {

std::string hex(const QByteArray &bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

// A carry out of the eight bits is added back at the bottom: FF + FF = 1FE gives FE + 1 = FF, and
// three times 80 gives 100, so 01, then 81. No bytes give 0.
TEST(OrvelChecksum, EndAroundCarryExamples)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint8_t sum;
    } cases[] = {
        {{0x01, 0xB8, 0x01, 0x00, 0x00, 0x00}, 0xBA}, // the firmware request with counter 1
        {{0xFF, 0x01}, 0x01},                         // the carry comes back in
        {{0xFF, 0xFF}, 0xFF},
        {{0x80, 0x80, 0x80}, 0x81},
        {{}, 0x00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orvelChecksum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.sum)
            << hex(QByteArray(reinterpret_cast<const char *>(c.bytes.data()), static_cast<int>(c.bytes.size())));
}

// The length byte counts the code and the data, so a request without data has length 1. The
// counter is not part of that length but is part of the sum: 01 + B8 + 01 = BA.
TEST(OrvelPacket, LargePacketCarriesTheCounterBeforeTheChecksum)
{
    TOrvelPacket packet = TOrvelPacket::request(largePacketSize, 0xB8);
    packet.finish(1);
    EXPECT_EQ(hex(packet.bytes().left(8)), "01 B8 01 00 00 00 BA 00");
    EXPECT_EQ(packet.bytes().size(), 62);
    EXPECT_TRUE(packet.checksumValid());
    EXPECT_EQ(packet.counter(), 1u);

    // The counter lies with its lowest byte first, and its bytes differ so that a wrong order
    // would show. The length is 04 for the code and three data bytes, and the sum of the nine
    // bytes with the carries added back is 49.
    TOrvelPacket status = TOrvelPacket::request(largePacketSize, 0xA5, QByteArray::fromHex("800312"));
    status.finish(0x04030201);
    EXPECT_EQ(hex(status.bytes().left(10)), "04 A5 80 03 12 01 02 03 04 49");
    EXPECT_EQ(status.counter(), 0x04030201u);
}

// The 77 given to finish() leaves no trace: the checksum B9 = 01 + B8 follows the code directly.
// The longest length is the packet less the length byte and the checksum, 53 - 2 = 51; the large
// packet also loses four counter bytes, 62 - 6 = 56.
TEST(OrvelPacket, SmallPacketHasNoCounter)
{
    TOrvelPacket packet = TOrvelPacket::request(smallPacketSize, 0xB8);
    packet.finish(77);
    EXPECT_EQ(hex(packet.bytes().left(4)), "01 B8 B9 00");
    EXPECT_EQ(packet.bytes().size(), 53);
    EXPECT_EQ(packet.maxLength(), 51);
    EXPECT_EQ(TOrvelPacket(largePacketSize).maxLength(), 56);
}

TEST(OrvelPacket, ALengthBeyondThePacketHasNoValidChecksum)
{
    // 0 does not even count the code, 57 is one more than the large packet holds, and 255 is the
    // most a length byte can say. The offset must be -1 for them, so that no checksum is looked
    // for outside the packet.
    for (int length : {0, 57, 255}) {
        TOrvelPacket packet(largePacketSize);
        packet.setLengthAndCode(length, 0xA8);
        EXPECT_EQ(packet.checksumOffset(), -1) << length;
        EXPECT_FALSE(packet.checksumValid()) << length;
    }
}

// Text that is no hex number gives 0 and not an error, so a caller cannot tell it from a real
// "00". Eight F digits fill all 32 bits and come out as -1.
TEST(OrvelCoding, HexTextToNumber)
{
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"23", 0x23}, {"1F", 31}, {"1f", 31}, {"$1F", 31}, {"00", 0}, {"x1", 0},
        {"", 0},      {"12$", 0}, {"zz", 0},  {"FFFFFFFF", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexStrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    // The second argument is the least number of digits: 1 does not cut "1A", and 2 pads 5 to
    // "05".
    EXPECT_EQ(IntToHexStr(0x1A, 1), QStringLiteral("1A"));
    EXPECT_EQ(IntToHexStr(5, 2), QStringLiteral("05"));
}

// The tens go into the high half-byte and the units into the low one, so decimal 23 becomes 0x23.
TEST(OrvelCoding, BcdBothWays)
{
    struct Case {
        int value;
        std::uint8_t byte;
    } cases[] = {{0, 0x00}, {9, 0x09}, {23, 0x23}, {49, 0x49}, {99, 0x99}};
    for (const Case &c : cases) {
        EXPECT_EQ(toBcd(c.value), c.byte) << c.value;
        EXPECT_EQ(fromBcd(c.byte), c.value) << c.value;
    }
    // A half-byte above 9 is no decimal digit.
    for (std::uint8_t bad : {0x1A, 0xF0, 0x0B}) {
        // The bad half is the low one in 1A and 0B and the high one in F0, so both halves must be
        // checked.
        try {
            fromBcd(bad);
            // Reached only when fromBcd did not throw.
            ADD_FAILURE() << int(bad);
        } catch (const EConvertError &e) {
            // The message has to name the byte in hex without a leading zero, as "B" for 0x0B.
            EXPECT_TRUE(e.message().contains(IntToHexStr(bad, 1))) << e.message().toStdString();
        }
    }
}

// The bit order is mirrored: 03 is 00000011 and becomes 11000000, C0. 7E reads the same both ways,
// so it would not show a missing reversal by itself.
TEST(OrvelCoding, ReversedBytes)
{
    struct Case {
        std::uint8_t in, out;
    } cases[] = {{0x01, 0x80}, {0x80, 0x01}, {0x0F, 0xF0}, {0xA0, 0x05}, {0x7E, 0x7E}, {0x00, 0x00}, {0x03, 0xC0}};
    for (const Case &c : cases)
        EXPECT_EQ(ReverseBits(c.in), c.out) << int(c.in);
}

// Each pair of characters makes one byte, five in all; what follows the tenth character is
// ignored.
TEST(OrvelCoding, CardKeys)
{
    struct Case {
        const char *key;
        std::array<std::uint8_t, 5> bytes;
    } cases[] = {
        {"0123456789", {0x01, 0x23, 0x45, 0x67, 0x89}},
        {"ABCDEF0123456789", {0xAB, 0xCD, 0xEF, 0x01, 0x23}}, // the first 10 characters
        {"01ZZ456789", {0x01, 0x00, 0x45, 0x67, 0x89}},       // a pair that is no hex number gives 0
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cardIdentifier(QString::fromLatin1(c.key)), c.bytes) << c.key;
        // The way back gives the bytes, not the original key: "01ZZ456789" returns as
        // "0100456789", and a 16-character key returns as its first ten.
        EXPECT_EQ(cardIdentifierText(c.bytes.data()), QString::fromLatin1(c.key).left(10).replace("ZZ", "00"));
    }
    try {
        // Nine characters are too few for five pairs, and a short key must fail with its own text
        // in the message instead of being padded.
        cardIdentifier(QStringLiteral("012345678"));
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chybná délka kódu identifikačního média: 012345678"));
    }
}

// A slot is the number plus 1, which leaves 0 free to mean an empty slot: the items 0, 3, x and 7
// give 1, 4, 0 and 8.
TEST(OrvelCoding, PlanLists)
{
    // A doubled separator counts once; an item that is no number gives an empty slot.
    const QStringList items = listItems(QStringLiteral("0;3;;x;7"));
    std::vector<int> slotValues;
    for (const QString &item : items)
        slotValues.push_back(planSlot(item));
    EXPECT_EQ(slotValues, (std::vector<int>{1, 4, 0, 8}));
    EXPECT_EQ(listItems(QStringLiteral(";;")).size(), 0);

    // Positions count from 1 among the items that are left, so 7 is the second although it stood
    // third in the text. A position past the end gives 0, on which the parameter lists rely for
    // their unused slots.
    const QStringList times = listItems(QStringLiteral("5;;7"));
    EXPECT_EQ(listNumber(times, 1), 5);
    EXPECT_EQ(listNumber(times, 2), 7);
    EXPECT_EQ(listNumber(times, 3), 0);
}

// The result has exactly the asked width: three letters are padded with two spaces to 5, and eight
// are cut to 4. The accented letters take one byte each, so the width counts bytes and characters
// alike.
TEST(OrvelCoding, FixedWidthTexts)
{
    EXPECT_EQ(ansiField(QStringLiteral("Žák"), 5), QByteArray("\x8E\xE1k  ", 5)); // Windows-1250
    EXPECT_EQ(ansiField(QStringLiteral("abcdefgh"), 4), QByteArray("abcd"));
}

// The input is in days and the sign is kept apart from the size: -1.5 days is 36 hours with the
// negative mark. Minutes are cut, not rounded up: 799.99 hours has 59.4 minutes and gives 59.
// Beyond the limit the value stays at 799:59 with its sign, as -100 days (2400 hours) shows.
TEST(OrvelCoding, BalanceInHoursAndMinutes)
{
    struct Case {
        double days;
        bool negative;
        int hours, minutes;
    } cases[] = {
        {-1.5, true, 36, 0},
        {1.0 / 24 * 7.5, false, 7, 30},
        {0, false, 0, 0},
        {-0.000000001, false, 0, 0}, // within the tolerance: no sign
        {799.99 / 24, false, 799, 59},
        {800.0 / 24, false, 799, 59}, // 800 hours would spill into the sign bit
        {-100.0, true, 799, 59},
    };
    for (const Case &c : cases) {
        const TOrvelSaldo s = encodeSaldo(c.days);
        EXPECT_EQ(s.negative, c.negative) << c.days;
        EXPECT_EQ(s.hours, c.hours) << c.days;
        EXPECT_EQ(s.minutes, c.minutes) << c.days;
    }
}

// The text must hold at least eleven bytes, as that many are copied. fromHex skips the spaces, so
// the cases can group the digits for reading.
TOrvelHistoryRecord recordOf(const char *hexBytes)
{
    TOrvelHistoryRecord r;
    const QByteArray bytes = QByteArray::fromHex(hexBytes);
    for (int i = 0; i < 11; ++i)
        r.data[static_cast<size_t>(i)] = static_cast<std::uint8_t>(bytes.at(i));
    return r;
}

TEST(OrvelHistoryRecord, TimeStampsFromTheirBits)
{
    // byte 7: day high bits; 8: day low, month, hour high; 9: hour low, minute high;
    // 10: minute low, second; 12: year - 2000 in the high five bits.
    struct Case {
        // The byte numbers above run two ahead of the index in data: byte 7 is data[5], the sixth
        // byte of the text, and byte 12 is data[10], the last. The byte between the seconds and
        // the year, data[9], is the operation code.
        const char *bytes;
        int year, month, day, hour, minute, second, code;
    } cases[] = {
        {"0102030405 06 D5 9D 3A 11 60", 2012, 5, 27, 12, 58, 29, 0x11},
        {"0000000000 00 44 00 00 00 00", 2000, 1, 1, 0, 0, 0, 0},
        {"FFFFFFFFFF 07 F2 FD F6 FE F8", 2031, 12, 31, 23, 59, 59, 254},
    };
    for (const Case &c : cases) {
        // First case: 06 and the top bits of D5 give day 11011 = 27, the next four bits 0101 give
        // month 5. The last two bits 01 with 100 from 9D give hour 12; 11101 with the top bit of
        // 3A gives minute 58, and the six bits after it, 011101, give second 29. The high five
        // bits of 60 are 12, so the year is 2012.
        const TOrvelHistoryRecord r = recordOf(c.bytes);
        EXPECT_EQ(r.year(), c.year) << c.bytes;
        EXPECT_EQ(r.month(), c.month) << c.bytes;
        EXPECT_EQ(r.day(), c.day) << c.bytes;
        EXPECT_EQ(r.hour(), c.hour) << c.bytes;
        EXPECT_EQ(r.minute(), c.minute) << c.bytes;
        EXPECT_EQ(r.second(), c.second) << c.bytes;
        EXPECT_EQ(r.operationCode(), c.code) << c.bytes;
        EXPECT_EQ(r.timeStamp(), EncodeDate(c.year, c.month, c.day) + EncodeTime(c.hour, c.minute, c.second, 0));
    }
    // The card is the first five bytes as hex without spaces, while the raw text shows all eleven
    // with spaces.
    EXPECT_EQ(recordOf("0102030405 06 D5 9D 3A 11 60").cardIdentifier(), QStringLiteral("0102030405"));
    EXPECT_EQ(recordOf("0102030405 06 D5 9D 3A 11 60").rawText(), QStringLiteral("01 02 03 04 05 06 D5 9D 3A 11 60"));
}

// The bit fields are wide enough to hold values no calendar or clock has, so timeStamp() must
// refuse them. In 47 the last two bits 11 with 000 from the next byte give hour 24, and 7A gives
// second 111101 = 61. The year byte 68 means 2013, so day 29 of month 2 fails there, while 60
// means the leap year 2012.
TEST(OrvelHistoryRecord, ImpossibleDatesAndTimesFail)
{
    struct Case {
        const char *bytes;
        const char *what;
    } cases[] = {
        {"0000000000 00 04 00 00 00 60", "day 0"},
        {"0000000000 00 74 00 00 00 60", "month 13"},
        {"0000000000 07 88 00 00 00 60", "30 February"},
        {"0000000000 07 48 00 00 00 68", "29 February 2013"},
        {"0000000000 00 47 00 00 00 60", "hour 24"},
        {"0000000000 00 44 1E 00 00 60", "minute 60"},
        {"0000000000 00 44 00 7A 00 60", "second 61"},
    };
    for (const Case &c : cases)
        EXPECT_THROW(recordOf(c.bytes).timeStamp(), EConvertError) << c.what;
    // 29 February of a leap year is a date.
    EXPECT_NO_THROW(recordOf("0000000000 07 48 00 00 00 60").timeStamp());
}

} // namespace
