// Reading the history through the exports while the line misbehaves: every
// record reaches the host exactly once across repeated reads, none leaves the
// terminal before the host has it, and no read waits forever.

#include "OrvelDriverFixture.h"

#include "TDateTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

using kvorix::testkit::OrvelFaults;
using kvorix::testkit::OrvelRecordBytes;
using kvorix::testkit::OrvelSimulator;
using namespace std::chrono_literals;

namespace {

QString keyOf(int i) { return QStringLiteral("%1").arg(0xC000 + i, 10, 16, QChar(u'0')).toUpper(); }

// n records with distinct keys, a minute apart; the host's view of each.
std::vector<DeliveredRecord> fillHistory(OrvelSimulator &sim, int n)
{
    std::vector<DeliveredRecord> expected;
    for (int i = 0; i < n; ++i) {
        const int minute = i % 60, hour = 6 + i / 60;
        sim.addRecord(OrvelSimulator::record(keyOf(i), 2024, 5, 6, hour, minute, 0, i % 8));
        expected.push_back({QStringLiteral("T1"), keyOf(i), QString::number(i % 8),
                            EncodeDate(2024, 5, 6) + EncodeTime(hour, minute, 0, 0)});
    }
    return expected;
}

QString keyOf(const OrvelRecordBytes &record)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(record.data()), 5).toHex().toUpper());
}

struct FaultCase {
    const char *name;
    int firmware; // 30: 62-byte packets; 12: 53-byte with record acknowledgements; 10: 53-byte with the one-byte form
    OrvelFaults faults;
    // Short where the fault makes the driver wait it out, else long enough for a loaded machine.
    int timeout = 200;
    // Fewer where every fault costs waits (53-byte packets tell a record offered again by waiting).
    int records = 80;
};

std::ostream &operator<<(std::ostream &os, const FaultCase &c) { return os << c.name; }

OrvelFaults faults(const std::function<void(OrvelFaults &)> &set)
{
    OrvelFaults f;
    set(f);
    return f;
}

class OrvelHistoryFaults : public OrvelDriverTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(OrvelHistoryFaults, EveryRecordReachesTheHostExactlyOnce)
{
    const FaultCase &c = GetParam();
    OrvelSimulator sim(c.firmware, 1);
    const std::vector<DeliveredRecord> expected = fillHistory(sim, c.records);
    sim.setFaults(c.faults);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=%1\rComm attempts=6").arg(c.timeout);
    const int h = registerTerminal(sim, config);

