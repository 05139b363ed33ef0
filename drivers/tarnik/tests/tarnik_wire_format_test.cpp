// The Tarnik wire formats as tables: check byte, fixed-width fields, balance
// text, weekday masks, record layouts by type and firmware, history decoding,
// fingerprint packets, dates and times in the terminals' fixed forms.

#include "TFingerprintModule.h"
#include "TTarnikLink.h"
#include "TarnikCheckByte.h"
#include "TarnikDateTimeText.h"
#include "TarnikRecords.h"
#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <QDate>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// fromHex skips characters that are not hex digits, so a literal may be split with spaces, as the
// finger packet below does before its flag.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// A TDateTime counts days, with the time of day as the fraction, so date and time are simply
// added: 6:00 adds 0.25. The sum holds for dates from the end of 1899 on, which covers the years
// used here.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

TEST(TarnikCheckByte, KnownValuesAndTheSimulatorAgree)
{
    // The first argument is the check byte so far and 0 starts a new one. Empty input gives that
    // start value back, so an empty piece does not disturb a running sum.
    EXPECT_EQ(updateCheckByte(0, QByteArrayView("123456789")), 0xA1);
    EXPECT_EQ(updateCheckByte(0, QByteArrayView("")), 0x00);
    // Byte by byte equals the whole, and an independent implementation agrees.
    QByteArray data(1000, '\0');
    // The fixed seed yields the same 1000 bytes on each run, so a failure can be repeated.
    // bounded(256) gives 0 to 255, the full range of a byte.
    QRandomGenerator rng(7);
    for (char &c : data)
        c = static_cast<char>(rng.bounded(256));
    // Feeding each result back in as the next start value must match one call over the whole
    // block; otherwise a message sent field by field would carry a different check byte from the
    // same message sent at once.
    std::uint8_t stepwise = 0;
    for (char c : data)
        stepwise = updateCheckByte(stepwise, static_cast<std::uint8_t>(c));
    EXPECT_EQ(stepwise, updateCheckByte(0, data));
    EXPECT_EQ(stepwise, kvorix::testkit::tarniksim::simCheckByte(data));
}

TEST(TarnikFields, FixedWidthFieldsOnTheWire)
{
    struct Case {
        const char *text;
        int width;
        bool reserve;
        QByteArray expected;
    };
    // With reserve set the last byte of the width stays NUL, so ten letters in a width of 9 are
    // cut to eight; without it the text may fill the width, as ABCDE does in 5. The accented case
    // shows that the cut counts encoded bytes, one per letter: four letters and a NUL make 5,
    // though in UTF-8 the same four letters take six bytes.
    const Case cases[] = {
        {"ABCDEFGHIJ", 9, true, QByteArray("ABCDEFGH") + QByteArray(1, '\0')},
        {"AB", 5, true, QByteArray("AB") + QByteArray(3, '\0')},
        {"ABCDE", 5, false, QByteArray("ABCDE")},
        {"", 3, true, QByteArray(3, '\0')},
        {"Žluťoučký", 5, true, QByteArray("\x8Elu\x9D") + QByteArray(1, '\0')},
    };
    for (const Case &c : cases) {
        // Each case gets its own wire and link, so the written bytes and the check byte start
        // empty and hold that one field alone.
        SimWire wire;
        CountingClock clock;
        TTerminalInfo info;
        TTarnikLink link(info, QStringLiteral("T1"), clock);
        link.attach(std::make_unique<SimChannel>(wire), CommTcp);
        link.SendField(QString::fromUtf8(c.text), c.width, c.reserve, true);
        EXPECT_EQ(wire.written, c.expected) << c.text;
        // The check byte runs over the padding NULs as well as the text, so a change in padding
        // changes it too.
        EXPECT_EQ(link.checkByte(), updateCheckByte(0, c.expected)) << c.text;
    }
}

