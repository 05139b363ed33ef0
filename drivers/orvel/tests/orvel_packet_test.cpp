// The packet layer on a loopback line: packet size and firmware, counters,
// time-outs and attempts, the terminal's error replies, and what is never
// taken for a reply.

#include "OrvelProtocolFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

using kvorix::testkit::OrvelFaults;
using kvorix::testkit::OrvelSimulator;
using Datagrams = std::vector<OrvelSimulator::Datagram>;

namespace {

// The tests give this code to replyTo for answers to ReadStatus; a WriteStatus request carries A5
// instead, as the byte check further down shows.
constexpr std::uint8_t statusCode = 0xA4;

// The data of a status reply: 1.2.2020 10:20:30, the two counts.
QByteArray statusData(int cards, int records)
{
    // Each byte holds two decimal digits, one per half: 01 02 20 is day, month and year, 10 20 30
    // the time. The byte 0x30 therefore means 30 seconds, not 48.
    QByteArray data = QByteArray::fromHex("010220102030");
    // Both counts go low byte first in 16 bits: 999 is 0x03E7 and is sent as E7 03. A count above
    // 65535 would lose its upper bits here.
    data.append(char(cards & 0xFF)).append(char(cards >> 8)).append(char(records & 0xFF)).append(char(records >> 8));
    return data;
}


TEST(OrvelPacketLayer, OpeningReadsTheFirmwareAndChoosesThePacketSize)
{
    // The pairs sit on either side of the change to large packets: between firmware 12 and 13 for
    // type 1, between 6 and 7 for type 2. Type 3 is tried on the large side only.
    struct Case {
        int firmware, type, size;
    } cases[] = {{13, 1, 62}, {12, 1, 53}, {7, 2, 62}, {6, 2, 53}, {30, 3, 62}};
    for (const Case &c : cases) {
        OrvelLine line(c.firmware, c.type);
        line.api->Open();
        EXPECT_EQ(line.api->firmwareVersion(), c.firmware);
        EXPECT_EQ(line.api->terminalType(), c.type);
        EXPECT_EQ(line.api->packetSize(), c.size) << c.firmware << "/" << c.type;
    }
}

TEST(OrvelPacketLayer, ATerminalAnsweringSmallIsAskedAgainSmallAndTheFirmwareDecidesTheRest)
{
    // A terminal of new firmware that answers the large request small.
    OrvelLine line(20, 1);
    // The reply is 53 bytes whatever the size of the request. Its data 14 01 are the firmware,
    // 0x14 = 20, and the type, 1.
    line.answerWith([](const QByteArray &request, int) {
        return Datagrams{{replyTo(request, 53, 0xB8, QByteArray::fromHex("1401"))}};
    });
    line.api->Open();
    // ASSERT and not EXPECT, because the at() calls below need both requests to be there.
    ASSERT_EQ(line.requests().size(), 2);
    EXPECT_EQ(line.requests().at(0).size(), 62);
    EXPECT_EQ(line.requests().at(1).size(), 53);
    EXPECT_EQ(line.api->firmwareVersion(), 20);
    // The small exchange does not settle the size: firmware 20 of type 1 lies above the limit of
    // 13, so later packets are large again.
    EXPECT_EQ(line.api->packetSize(), 62);
}

TEST(OrvelPacketLayer, SmallPacketsCarryNoCounterAndLargeOnesCountEveryPacket)
{
    // Firmware 12 of type 1 is the last one below the change to large packets, and 13, used for
    // the second line, is the first one above it.
    OrvelLine small(12, 1);
    small.api->Open();
    small.acknowledgeAll();
    small.api->WriteStatus(EncodeDate(2020, 2, 1), 7, false);
    // Only the WriteStatus request is expected in the list, without the one that Open sent before
    // acknowledgeAll.
    ASSERT_EQ(small.requests().size(), 1);
    const QByteArray request = small.requests().first();
    EXPECT_EQ(request.size(), 53);
    // L 10, code A5, nine data bytes, then the checksum at once.
    EXPECT_EQ(request.left(13).toHex(' ').toUpper(), QByteArray("0A A5 80 02 20 20 80 00 00 07 00 F9 00"));

    OrvelLine large(13, 1);
    large.api->Open();
    // Opening has already used counter 1, so the command below must go out with 2.
    EXPECT_EQ(large.api->sequenceCounter(), 1u);
    large.acknowledgeAll();
    large.api->WriteStatus(EncodeDate(2020, 2, 1), 7, false);
    const QByteArray counted = large.requests().first();
    // The counter follows the data: one byte of L, one of code and nine of data put it at offset
    // 11. It takes four bytes, low byte first, so 2 reads 02 00 00 00.
    EXPECT_EQ(counted.mid(11, 4).toHex(), QByteArray("02000000"));
    EXPECT_EQ(large.api->sequenceCounter(), 2u);
}

TEST(OrvelPacketLayer, AnOlderCounterIsDroppedWithinTheSameAttempt)
{
    // One attempt only: the stale reply must not use it up.
    OrvelLine line(13, 1, QStringLiteral("Comm timeout=1000\rComm attempts=1"));
    line.api->Open();
    // One request is answered by two datagrams. The first carries the counter of the request less
    // one, and its counts of 999 would show up below if it were taken; the second matches the
    // request and brings 3 and 4.
    line.answerWith([](const QByteArray &request, int) {
        return Datagrams{{replyTo(request, 62, statusCode, statusData(999, 999), -1)},
                         {replyTo(request, 62, statusCode, statusData(3, 4))}};
    });
    const auto status = line.api->ReadStatus();
    EXPECT_EQ(status.cardCount, 3);
    EXPECT_EQ(status.historyCount, 4);
    EXPECT_EQ(status.dateTime, EncodeDate(2020, 2, 1) + EncodeTime(10, 20, 30, 0));
}

TEST(OrvelPacketLayer, ErrorRepliesAreRepeatedOrFailByTheirCode)
{
    // Where goodFrom is 2 but only one request is expected, the proper answer is a trap: a driver
    // that wrongly repeated the command would succeed, and both the missing failure text and the
    // second request would give it away.
    struct Case {
        int errorCode;
        int goodFrom;  // the request that gets a proper answer (0: none)
        int requests;  // requests sent in all
        const char *failure;
    } cases[] = {
        {2, 3, 3, nullptr},
        {2, 0, 5, "Chyba kontrolního součtu příkazu přijatého terminálem."},
        // A command the terminal refuses is refused at once, never sent again.
        {3, 2, 1, "Chybný příkaz."},
        {1, 2, 1, "Hodnota je mimo rozsah paměti v terminálu."},
        {4, 2, 1, "V terminálu nejsou žádné další záznamy."},
        {9, 2, 1, "Neznámá chyba."},
    };
    for (const Case &c : cases) {
        // Five attempts leave room to tell the outcomes apart: error 2 ends after three requests
        // when the third is answered well, and after all five when none is.
        OrvelLine line(13, 1, QStringLiteral("Comm timeout=300\rComm attempts=5"));
        line.api->Open();
        // n counts the requests from 1, so goodFrom 3 means two error replies and then a status
        // reply.
        line.answerWith([c](const QByteArray &request, int n) {
            if (c.goodFrom && n >= c.goodFrom)
                return Datagrams{{replyTo(request, 62, statusCode, statusData(1, 2))}};
            // An error reply has the code 0x15 and a single data byte, the error code.
            return Datagrams{{replyTo(request, 62, 0x15, QByteArray(1, char(c.errorCode)))}};
        });
        const QString failure = OrvelLine::failureOf([&] { line.api->ReadStatus(); });
        // A case without a failure text expects an empty string, which is what failureOf must give
        // when ReadStatus succeeds.
        EXPECT_EQ(failure, c.failure ? QStringLiteral("Chyba při příjmu stavových informací terminálu.\rPřijato chybové "
                                                      "hlášení terminálu!\rText hlášení: ")
                                           + QString::fromUtf8(c.failure)
                                     : QString())
            << c.errorCode;
        EXPECT_EQ(line.requests().size(), c.requests) << c.errorCode;
    }
}

TEST(OrvelPacketLayer, ADatagramOfAnotherSizeFailsAtOnce)
{
    // Firmware 13 works with packets of 62 bytes and firmware 12 with 53, so the expected size
    // named in the message must follow the packet size in use.
    for (int size : {62, 53}) {
        OrvelLine line(size == 62 ? 13 : 12, 1, QStringLiteral("Comm timeout=300\rComm attempts=5"));
        line.api->Open();
        // 40 bytes fit neither packet size.
        line.answerWith([](const QByteArray &, int) { return Datagrams{{QByteArray(40, '\x01')}}; });
        EXPECT_EQ(OrvelLine::failureOf([&] { line.api->ReadStatus(); }),
                  QStringLiteral("Chyba při příjmu stavových informací terminálu.\rPřijat paket neočekávané velikosti!"
                                 "\rOčekávaná velikost paketu: %1\rVelikost přijatého paketu: 40")
                      .arg(size));
        // One request although five attempts are allowed: a wrong size ends the command and is not
        // repeated like a time-out.
        EXPECT_EQ(line.requests().size(), 1);
    }
}

TEST(OrvelPacketLayer, SilenceAndBadChecksumsUseUpTheAttempts)
{
    // The short wait keeps the test quick: three silent attempts take about 90 ms.
    OrvelLine line(13, 1, QStringLiteral("Comm timeout=30\rComm attempts=3"));
    line.api->Open();
    // An empty list means that the terminal sends nothing back.
    line.answerWith([](const QByteArray &, int) { return Datagrams{}; });
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->WriteStatus(EncodeDate(2020, 1, 1), 0, true); }),
              QStringLiteral("Chyba při zápisu stavových informací terminálu. Vypršel timeout!"));
    const QList<QByteArray> requests = line.requests();
    ASSERT_EQ(requests.size(), 3);
    // Every repetition goes out with a new counter.
    EXPECT_EQ(requests.at(0).mid(11, 4).toHex(), QByteArray("02000000"));
    // Opening used 1, so the three attempts carry 2, 3 and 4. With a new counter each time, a late
    // reply to an earlier attempt can be told from the reply to the current one.
    EXPECT_EQ(requests.at(2).mid(11, 4).toHex(), QByteArray("04000000"));

    // The counter is right, with an offset of 0; the last argument spoils the checksum, so that
    // alone is wrong with the reply.
    line.answerWith([](const QByteArray &request, int) {
        return Datagrams{{replyTo(request, 62, statusCode, statusData(1, 2), 0, true)}};
    });
    // When the attempts run out, the text gives the reason met, here the bad checksum, and not a
    // time-out.
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->ReadStatus(); }),
              QStringLiteral("Chyba při příjmu stavových informací terminálu.\rPřijat paket s chybným kontrolním "
                             "součtem!"));
}