    std::vector<DeliveredRecord> delivered;
    QStringList errors;
    // The host reads again until the terminal is empty, as repeated tasks would.
    for (int read = 0; read < 20 && sim.historyCount() > 0; ++read) {
        const HistoryRead r = readHistory(h, [&](const DeliveredRecord &record) {
            delivered.push_back(record);
            // Only records the host already has have left the terminal, and not the one it has just received.
            const auto removed = sim.removedRecords();
            ASSERT_LT(removed.size(), delivered.size());
            for (const OrvelRecordBytes &gone : removed)
                ASSERT_TRUE(std::any_of(delivered.begin(), delivered.end(),
                                        [&](const DeliveredRecord &d) { return d.key == keyOf(gone); }));
            ASSERT_TRUE(std::none_of(removed.begin(), removed.end(),
                                     [&](const OrvelRecordBytes &gone) { return keyOf(gone) == record.key; }));
        });
        errors << r.errors;
    }
    EXPECT_EQ(sim.historyCount(), 0) << errors.join(u'|').toStdString();
    ASSERT_EQ(delivered.size(), expected.size()) << errors.join(u'|').toStdString();
    EXPECT_TRUE(delivered == expected);
    EXPECT_EQ(sim.removedRecords().size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OrvelHistoryFaults,
    ::testing::Values(
        FaultCase{"none", 30, {}},
        FaultCase{"delayedReplies", 30, faults([](OrvelFaults &f) { f.replyDelay = 3ms; })},
        FaultCase{"every7thRequestDropped", 30, faults([](OrvelFaults &f) { f.dropRequestEvery = 7; }), 25},
        FaultCase{"every7thReplyDropped", 30, faults([](OrvelFaults &f) { f.dropReplyEvery = 7; }), 25},
        FaultCase{"lateDuplicates", 30, faults([](OrvelFaults &f) {
                      f.duplicateReplyEvery = 3;
                      f.duplicateDelay = 2ms;
                  })},
        FaultCase{"corruptedChecksums", 30, faults([](OrvelFaults &f) { f.corruptReplyEvery = 5; })},
        FaultCase{"staleCounters", 30, faults([](OrvelFaults &f) { f.staleCopiesBeforeReply = 2; })},
        FaultCase{"repliesFromAnotherPort", 30, faults([](OrvelFaults &f) { f.otherPortReplyEvery = 2; })},
        FaultCase{"refusedAcknowledgements", 30, faults([](OrvelFaults &f) { f.refuseAckEvery = 3; })},
        FaultCase{"lateAnswers", 30, faults([](OrvelFaults &f) {
                      f.lateReplyEvery = 6;
                      f.lateDelay = 40ms;
                  }), 25},
        FaultCase{"everythingAtOnce", 30, faults([](OrvelFaults &f) {
                      f.dropRequestEvery = 7;
                      f.dropReplyEvery = 11;
                      f.corruptReplyEvery = 13;
                      f.duplicateReplyEvery = 5;
                      f.duplicateDelay = 3ms;
                      f.staleCopiesBeforeReply = 1;
                      f.refuseAckEvery = 9;
                  }), 25},
        FaultCase{"small_every7thRequestDropped", 12, faults([](OrvelFaults &f) { f.dropRequestEvery = 7; }), 25, 40},
        FaultCase{"small_every7thReplyDropped", 12, faults([](OrvelFaults &f) { f.dropReplyEvery = 7; }), 25},
        FaultCase{"small_lateDuplicates", 12, faults([](OrvelFaults &f) {
                      f.duplicateReplyEvery = 3;
                      f.duplicateDelay = 2ms;
                  })},
        FaultCase{"small_corruptedChecksums", 12, faults([](OrvelFaults &f) { f.corruptReplyEvery = 5; })},
        FaultCase{"oneByteAck_every7thRequestDropped", 10, faults([](OrvelFaults &f) { f.dropRequestEvery = 7; }), 25, 40},
        FaultCase{"oneByteAck_every7thReplyDropped", 10, faults([](OrvelFaults &f) { f.dropReplyEvery = 7; }), 25},
        FaultCase{"oneByteAck_refusedAcknowledgements", 10, faults([](OrvelFaults &f) { f.refuseAckEvery = 3; }), 25, 40}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

TEST_F(OrvelDriverTest, ARecordLeavesTheTerminalOnlyWhenTheHostComesBackOrEnds)
{
    OrvelSimulator sim(30, 1);
    fillHistory(sim, 2);
    const int h = registerTerminal(sim);
    ASSERT_EQ(beginHistory(h), 2);
    const RecordCall first = receiveRecord(h);
    ASSERT_TRUE(succeeded(h, first.answer));
    EXPECT_EQ(first.last, 0);
    EXPECT_TRUE(sim.removedRecords().empty());
    const RecordCall second = receiveRecord(h);
    ASSERT_TRUE(succeeded(h, second.answer));
    EXPECT_EQ(second.last, -1);
    EXPECT_EQ(sim.removedRecords().size(), 1u);
    ASSERT_TRUE(succeeded(h, driver.endHistoryReceiving(h)));
    EXPECT_EQ(sim.removedRecords().size(), 2u);
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, AnAcknowledgementLostWhenTheLineWentDownIsMadeGoodAtTheEnd)
{
    OrvelSimulator sim(30, 1);
    const std::vector<DeliveredRecord> expected = fillHistory(sim, 3);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=60\rComm attempts=3");
    const int h = registerTerminal(sim, config);
    ASSERT_EQ(beginHistory(h), 3);
    const RecordCall first = receiveRecord(h);
    ASSERT_TRUE(succeeded(h, first.answer));
    EXPECT_EQ(first.record, expected[0]);
    // The line goes silent: the acknowledgement of the first record and the next request are lost.
    sim.setResponder([](const QByteArray &) { return std::optional(std::vector<OrvelSimulator::Datagram>{}); });
    const RecordCall lost = receiveRecord(h);
    EXPECT_EQ(lost.answer, 0);
    EXPECT_EQ(lost.canContinue, 0);
    // Back before the host ends the read: the terminal still offers the first record, which is taken away now.
    sim.setResponder({});
    ASSERT_TRUE(succeeded(h, driver.endHistoryReceiving(h)));
    driver.endCommunication(h);
    EXPECT_EQ(sim.removedRecords().size(), 1u);

    const HistoryRead next = readHistory(h);
    ASSERT_EQ(next.records.size(), 2u);
    EXPECT_EQ(next.records[0], expected[1]);
    EXPECT_EQ(next.records[1], expected[2]);
}

// Passages just like the one before (the same card, second and code) are
// delivered each, however the acknowledgements fare: a lost answer, a lost
// request, a refusal; with 62-byte packets, 53-byte ones, and the one-byte
// acknowledgement.
struct IdenticalCase {
    const char *name;
    int firmware;
    OrvelFaults faults;
};

std::ostream &operator<<(std::ostream &os, const IdenticalCase &c) { return os << c.name; }

class OrvelIdenticalPassages : public OrvelDriverTest, public ::testing::WithParamInterface<IdenticalCase> {};

TEST_P(OrvelIdenticalPassages, EachIsDeliveredWhateverBecomesOfTheAcknowledgements)
{
    const IdenticalCase &c = GetParam();
    OrvelSimulator sim(c.firmware, 1);
    // Runs of the same bytes, and a passage that differs only in its code.
    const int runs[][2] = {{1, 3}, {2, 1}, {3, 2}, {4, 1}};
    std::vector<QString> expected;
    for (const auto &[key, times] : runs) {
        for (int i = 0; i < times; ++i) {
            sim.addRecord(OrvelSimulator::record(keyOf(key), 2024, 5, 6, 7, 8, 9, 1));
            expected.push_back(keyOf(key));
        }
    }
    sim.addRecord(OrvelSimulator::record(keyOf(4), 2024, 5, 6, 7, 8, 9, 2));
    expected.push_back(keyOf(4));
    sim.setFaults(c.faults);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=25\rComm attempts=6");
    const int h = registerTerminal(sim, config);
    std::vector<QString> delivered;
    QStringList errors;
    for (int read = 0; read < 10 && sim.historyCount() > 0; ++read) {
        const HistoryRead r = readHistory(h);
        for (const DeliveredRecord &d : r.records)
            delivered.push_back(d.key);
        errors << r.errors;
    }
    EXPECT_EQ(delivered, expected) << errors.join(u'|').toStdString();
    EXPECT_EQ(sim.historyCount(), 0);
}

std::vector<IdenticalCase> identicalCases()
{
    const std::pair<const char *, std::function<void(OrvelFaults &)>> kinds[] = {
        {"clean", [](OrvelFaults &) {}},
        {"everyAckAnswerLost", [](OrvelFaults &f) { f.loseAckAnswerEvery = 1; }},
        {"every2ndAckAnswerLost", [](OrvelFaults &f) { f.loseAckAnswerEvery = 2; }},
        {"every3rdRequestLost", [](OrvelFaults &f) { f.dropRequestEvery = 3; }},
        {"every2ndAckRefused", [](OrvelFaults &f) { f.refuseAckEvery = 2; }},
        {"every4thReplyLost", [](OrvelFaults &f) { f.dropReplyEvery = 4; }},
    };
    const std::pair<const char *, int> firmwares[] = {{"large", 30}, {"small", 12}, {"oneByteAck", 10}};
    static std::vector<std::string> names;
    std::vector<IdenticalCase> cases;
    for (const auto &[packets, firmware] : firmwares) {
        for (const auto &[kind, set] : kinds) {
            names.push_back(std::string(packets) + "_" + kind);
            cases.push_back({nullptr, firmware, faults(set)});
        }
    }
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i].name = names[i].c_str();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Acknowledgements, OrvelIdenticalPassages, ::testing::ValuesIn(identicalCases()),
                         [](const ::testing::TestParamInfo<IdenticalCase> &info) { return std::string(info.param.name); });

// Passages made during the read while an acknowledgement went unanswered:
// the count cannot tell then, and the offer is delivered rather than lost.
TEST_F(OrvelDriverTest, PassagesMadeWhileAnAcknowledgementWentUnansweredCostNoPassage)
{
    OrvelSimulator sim(30, 1);
    const OrvelRecordBytes same = OrvelSimulator::record(keyOf(1), 2024, 5, 6, 7, 8, 9, 1);
    sim.addRecord(same);
    sim.addRecord(same);
    OrvelFaults lost;
    lost.loseAckAnswerEvery = 1;
    sim.setFaults(lost);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=60\rComm attempts=4");
    const int h = registerTerminal(sim, config);
    ASSERT_EQ(beginHistory(h), 2);
    ASSERT_TRUE(succeeded(h, receiveRecord(h).answer));
    // Two people pass before the host asks for the next record.
    sim.addRecord(OrvelSimulator::record(keyOf(2), 2024, 5, 6, 7, 9, 0, 1));
    sim.addRecord(OrvelSimulator::record(keyOf(3), 2024, 5, 6, 7, 9, 1, 1));
    const RecordCall second = receiveRecord(h);
    ASSERT_TRUE(succeeded(h, second.answer));
    EXPECT_EQ(second.record.key, keyOf(1));
    ASSERT_TRUE(succeeded(h, driver.endHistoryReceiving(h)));
    driver.endCommunication(h);
    EXPECT_EQ(sim.removedRecords(), std::vector<OrvelRecordBytes>({same, same}));

    const HistoryRead rest = readHistory(h);
    ASSERT_EQ(rest.records.size(), 2u);
    EXPECT_EQ(rest.records[0].key, keyOf(2));
    EXPECT_EQ(rest.records[1].key, keyOf(3));
}

// A read stopped past its lease while another read took the terminal's
// records: its late acknowledgement is refused, and the driver says the
// terminal kept that record, so that the host does not take it for one
// perhaps let go by this read. An acknowledgement taken says nothing.
TEST_F(OrvelDriverTest, ALateAcknowledgementTheTerminalRefusesIsToldAsKept)
{
    OrvelSimulator sim(30, 1);
    OrvelFaults refusing;
    refusing.refuseForeignAck = true;
    sim.setFaults(refusing);
    const std::vector<DeliveredRecord> expected = fillHistory(sim, 3);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=60\rComm attempts=3");
    const int stopped = registerTerminal(sim, config);
    const auto kept = [&] {
        std::int32_t answer = -1;
        EXPECT_TRUE(succeeded(stopped, driver.historyRecordKept(stopped, &answer)));
        return answer;
    };
    ASSERT_EQ(beginHistory(stopped), 3);
    ASSERT_TRUE(succeeded(stopped, receiveRecord(stopped).answer));
    const RecordCall second = receiveRecord(stopped);
    ASSERT_TRUE(succeeded(stopped, second.answer));
    EXPECT_EQ(second.record, expected[1]);
    EXPECT_EQ(kept(), 0); // the first was taken

    const int other = registerTerminal(sim, config);
    const HistoryRead meanwhile = readHistory(other);
    EXPECT_EQ(meanwhile.records, std::vector<DeliveredRecord>(expected.begin() + 1, expected.end()));

    // Back: the terminal refuses to take the second, which the other read has.
    const RecordCall late = receiveRecord(stopped);
    EXPECT_EQ(late.answer, 0);
    EXPECT_EQ(kept(), -1);
    driver.endCommunication(stopped);
    EXPECT_EQ(sim.removedRecords().size(), 3u);
}

TEST_F(OrvelDriverTest, ARecordWithAnImpossibleDateReachesTheHostWithItsBytesBeforeItLeaves)
{
    for (bool badIsLast : {false, true}) {
        OrvelSimulator sim(30, 1);
        sim.addRecord(OrvelSimulator::record(keyOf(1), 2024, 2, 28, 8, 0, 0, 7));
        sim.addRecord(OrvelSimulator::record(QStringLiteral("0000000002"), 2024, 2, 30, 8, 0, 0, 7));
        if (!badIsLast)
            sim.addRecord(OrvelSimulator::record(keyOf(3), 2024, 3, 1, 8, 0, 0, 7));
        const int h = registerTerminal(sim);
        size_t removedWhenNextCame = 0;
        const HistoryRead read = readHistory(h, [&](const DeliveredRecord &) {
            removedWhenNextCame = sim.removedRecords().size();
        });
        ASSERT_EQ(read.errors.size(), 1) << badIsLast;
        EXPECT_EQ(read.errors.first(),
                  QStringLiteral("Chyba při příjmu záznamu historie událostí z terminálu. Chyba při dekódovaní záznamu "
                                 "historie událostí přijatého z terminálu!\rNeplatný argument pro kódování data\r"
                                 "T1,0000000002,20240230,7,8:0:0\rData záznamu: 00 00 00 00 02 07 89 00 00 07 C0"));
        EXPECT_EQ(read.records.size(), badIsLast ? 1u : 2u);
        // The bad record went when the host came back for the next one, or ended the read.
        if (!badIsLast) {
            EXPECT_EQ(removedWhenNextCame, 2u);
        }
        EXPECT_EQ(sim.historyCount(), 0) << badIsLast;
    }
}

TEST_F(OrvelDriverTest, AStreamOfStaleCountersEndsTheReadInsteadOfHoldingIt)
{
    OrvelSimulator sim(30, 1);
    fillHistory(sim, 3);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=30\rComm attempts=3");
    const int h = registerTerminal(sim, config);
    ASSERT_EQ(beginHistory(h), 3);
    OrvelFaults stale;
    stale.staleStream = true;
    sim.setFaults(stale);
    const auto start = std::chrono::steady_clock::now();
    const RecordCall call = receiveRecord(h);
    EXPECT_EQ(call.answer, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(call.canContinue, 0);
    EXPECT_EQ(driver.lastError(h),
              QStringLiteral("Chyba při příjmu záznamu historie událostí z terminálu. Vypršel timeout!"));
    driver.endHistoryReceiving(h);
    driver.endCommunication(h);
    EXPECT_TRUE(sim.removedRecords().empty());
}

// People pass every 50 ms while the host reads a long history and one
// acknowledgement in 13 is lost on the line (the terminal offers that record
// again). The count read right before each acknowledgement while passages
// come leaves in doubt only a passage made within that very exchange; a
// record delivered in doubt is told as a possible repeat (the terminal, the
// card and the time) among the driver's log messages after the read. No
// passage is lost, and every record delivered twice is told.
TEST_F(OrvelDriverTest, AcknowledgementsLostWhilePeoplePassDoubleOnlyWhatIsToldAsAPossibleRepeat)
{
    OrvelSimulator sim(30, 1);
    const int preloaded = 800;
    for (int i = 0; i < preloaded; ++i)
        sim.addRecord(OrvelSimulator::record(keyOf(i), 2024, 5, 6, 6 + i / 3600, i / 60 % 60, i % 60, 1));
    OrvelFaults faults;
    faults.dropAckEvery = 13;
    sim.setFaults(faults);
    OrvelTerminalConfig config;
    config.params = QStringLiteral("Comm timeout=40\rComm attempts=5");
    const int h = registerTerminal(sim, config);

    // A passage every 50 ms of cards no one else has, while the first read lasts.
    std::atomic<bool> passing = true;
    int passed = 0;
    std::thread people([&] {
        for (; passing.load(); ++passed) {
            const int n = preloaded + passed;
            sim.addRecord(OrvelSimulator::record(keyOf(n), 2024, 5, 7, 6 + n / 3600, n / 60 % 60, n % 60, 2));
            std::this_thread::sleep_for(50ms);
        }
    });
    std::map<QString, int> delivered;
    int deliveries = 0;
    QStringList notices;
    const auto readOnce = [&] {
        const HistoryRead read = readHistory(h, [&](const DeliveredRecord &record) {
            ++delivered[record.key];
            ++deliveries;
        });
        EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(u'\n').toStdString();
        // What the read leaves among the driver's log messages.
        std::int32_t supported = 0, count = 0, threaded = 0, last = 0;
        ASSERT_TRUE(succeeded(h, driver.LOGMessagesSupported(h, &supported)));
        if (!supported)
            return;
        ASSERT_TRUE(succeeded(h, driver.beginLOGMessagesReceiving(h, &count, &threaded)));
        for (int i = 0; i < count; ++i) {
            TextBuffer terminal(256), description(256), category(256), comment(4096);
            ASSERT_TRUE(succeeded(h, driver.receiveLOGMessage(h, terminal.data(), description.data(), category.data(),
                                                              comment.data(), &last)));
            notices << description.text();
        }
        ASSERT_TRUE(succeeded(h, driver.endLOGMessagesReceiving(h)));
    };
    readOnce();
    passing = false;
    people.join();
    while (sim.historyCount() > 0 && !HasFailure())
        readOnce();

    std::vector<QString> doubled;
    for (const auto &[key, times] : delivered)
        for (int extra = 1; extra < times; ++extra)
            doubled.push_back(key);
    std::printf("passages %d, deliveries %d, delivered twice %d, told as possible repeats %d\n", preloaded + passed,
                deliveries, int(doubled.size()), int(notices.size()));
    EXPECT_EQ(int(delivered.size()), preloaded + passed) << "a passage was lost";
    for (const QString &key : doubled)
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const QString &n) { return n.contains(key); }))
            << key.toStdString() << " delivered twice untold";
    EXPECT_LE(notices.size(), qsizetype(doubled.size()) + 5) << "told as repeats far more often than delivered twice";
}

} // namespace