TEST(TarnikRecords, BalanceText)
{
    struct Case {
        double saldo;
        const char *text;
    };
    // The balance is in days and the text in hours and minutes: 1.5 gives 36 hours, and -0.25
    // gives -6, the sign taking one of the three hour places. Minutes are cut, not rounded:
    // 0.0104166 of a day is 14.9999 minutes and reads 14. The sign's place is also why the lower
    // limit is -99.59 while the upper is 999.59.
    const Case cases[] = {
        {1.5, "036.00"}, {-0.25, "-06.00"}, {0.0104166, "000.14"}, {0, "000.00"},
        {41.625, "999.00"},
        // Beyond the field: the largest value it holds, not the first digits.
        {45, "999.59"}, {-5, "-99.59"}, {1e300, "999.59"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(balanceText(c.saldo), QLatin1String(c.text)) << c.saldo;
}

TEST(TarnikRecords, WeekDayMaskAndRefusedNumbers)
{
    // The seven day bits turn left by one, the top one coming round to bit 0, and bit 7 is set in
    // addition. So 31 becomes 62 + 128 = 190, 64 becomes 1 + 128 = 129, and no days at all still
    // gives 128.
    EXPECT_EQ(rotatedWeekDays(31), 190);
    EXPECT_EQ(rotatedWeekDays(64), 129);
    EXPECT_EQ(rotatedWeekDays(0), 128);
    EXPECT_EQ(digitsText(7, 2), QStringLiteral("07"));
    // A number too long for its field is refused, where SendField cuts a text: a shortened number
    // would be a different number.
    EXPECT_THROW(digitsText(100, 2), TTarnikTerminalAPIException);
    EXPECT_THROW(digitsText(-1, 2), TTarnikTerminalAPIException);
    // numberField keeps one byte of the width for the closing NUL, so width 3 holds two digits at
    // most and width 9 holds eight.
    EXPECT_THROW(RecordBuilder().numberField(100, 3), TTarnikTerminalAPIException);
    EXPECT_THROW(RecordBuilder().numberField(QStringLiteral("123456789"), 9), TTarnikTerminalAPIException);
}

QByteArray nul(int n) { return QByteArray(n, '\0'); }

TEST(TarnikRecords, UserRecordLayouts)
{
    // One record goes through all the layouts, so the rows differ only by type and firmware. The
    // plus and the star in the names are there to be replaced: both reach the wire as spaces.
    UserRecord r;
    r.key = QStringLiteral("0000000000001234");
    r.number = QStringLiteral("3");
    r.lastName = QStringLiteral("Nov+k");
    r.firstName = QStringLiteral("J*n");
    r.pin = 42;
    r.balance = QStringLiteral("036.00");
    r.relayMask = 0x1F;
    r.plans = {2, 5};
    // The last name takes 16 bytes and the first name 11, both filled up with NULs.
    const QByteArray key = "0000000000001234";
    const QByteArray names = QByteArray("Nov k") + nul(11) + QByteArray("J n") + nul(8);
    struct Case {
        int type;
        const char *firmware;
        QByteArray expected;
    };
    // Firmware can remove a field as well as add one: type 10 sends the user number at 02.00 but
    // not at 02.30. In the type 13 row the relay mask is eight hex digits, and the "2" after it is
    // the count of the plans that follow, 2 and 5.
    const Case cases[] = {
        {0, "", key + "3" + nul(8) + names},
        {1, "", key},
        {2, "", key},
        {2, "02.20", key + "01"},
        {10, "02.00", key + "3" + nul(8) + "0042" + nul(1)},
        {10, "02.30", key + "0042" + nul(1)},
        {13, "02.10", key + "3" + nul(8) + names + "0042" + nul(1) + "036.00" + nul(34) + "0000001F" + "2" + nul(2)
                          + "2" + nul(2) + "5" + nul(2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(userRecordBytes(r, c.type, QLatin1String(c.firmware)), c.expected) << c.type << " " << c.firmware;
    // With full access the plan count is sent as 0 and the plans are left out, though the record
    // still lists two. For type 2 the ending "00" cannot come from the key, which ends in 34.
    r.fullAccess = true;
    EXPECT_TRUE(userRecordBytes(r, 14, {}).endsWith(QByteArray("0000001F0") + nul(2)));
    EXPECT_TRUE(userRecordBytes(r, 2, QStringLiteral("01.00")).endsWith("00"));
}

TEST(TarnikRecords, ExtendedOperationTimeAndPlanLayouts)
{
    UserRecord r;
    r.key = QStringLiteral("ABCDEFGHIJKLMNOP");
    r.number = QStringLiteral("12");
    r.pin = 7;
    r.balance = QStringLiteral("-06.00");
    r.relayMask = 3;
    r.plans = {1};
    struct Case {
        int type;
        const char *firmware;
        QByteArray expected;
    };
    // The relay mask 3 depends on type and firmware: absent for type 3 at 01.24, a three-byte
    // number at 01.40, eight digits for type 4 at 02.05. The two "1" fields at the end are the
    // plan count and then plan 1. The type 10 row opens with the key and carries the last
    // argument, 5, in place of number, PIN and balance.
    const Case extended[] = {
        {0, "", QByteArray("12") + nul(7) + "0007-06.0000000000"},
        {3, "", QByteArray("12") + nul(7) + "0007-06.0000000000"},
        {3, "01.24", QByteArray("12") + nul(7) + "0007" + nul(1) + "-06.00" + nul(2) + "1" + nul(2) + "1" + nul(2)},
        {3, "01.40", QByteArray("12") + nul(7) + "0007" + nul(1) + "-06.00" + nul(2) + "3" + nul(2) + "1" + nul(2)
                         + "1" + nul(2)},
        {4, "02.05", QByteArray("12") + nul(7) + "0007" + nul(1) + "-06.00" + nul(2) + "00000003" + "1" + nul(2)
                         + "1" + nul(2)},
        {10, "02.35", QByteArray("ABCDEFGHIJKLMNOP") + "5" + nul(2) + "00000003" + "1" + nul(2) + "1" + nul(2)},
    };
    for (const Case &c : extended)
        EXPECT_EQ(extendedRecordBytes(r, c.type, QLatin1String(c.firmware), 5), c.expected) << c.type << " " << c.firmware;

    // The name field is 9 bytes for type 0 and 16 for types 3 and 13; types 10 and 11 send no
    // name. Type 0 leaves out the relay value.
    const Case operations[] = {
        {0, "", QByteArray("05") + "Odchod" + nul(3)},
        {3, "01.00", QByteArray("05") + "Odchod" + nul(10) + "3"},
        {13, "", QByteArray("05") + "Odchod" + nul(10) + "00000003"},
        {10, "02.00", QByteArray("5") + nul(2) + "3" + nul(2)},
        {11, "02.35", QByteArray("5") + nul(2) + "00000003"},
    };
    for (const Case &c : operations)
        EXPECT_EQ(operationRecordBytes(5, QStringLiteral("Odchod"), 3, c.type, QLatin1String(c.firmware)), c.expected)
            << c.type;
    // Type 3 has a single character for the relay value here, so 12 is refused and not written as
    // a hex digit. The next line does the same for operation 100 in a two-digit field.
    EXPECT_THROW(operationRecordBytes(5, QStringLiteral("x"), 12, 3, QStringLiteral("01.00")), TTarnikTerminalAPIException);
    EXPECT_THROW(operationRecordBytes(100, QStringLiteral("x"), 1, 0, {}), TTarnikTerminalAPIException);

    // The seconds in 23:59:59 are dropped, not rounded up, so the end stays 2359 and does not turn
    // into midnight.
    const TDateTime from = EncodeTime(6, 0, 0, 0), to = EncodeTime(23, 59, 59, 0);
    EXPECT_EQ(defaultTimeRecordBytes(2, from, to, 1, 3, QStringLiteral("01.26")), QByteArray("0600235902"));
    EXPECT_EQ(defaultTimeRecordBytes(2, from, to, 1, 13, {}), QByteArray("06002359") + "1" + nul(2) + "02");
    // The last three digits are the day mask after rotatedWeekDays: 31 is sent as 190, and 64 as
    // 129 below. Only the type 10 row also carries the fifth argument, 3, after the plan number.
    EXPECT_EQ(accessPlanRecordBytes(0, from, to, 31, 3, 13), QByteArray("0") + nul(2) + "06002359190");
    EXPECT_EQ(accessPlanRecordBytes(1, from, to, 64, 3, 10), QByteArray("1") + nul(2) + "3" + nul(2) + "06002359129");
}

TEST(TarnikRecords, HistoryDecoding)
{
    // A fixed day stands in for the current date, so the rows whose month or year is 00 do not
    // depend on when the test runs.
    const TDateTime today = at(2024, 7, 20);
    struct Case {
        int type;
        const char *code, *time, *date;
        int operation;
        TDateTime stamp;
    };
    // Dates are day, month, two-digit year. Month 00 takes the month of today, so 150012 is 15
    // July 2012; with the year 00 as well, 150000 is 15 July 2024. Years up to 49 fall in the
    // 2000s and 50 in the 1900s. The type 1 row has no code, time or date and gives operation 0
    // and stamp 0.
    const Case cases[] = {
        {0, "05", "0730", "050312", 5, at(2012, 3, 5, 7, 30)},
        {3, "12", "073015", "050312", 12, at(2012, 3, 5, 7, 30, 15)},
        {0, "05", "0730", "150012", 5, at(2012, 7, 15, 7, 30)},
        {0, "05", "0730", "150000", 5, at(2024, 7, 15, 7, 30)},
        {0, "05", "0000", "010149", 5, at(2049, 1, 1)},
        {0, "05", "0000", "010150", 5, at(1950, 1, 1)},
        {1, "", "", "", 0, 0},
    };
    for (const Case &c : cases) {
        const HistoryRecord r = decodeHistoryRecord(QStringLiteral("0000000000001234"), QLatin1String(c.code),
                                                    QLatin1String(c.time), QLatin1String(c.date), c.type, today);
        EXPECT_EQ(r.key, QStringLiteral("0000000000001234")) << c.date;
        EXPECT_EQ(r.operation, c.operation) << c.date;
        EXPECT_DOUBLE_EQ(r.timeStamp, c.stamp) << c.date;
    }
    // For type 4 the zeros at the end of the key are filling and are cut off; the leading zeros of
    // the key in the loop above stay.
    EXPECT_EQ(decodeHistoryRecord(QStringLiteral("1234500000000000"), QStringLiteral("01"), QStringLiteral("0000"),
                                  QStringLiteral("010112"), 4, today)
                  .key,
              QStringLiteral("12345"));

    struct Bad {
        const char *code, *time, *date;
        HistoryDecodeError::Field field;
    };
    // Each row spoils one field and leaves the other two valid, so the reported field can only
    // come from that one. "07:3" has the right length of four but is not all digits.
    const Bad bad[] = {
        {"A1", "0730", "050312", HistoryDecodeError::Operation},
        {"05", "2560", "050312", HistoryDecodeError::Time},
        {"05", "07:3", "050312", HistoryDecodeError::Time},
        {"05", "0730", "320312", HistoryDecodeError::Date},
        {"05", "0730", "AB0312", HistoryDecodeError::Date},
    };
    for (const Bad &b : bad) {
        try {
            decodeHistoryRecord(QStringLiteral("K"), QLatin1String(b.code), QLatin1String(b.time),
                                QLatin1String(b.date), 0, today);
            // Without this line a record decoded with no exception would pass unnoticed.
            ADD_FAILURE() << b.code << b.time << b.date;
        } catch (const HistoryDecodeError &e) {
            EXPECT_EQ(e.field, b.field) << b.code << b.time << b.date;
        }
    }
}

TEST(TarnikDateTimeText, FixedFormsWhateverTheLocale)
{
    const TDateTime value = at(2012, 3, 5, 7, 8, 9);
    EXPECT_EQ(formatTerminalDate(value), QStringLiteral("05.03.12"));
    EXPECT_EQ(formatTerminalTime(value), QStringLiteral("07:08:09"));
    // Day, month, year, hour and minute run together; the 9 seconds are lost.
    EXPECT_EQ(formatCompactDateTime(value), QStringLiteral("0503120708"));
    EXPECT_EQ(formatLogDate(value), QStringLiteral("20120305"));
    EXPECT_DOUBLE_EQ(parseTerminalTime(QStringLiteral("2:30")), EncodeTime(2, 30, 0, 0));
    EXPECT_DOUBLE_EQ(parseTerminalDateTime(QStringLiteral("31.3.2012 2:00")), at(2012, 3, 31, 2));
    EXPECT_DOUBLE_EQ(parseTerminalDateTime(QStringLiteral("31.3.2012")), at(2012, 3, 31));
    // A day the month lacks is an error and does not roll over into March.
    EXPECT_THROW(parseTerminalDateTime(QStringLiteral("31.2.2012")), EConvertError);
    EXPECT_THROW(parseTerminalTime(QStringLiteral("25:00")), EConvertError);
}

TEST(TarnikFingerPackets, LayoutAndChecksum)
{
    FingerPacket p;
    p.address = 1;
    p.command = 0x01;
    p.size = 0x31;
    p.flag = 0x84;
    // Address and size go out low byte first. The byte before the closing 0A is the sum of all
    // those before it, cut to eight bits: 41 + 01 + 01 + 31 + 84 = F8 in hex.
    EXPECT_EQ(fingerPacketBytes(p), hex("410100010000000031000000 84F80A"));
    FingerPacket back;
    EXPECT_TRUE(parseFingerPacket(fingerPacketBytes(p), back));
    EXPECT_EQ(back.size, 0x31u);
    QByteArray broken = fingerPacketBytes(p);
    // Index 13 is the checksum in the 15-byte packet, so only the sum is wrong while length and
    // end byte still fit.
    broken[13] = static_cast<char>(broken[13] + 1);
    EXPECT_FALSE(parseFingerPacket(broken, back));
}

TEST(TarnikTerminalTypes, NamesCodesAndFirmwareFeatures)
{
    EXPECT_EQ(typeCodes().size(), 15);
    // Names match in either case, and the index returned is the type number used throughout the
    // tables above; an unknown name gives -1.
    EXPECT_EQ(typeIndexOfName(QStringLiteral("tr500f")), 14);
    EXPECT_EQ(typeIndexOfName(QStringLiteral("CRH12")), 6);
    EXPECT_EQ(typeIndexOfName(QStringLiteral("TR410")), 10);
    EXPECT_EQ(typeIndexOfName(QStringLiteral("XYZ")), -1);

    // The two directions of acknowledgement are separate: at 02.09 type 13 has only the one from
    // the terminal, and the one to it begins with 02.10.
    EXPECT_TRUE(ackFromTerminal(13, QStringLiteral("02.09")));
    EXPECT_FALSE(ackToTerminal(13, QStringLiteral("02.09")));
    EXPECT_TRUE(ackToTerminal(13, QStringLiteral("02.10")));
    // Types 13 and 14 are left out because these features are theirs; for the rest an empty
    // firmware text must switch on none of them.
    for (int t = 0; t < typeIndexCount; ++t) {
        if (t == 13 || t == 14)
            continue;
        EXPECT_FALSE(ackFromTerminal(t, {}) || ackToTerminal(t, {}) || hasRingBuffer(t, {})
                     || historyTimeHasSeconds(t, {}))
            << t;
    }
}

} // namespace