TEST(OrvelPacketLayer, TheFirmwareReadingNamesItself)
{
    OrvelLine line(13, 1, QStringLiteral("Comm timeout=20\rComm attempts=2"));
    // The silence has to be set before Open, since reading the firmware is the first exchange on
    // the line.
    line.answerWith([](const QByteArray &, int) { return Datagrams{}; });
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->Open(); }),
              QStringLiteral("Chyba při příjmu verze firmware. Vypršel timeout!"));
}

TEST(OrvelPacketLayer, RepliesFromAnotherPortAreNeverTaken)
{
    // With a single attempt, a forged reply that used it up would leave nothing for the genuine
    // one.
    OrvelLine line(13, 1, QStringLiteral("Comm timeout=1000\rComm attempts=1"));
    line.api->Open();
    OrvelFaults faults;
    faults.otherPortReplyEvery = 1; // a forged answer from another port before every genuine one
    line.sim.setFaults(faults);
    line.sim.setClock(EncodeDate(2021, 6, 7) + EncodeTime(8, 9, 10, 0));
    const auto status = line.api->ReadStatus();
    // Dates are counted in days, so 5.0 / 86400 allows five seconds between setting the clock and
    // reading it.
    EXPECT_NEAR(status.dateTime, EncodeDate(2021, 6, 7) + EncodeTime(8, 9, 10, 0), 5.0 / 86400);
}

