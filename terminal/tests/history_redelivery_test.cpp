// What a terminal delivers again after a read never confirmed to it, decided
// from the spool's and the database's knowledge alone: each case gives the
// family's rule, what this account's spool holds (its records and reads),
// what the database knows of the reads, and the records the next read gets;
// each record is a repeat of a listed place, a new punch, or a new punch told
// as a possible repeat. Then the spool's side: which of its records a later
// read of another spool got again, and what of a read stays in the terminal.

#include "HistoryRedelivery.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

constexpr auto Whole = THistoryRedelivery::WholeTransfer;
constexpr auto Last = THistoryRedelivery::LastTaken;
constexpr int RepeatStays = TUnconfirmedReads::kRepeatStays;

// A record by its card and second: "C2" is card C at 8:00:02.
TPendingRecord record(const QString &name)
{
    TPendingRecord r;
    r.inTerminalID = QStringLiteral("T1");
    r.keyID = name.left(1);
    r.operationID = QStringLiteral("01");
    r.timeStamp = r.received = 45000.0 + 8.0 / 24 + name.mid(1).toInt() / 86400.0;
    return r;
}
QString keyOf(const QString &name) { return deliveryKey(record(name)); }

// A record of this spool: its read and place, and what became of it.
struct Held {
    const char *read;
    int position;
    const char *name;
    THeldRecord::State state = THeldRecord::Stored;
    bool askedPast = false;
    bool inTerminal = true;
};
constexpr auto Waiting = THeldRecord::Waiting;
constexpr auto Stored = THeldRecord::Stored;

std::vector<THeldRecord> spoolOf(const std::vector<Held> &records)
{
    std::vector<THeldRecord> spool;
    for (const Held &h : records) {
        THeldRecord held;
        held.record = record(QLatin1String(h.name));
        held.read = QLatin1String(h.read);
        held.position = h.position;
        held.state = h.state;
        held.askedPast = h.askedPast;
        held.inTerminal = h.inTerminal;
        spool.push_back(held);
    }
    return spool;
}

// A read of this spool: its rule, and the read and place of the record it
// found first when that was delivered again.
struct Own {
    const char *id;
    std::optional<THistoryRedelivery> rule = Last;
    const char *repeatedRead = "";
    int repeatedPosition = -1;
    bool repeatAskedPast = false;
};
std::vector<TSpoolRead> readsOf(const std::vector<Own> &reads)
{
    std::vector<TSpoolRead> result;
    for (const Own &o : reads)
        result.push_back({QLatin1String(o.id), o.rule, QLatin1String(o.repeatedRead), o.repeatedPosition,
                          o.repeatAskedPast, false});
    return result;
}

// A read the database knows: its order, the records it committed by place,
// and what its row says.
struct Db {
    const char *id;
    int order;
    std::vector<std::pair<int, const char *>> listed = {};
    std::optional<int> lastStays = std::nullopt;
    const char *nextFirst = nullptr; // what the next read of another spool found first
    std::optional<int> nextFromOrder = std::nullopt;
    std::optional<int> nextPosition = std::nullopt;
    bool confirmedSince = false;
};
std::vector<TUnconfirmedRead> dbOf(const std::vector<Db> &reads)
{
    std::vector<TUnconfirmedRead> result;
    for (const Db &d : reads) {
        TUnconfirmedRead read;
        read.id = QLatin1String(d.id);
        read.order = d.order;
        read.lastStays = d.lastStays;
        if (d.nextFirst)
            read.nextFirst = QString::fromLatin1(d.nextFirst).isEmpty() ? QString() : keyOf(QLatin1String(d.nextFirst));
        read.nextFromOrder = d.nextFromOrder;
        read.nextPosition = d.nextPosition;
        read.confirmedSince = d.confirmedSince;
        for (const auto &[position, name] : d.listed)
            read.records[position] = record(QLatin1String(name));
        result.push_back(std::move(read));
    }
    return result;
}

struct IncomingCase {
    const char *what;
    THistoryRedelivery rule;
    std::vector<Held> spool;
    std::vector<Own> spoolReads;
    std::vector<Db> reads;
    QStringList incoming;
    // "again a/2" (the listed record of read a at place 2), "new", "told".
    QStringList expected;
};

QString verdictText(const TRedeliveryVerdict &verdict)
{
    switch (verdict.kind) {
    case TRedeliveryVerdict::New: return QStringLiteral("new");
    case TRedeliveryVerdict::PossibleRepeat: return QStringLiteral("told");
    case TRedeliveryVerdict::CopyInDoubt:
        return QStringLiteral("aside %1/%2").arg(verdict.listed->read).arg(verdict.listed->position);
    case TRedeliveryVerdict::Repeat: break;
    }
    return QStringLiteral("again %1/%2").arg(verdict.listed->read).arg(verdict.listed->position);
}

const IncomingCase incomingCases[] = {
    // The whole transfer again.
    {"nothing listed: every record is new", Whole, {}, {}, {}, {"A0", "B1"}, {"new", "new"}},
    {"the listed records come again in their order, then new ones", Whole, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}}}, {"A0", "B1", "C2", "D3"},
     {"again a/0", "again a/1", "again a/2", "new"}},
    {"a double tap listed twice comes again twice; a third is a new punch", Whole, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "A0"}}}}, {"A0", "A0", "A0"}, {"again a/0", "again a/1", "new"}},
    {"a first record that repeats none: the read holds no repeat, equal data or not", Whole, {}, {},
     {{"a", 1, {{0, "A0"}}}}, {"X9", "A0"}, {"new", "new"}},
    {"records the driver failed, and new ones, between those delivered again", Whole, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}}}, {"A0", "N5", "C2", "B1"},
     {"again a/0", "new", "again a/2", "new"}},
    {"several reads listed: from the earliest repeated on", Whole, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}}}, {"b", 2, {{0, "C2"}, {1, "D3"}}}}, {"C2", "D3", "E4"},
     {"again b/0", "again b/1", "new"}},
    {"the spool's records not yet committed come again too", Whole,
     {{"a", 0, "A0", Waiting}, {"a", 1, "B1", Waiting}}, {{"a", Whole}}, {{"a", 1}}, {"A0", "B1", "C2"},
     {"again a/0", "again a/1", "new"}},
    {"the spool's record of a read the terminal was confirmed since may still come (an import file)", Whole,
     {{"a", 0, "A0", Waiting}}, {{"a", Whole}}, {{"a", 1, {}, {}, nullptr, {}, {}, true}}, {"A0"}, {"again a/0"}},
    {"a record that left the terminal comes no more", Whole, {{"a", 0, "A0", Stored, false, false}}, {{"a", Whole}},
     {{"a", 1}}, {"A0"}, {"new"}},
    {"a stored record the database lists is listed once", Whole, {{"a", 0, "A0", Stored}}, {{"a", Whole}},
     {{"a", 1, {{0, "A0"}}}}, {"A0", "A0"}, {"again a/0", "new"}},
    {"a read the terminal was confirmed since lists nothing", Whole, {}, {},
     {{"a", 1, {{0, "A0"}}, {}, nullptr, {}, {}, true}}, {"A0"}, {"new"}},

    // Only the record taken last again.
    {"this spool's read, not asked past its last: it comes again first", Last,
     {{"a", 0, "A0"}, {"a", 1, "B1"}, {"a", 2, "C2"}}, {{"a"}}, {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}}},
     {"C2", "D3"}, {"again a/2", "new"}},
    {"this spool's read, its last not yet committed", Last, {{"a", 0, "A0"}, {"a", 1, "B1", Waiting}}, {{"a"}},
     {{"a", 1, {{0, "A0"}}}}, {"B1"}, {"again a/1"}},
    {"only the first record can come again: a double tap after it is new", Last, {{"a", 0, "C2"}}, {{"a"}},
     {{"a", 1, {{0, "C2"}}}}, {"C2", "C2"}, {"again a/0", "new"}},
    {"asked past its last: an equal first record is stored and told", Last, {{"a", 0, "A0"}, {"a", 1, "C2", Stored, true}},
     {{"a"}}, {{"a", 1, {{0, "A0"}, {1, "C2"}}}}, {"C2"}, {"told"}},
    {"a first record unlike the last is new", Last, {{"a", 0, "C2"}}, {{"a"}}, {{"a", 1, {{0, "C2"}}}}, {"D3"},
     {"new"}},
    {"another account's read whose row says its last stays", Last, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}, 2}}, {"C2"}, {"again a/2"}},
    {"another account's read whose row says nothing (killed, or its end refused)", Last, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}}}, {"C2"}, {"told"}},
    {"another account's read whose last stays but is not committed: nothing seen can be it", Last, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}}, 2}}, {"B1"}, {"new"}},
    {"a newer read of another account that lists nothing may have let the last go", Last, {{"a", 0, "C2"}}, {{"a"}},
     {{"a", 1, {{0, "C2"}}}, {"b", 2}}, {"C2"}, {"told"}},
    {"a newer read of another account that took records: its last is what stays", Last, {{"a", 0, "C2"}}, {{"a"}},
     {{"a", 1, {{0, "C2"}}}, {"b", 2, {{0, "D3"}}, 0}}, {"D3"}, {"again b/0"}},
    {"after a newer read took records, the older last is a new punch", Last, {{"a", 0, "C2"}}, {{"a"}},
     {{"a", 1, {{0, "C2"}}}, {"b", 2, {{0, "D3"}}, 0}}, {"C2"}, {"new"}},
    {"a read begun and killed before it spooled a record leaves the terminal as it was", Last, {{"a", 0, "C2"}},
     {{"a"}, {"b"}}, {{"a", 1, {{0, "C2"}}}, {"b", 2}}, {"C2"}, {"again a/0"}},
    {"the terminal was confirmed since: nothing comes again", Last, {{"a", 0, "C2", Stored, false, false}}, {{"a"}},
     {{"a", 1, {}, {}, nullptr, {}, {}, true}}, {"C2"}, {"new"}},
    // An own read that took only the record delivered again, stopped before
    // it asked past it, then several so in a row, then another account.
    {"an own read that only repeated, stopped before asking past", Last,
     {{"a", 0, "A0"}, {"a", 1, "B1"}, {"a", 2, "C2"}}, {{"a"}, {"b", Last, "a", 2}},
     {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}, 2}, {"b", 2}}, {"C2", "D3"}, {"again a/2", "new"}},
    {"several such reads in a row", Last, {{"a", 0, "C2"}}, {{"a"}, {"b", Last, "a", 0}, {"c", Last, "a", 0}},
     {{"a", 1, {{0, "C2"}}, 0}, {"b", 2}, {"c", 3}}, {"C2"}, {"again a/0"}},
    {"an own read that only repeated and asked past it", Last, {{"a", 0, "C2"}},
     {{"a"}, {"b", Last, "a", 0, true}}, {{"a", 1, {{0, "C2"}}, 0}, {"b", 2}}, {"C2"}, {"told"}},
    {"then another account: the rows say the repeat stayed", Last, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "C2"}}, 1}, {"b", 2, {}, RepeatStays}, {"c", 3, {}, RepeatStays}}, {"C2"},
     {"again a/1"}},
    {"then another account, the repeats' rows not written", Last, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "C2"}}, 1}, {"b", 2}}, {"C2"}, {"told"}},
    {"an own read that repeated another account's record and kept it", Last, {}, {{"b", Last, "a", 1}},
     {{"a", 1, {{0, "A0"}, {1, "C2"}}, 1}, {"b", 2}}, {"C2"}, {"again a/1"}},
    // A read whose commits the database refused: the reader's next round
    // stored its spool and wrote what stays; another account reads next.
    {"a refused read's spool stored by the next round, then another account", Last, {}, {},
     {{"a", 1, {{0, "A0"}, {1, "B1"}, {2, "C2"}}, 2}}, {"C2", "D3"}, {"again a/2", "new"}},
};