TEST(OrvelPacketLayer, AStreamOfStaleCountersCannotHoldACommandForever)
{
    OrvelLine line(13, 1, QStringLiteral("Comm timeout=30\rComm attempts=3"));
    line.api->Open();
    OrvelFaults faults;
    faults.staleStream = true;
    line.sim.setFaults(faults);
    // The steady clock is not moved by changes of the system time, which could otherwise upset the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    // Dropping a stale reply must not start the wait anew: with replies coming faster than every
    // 30 ms the time-out would then never be reached.
    EXPECT_EQ(OrvelLine::failureOf([&] { line.api->ReadStatus(); }),
              QStringLiteral("Chyba při příjmu stavových informací terminálu.\rVypršel timeout!"));
    // Three waits of 30 ms; anything near a second would mean the stream kept it waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(OrvelPacketLayer, AnUnreachableHostFailsWithItsAddress)
{
    // The last argument changes the configuration of the line; here it empties the host, so there
    // is no address to open.
    OrvelLine line(13, 1, QStringLiteral("Comm timeout=20\rComm attempts=1"),
                   [](TGConfigurationContainer &c) { c.setString(QStringLiteral("Host"), QString(), true); });
    // Only the beginning is compared; the rest of the message is left open.
    EXPECT_TRUE(OrvelLine::failureOf([&] { line.api->Open(); }).startsWith(QStringLiteral("Adresu terminálu :")));
}

TEST(OrvelPacketLayer, ANameWithAnIPv6AddressBesideItsIPv4OneIsReachedOverIPv4)
{
    // What the resolver gives for localhost on a machine that also lists ::1:
    // the IPv6 address first. The terminal listens on IPv4.
    sockaddr_in6 v6{};
    // The list is built by hand, so the result does not depend on how the machine running the test
    // resolves names.
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addrinfo second{};
    second.ai_family = AF_INET;
    second.ai_socktype = SOCK_DGRAM;
    second.ai_addr = reinterpret_cast<sockaddr *>(&v4);
    second.ai_addrlen = sizeof v4;
    addrinfo first{};
    first.ai_family = AF_INET6;
    first.ai_socktype = SOCK_DGRAM;
    first.ai_addr = reinterpret_cast<sockaddr *>(&v6);
    first.ai_addrlen = sizeof v6;
    // This link puts the IPv6 entry first, the order that has to be turned round. The entries live
    // on the stack and must not be given to freeaddrinfo.
    first.ai_next = &second;

    const auto order = kvorix::orvel::terminalAddressOrder(&first);
    ASSERT_EQ(order.size(), 2u);
    // Pointers are compared, so the order must refer to the entries of the list passed in, not to
    // copies of them.
    EXPECT_EQ(order.at(0), &second);
    EXPECT_EQ(order.at(1), &first); // an IPv6-only name still resolves
}

} // namespace