TEST(HistoryRedelivery, WhatEachRecordOfTheNextReadIs)
{
    for (const IncomingCase &c : incomingCases) {
        SCOPED_TRACE(c.what);
        THistoryRedeliveryJudge judge(c.rule, spoolOf(c.spool), readsOf(c.spoolReads), dbOf(c.reads));
        QStringList verdicts;
        for (const QString &incoming : c.incoming)
            verdicts << verdictText(judge.judge(keyOf(incoming)));
        EXPECT_EQ(verdicts, c.expected);
    }
}

// A record the driver was asked past when the line dropped: the count the
// next read announces tells whether the terminal kept it, against the count
// it would hold then had it kept it and nobody passed. As many or more is
// also what a terminal holds that let it go before a passage just like it:
// an equal record first is a copy kept aside, the listed one stays stored
// once, also when it was the last of the count and its stamp had passed when
// the driver was asked past it (a tap in that second right after the count
// was announced is in no count).
TEST(HistoryRedelivery, TheTerminalsCountTellsWhetherItKeptTheRecordAskedPast)
{
    const struct {
        const char *what;
        std::optional<int> keptCount, announced;
        bool newerReadOfAnother;
        QStringList incoming, expected;
    } cases[] = {
        {"as many: kept it, or let it go before a double tap", 3, 3, false, {"C2", "D3"}, {"aside a/1", "new"}},
        {"as many, the last of the count: kept it, or let it go before a tap made right after the count", 1, 1, false,
         {"C2", "D3"}, {"aside a/1", "new"}},
        {"as many, another record first: it let it go and someone passed", 3, 3, false, {"D3"}, {"new"}},
        {"one fewer: it let it go, and the equal record is a second punch", 3, 2, false, {"C2"}, {"new"}},
        {"let go, another record first", 3, 2, false, {"D3"}, {"new"}},
        {"more: kept it and people passed, or let it go before a double tap and people passed", 3, 4, false,
         {"C2", "D3"}, {"aside a/1", "new"}},
        {"more, the last of the count: kept it, or let it go before a tap, and people passed", 1, 3, false,
         {"C2", "D3"}, {"aside a/1", "new"}},
        {"more, another record first: someone passed", 3, 4, false, {"D3"}, {"new"}},
        {"no count noted", std::nullopt, 3, false, {"C2"}, {"told"}},
        {"no count announced", 3, std::nullopt, false, {"C2"}, {"told"}},
        {"a newer read of another account may have taken records", 3, 3, true, {"C2"}, {"told"}},
    };
    // This account's read, as its spool knows it, or another account's, as
    // its row says what the count told.
    for (const bool ownSpool : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(ownSpool ? "this account's read" : "another account's read");
            SCOPED_TRACE(c.what);
            std::vector<THeldRecord> spool = spoolOf({{"a", 0, "A0"}, {"a", 1, "C2", Stored, true}});
            spool.back().keptCount = c.keptCount;
            std::vector<Db> rows{{"a", 1, {{0, "A0"}, {1, "C2"}}}};
            if (c.newerReadOfAnother)
                rows.push_back({"b", 2});
            std::vector<TUnconfirmedRead> reads = dbOf(rows);
            if (!ownSpool) {
                spool.clear();
                if (c.keptCount)
                    reads.front().lastAskedPast = TKeptCount{1, *c.keptCount};
            }
            THistoryRedeliveryJudge judge(Last, spool, readsOf(ownSpool ? std::vector<Own>{{"a"}} : std::vector<Own>{}),
                                          reads, c.announced);
            QStringList verdicts;
            for (const QString &incoming : c.incoming)
                verdicts << verdictText(judge.judge(keyOf(incoming)));
            EXPECT_EQ(verdicts, c.expected);
        }
    }
    // Another account's row that tells the count of a record it took but
    // did not commit: what it lists is not what the terminal holds.
    std::vector<TUnconfirmedRead> reads = dbOf({{"a", 1, {{0, "A0"}, {1, "C2"}}}});
    reads.front().lastAskedPast = TKeptCount{2, 1};
    THistoryRedeliveryJudge judge(Last, {}, {}, reads, 1);
    EXPECT_EQ(verdictText(judge.judge(keyOf(QStringLiteral("C2")))), QStringLiteral("told"));
}

// Where the read delivers again from, for the reads of other spools to learn.
TEST(HistoryRedelivery, TheReadRepeatsFromTheListedPlaceItsFirstRecordDecided)
{
    THistoryRedeliveryJudge whole(Whole, {}, {}, dbOf({{"a", 4, {{0, "A0"}, {1, "B1"}}}}));
    whole.judge(keyOf(QStringLiteral("B1")));
    EXPECT_EQ(whole.repeatsFrom(), std::optional(std::pair(4, 1)));
    THistoryRedeliveryJudge none(Last, spoolOf({{"a", 0, "C2", Waiting}}), readsOf({{"a"}}), dbOf({{"a", 2}}));
    none.judge(keyOf(QStringLiteral("D3")));
    EXPECT_EQ(none.repeatsFrom(), std::nullopt);
}

struct SpoolCase {
    const char *what;
    std::vector<Held> spool;
    std::vector<Own> spoolReads;
    std::vector<Db> reads;
    // The spool's records a later read took ("a/2"), and those it may have got again.
    QStringList taken;
    QStringList possibleRepeats;
};

const SpoolCase spoolCases[] = {
    {"no read of another spool came since", {{"a", 0, "A0", Waiting}}, {{"a", Whole}}, {{"a", 1}}, {}, {}},
    {"the whole transfer: the next read found this read's first record first",
     {{"a", 0, "A0", Waiting}, {"a", 1, "B1", Waiting}}, {{"a", Whole}}, {{"a", 1, {}, {}, "A0"}},
     {"a/0", "a/1"}, {}},
    {"the whole transfer: the next read found another record first", {{"a", 0, "A0", Waiting}}, {{"a", Whole}},
     {{"a", 1, {}, {}, "X9"}}, {}, {}},
    {"the whole transfer: the terminal held nothing", {{"a", 0, "A0", Waiting}}, {{"a", Whole}}, {{"a", 1, {}, {}, ""}},
     {}, {}},
    {"the whole transfer: the next read repeated a committed record of this read",
     {{"a", 0, "A0"}, {"a", 1, "B1", Waiting}, {"a", 2, "C2", Waiting}}, {{"a", Whole}},
     {{"a", 3, {{0, "A0"}}, {}, "A0", 3, 0}}, {"a/1", "a/2"}, {}},
    {"the whole transfer: the next read repeated an earlier read's record",
     {{"a", 0, "B1", Waiting}}, {{"a", Whole}}, {{"a", 3, {}, {}, "A0", 2, 5}}, {"a/0"}, {}},
    {"the whole transfer: two reads of the spool told by the same read",
     {{"a", 0, "A0", Waiting}, {"b", 0, "B1", Waiting}}, {{"a", Whole}, {"b", Whole}},
     {{"a", 1, {}, {}, "A0"}, {"b", 2, {}, {}, "A0"}}, {"a/0", "b/0"}, {}},
    {"the record taken last: only it went to the next read", {{"a", 0, "A0", Waiting}, {"a", 1, "C2", Waiting}},
     {{"a"}}, {{"a", 1, {}, {}, "C2"}}, {"a/1"}, {}},
    {"the record taken last, asked past before: stored here and told",
     {{"a", 0, "A0", Waiting}, {"a", 1, "C2", Waiting, true}}, {{"a"}}, {{"a", 1, {}, {}, "C2"}}, {}, {"a/1"}},
    {"the record taken last after a read of the spool that only repeated it",
     {{"a", 0, "A0", Waiting}, {"a", 1, "C2", Waiting}}, {{"a"}, {"b", Last, "a", 1}},
     {{"a", 1, {}, {}, "C2"}, {"b", 2, {}, {}, "C2"}}, {"a/1"}, {}},
    {"the record taken last after a newer read of the spool took its own",
     {{"a", 0, "C2", Waiting, true}, {"b", 0, "D3", Waiting}}, {{"a"}, {"b"}},
     {{"a", 1, {}, {}, "C2"}, {"b", 2, {}, {}, "C2"}}, {}, {}},
};

std::vector<size_t> placesOf(const std::vector<THeldRecord> &spool, const QStringList &names)
{
    std::vector<size_t> places;
    for (const QString &name : names)
        for (size_t place = 0; place < spool.size(); ++place)
            if (spool[place].read + u'/' + QString::number(spool[place].position) == name)
                places.push_back(place);
    return places;
}

TEST(HistoryRedelivery, WhatALaterReadOfAnotherSpoolGotAgain)
{
    for (const SpoolCase &c : spoolCases) {
        SCOPED_TRACE(c.what);
        const std::vector<THeldRecord> spool = spoolOf(c.spool);
        const TLeftToLaterReads left = leftToLaterReads(spool, readsOf(c.spoolReads), dbOf(c.reads), Whole);
        EXPECT_EQ(left.taken, placesOf(spool, c.taken));
        EXPECT_EQ(left.possibleRepeats, placesOf(spool, c.possibleRepeats));
    }
}

TEST(HistoryRedelivery, WhatOfAReadStaysInTheTerminal)
{
    const std::vector<THeldRecord> spool = spoolOf({{"a", 0, "A0"}, {"a", 1, "B1"}, {"c", 0, "C2", Stored, true}});
    const auto stay = [&](const Own &read) { return stayOf(readsOf({read}).front(), spool); };
    EXPECT_EQ(stay({"a"}), std::optional<TReadStay>(1)) << "its last, not asked past";
    EXPECT_EQ(stay({"c"}), std::nullopt) << "asked past its last, no count known";
    EXPECT_EQ(stay({"b", Last, "a", 1}), std::optional<TReadStay>(RepeatStays)) << "only the record delivered again, kept";
    EXPECT_EQ(stay({"b", Last, "a", 1, true}), std::nullopt) << "only the record delivered again, asked past";
    EXPECT_EQ(stay({"d"}), std::nullopt) << "it took nothing";
    EXPECT_EQ(stay({"a", Whole}), std::nullopt) << "the whole transfer comes again anyway";
    EXPECT_EQ(stay({"a", std::nullopt}), std::nullopt) << "a read of an earlier version's spool";

    std::vector<THeldRecord> counted = spoolOf({{"c", 0, "B1"}, {"c", 1, "C2", Stored, true}});
    counted.back().keptCount = 2;
    EXPECT_EQ(stayOf(readsOf({{"c"}}).front(), counted), std::optional<TReadStay>(TKeptCount{1, 2}))
        << "asked past its last with the count";
}

} // namespace
