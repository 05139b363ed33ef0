#pragma once
// What a terminal delivers again after a read that was never confirmed to it,
// and so what each record a read takes is: one delivered again (and which
// record it repeats: its place among those that may come again), a new punch,
// a new punch that may be one delivered again (stored and told as
// "Možné opakování záznamu", since a repeat costs less than a lost punch), or
// a copy in doubt of a stored one (kept aside: see the record taken last).
// One decision, made from what the host knows, doing nothing itself:
// THistoryReception asks it and does the reading and writing.
//
// What it knows:
//  - the rule of the terminal's family as its driver declares it
//    (THistoryRedelivery): the whole transfer since the last confirmation
//    comes again in its order, or only the record taken last, which the
//    terminal lets go once the next is asked for or the read ends;
//  - this computer's and account's spool: the records earlier reads took,
//    each with its read, place, state and whether the driver was asked past
//    it, and its reads (TSpoolRead), a read that took only a record
//    delivered again among them;
//  - the database (UnconfirmedReads.h): the reads the terminal was not told
//    of in their order, the records each committed by place, what the next
//    read of another spool found first, and what of a read stays in the
//    terminal (PosledniZustava) or what the count said when the driver was
//    asked past its record taken last.
//
// A record delivered again is told by its place, never by its data alone (a
// card shown twice within the stamp's resolution gives two equal records):
//  - the whole transfer: the first record of a read decides. When it repeats
//    a listed record (terminal, card, operation and stamp as delivered), the
//    terminal delivers again from the earliest such, and each later record
//    that repeats a listed one after the one it repeated last is delivered
//    again, once for each listing, wherever records the driver failed or new
//    ones fall between; when it repeats none, no record of the read is one;
//  - the record taken last: only the first record of a read can come again,
//    and only as the record the terminal still holds: the one the newest read
//    took last (a read that took nothing, or only that same record again and
//    kept it, leaves it as it was). It is a repeat when it is certain the
//    terminal still held it: the spool says the driver was not asked past it,
//    or for another account's read its row says the record stays; else, with
//    equal data, it is a new punch told as a possible repeat. A record the
//    driver was asked past (a line that dropped then) is told by the
//    terminal's count, as the driver tells it on its line, whichever spool
//    took it (its row holds what the count said then): fewer than the
//    terminal holds had it kept the record and nobody passed, it let it go
//    and the record is a second punch just like it. As many or more, it kept
//    it (and people passed since, when more), unless it let it go and the
//    record next is just like it (a card shown again within that second):
//    one behind it in the count, or the first passage since (also a tap
//    within that second after the count was announced, even when the stamp
//    had passed by the time the driver was asked past it: no count holds
//    it). Nothing the host learns tells the two apart, so the record is a
//    copy in doubt, kept aside while the listed one stays in the attendance
//    once, neither doubled nor lost.
//
// The spool's side, when it stores what earlier reads left (leftToLaterReads):
// of those records, the ones the terminal delivered again to a later read of
// another spool, which stored them, are that read's, and one the later read may
// have got again is stored and told. And what of its reads stays in the
// terminal, for readers of other accounts to know (stayOf).

#include "HistoryRedeliveryVerdicts.h"
#include "THistorySpool.h"
#include "TTerminalDriverInterface.h"
#include "UnconfirmedReads.h"

#include <QHash>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

class THistoryRedeliveryJudge {
public:
    // The records earlier reads left in the spool (their places there) and
    // its reads, and the reads the database knows, as they stand when the
    // read begins; announced: the records the terminal announced at this
    // read's start, when it said.
    THistoryRedeliveryJudge(THistoryRedelivery rule, std::vector<THeldRecord> spool, std::vector<TSpoolRead> spoolReads,
                            const std::vector<TUnconfirmedRead> &reads, std::optional<int> announced = std::nullopt);

    THistoryRedelivery rule() const { return m_rule; }
    // Each record the driver delivers, in their order.
    TRedeliveryVerdict judge(const QString &deliveryKey);
    // The listed record the read delivers again from, once its first record
    // has decided: its read's order and its place there (none when the
    // record is of no read the database knows).
    std::optional<std::pair<int, int>> repeatsFrom() const;

private:
    // A record that may come again: of the spool (its place) or of the
    // database (its place in m_listedInDatabase), with its read's order and
    // its place in that read.
    struct TListed {
        bool own = true;
        size_t index = 0;
        std::optional<int> order;
        int position = -1;
    };
    const THeldRecord &listedRecord(size_t place) const;
    std::optional<size_t> listingOf(const QString &read, int position) const;
    TRedeliveryVerdict repeatOf(size_t place) const;
    TRedeliveryVerdict judgeWhole(const QString &key);
    TRedeliveryVerdict judgeLast(const QString &key);
    // The listed record the terminal still holds, and whether that is
    // certain; or that it is certain the terminal let it go. byCount: its
    // count says it kept it, which a record just like it next would say too.
    struct THeld {
        size_t place = 0;
        bool certain = false;
        bool letGo = false;
        bool byCount = false;
    };
    std::optional<THeld> stillHeld() const;
    // What the terminal's count at this read's start says of the record at
    // place, which the driver was asked past when the terminal would hold
    // keptCount records had it kept it.
    THeld counted(size_t place, int keptCount) const;

    const THistoryRedelivery m_rule;
    const std::optional<int> m_announced;
    const std::vector<THeldRecord> m_spool;
    const std::vector<TSpoolRead> m_spoolReads;
    std::vector<TUnconfirmedRead> m_reads;
    // What may come again in the order taken, the database's records of it.
    std::vector<TListed> m_listing;
    std::vector<THeldRecord> m_listedInDatabase;
    // By delivery key, the places in m_listing still to be delivered again.
    QHash<QString, std::deque<size_t>> m_byKey;
    std::optional<size_t> m_repeatStart;
    std::optional<size_t> m_repeatLast;
    bool m_first = true;
    bool m_repeating = true;
};

// rule: for the spool's reads whose rule it does not know (an earlier
// version's spool).
TLeftToLaterReads leftToLaterReads(const std::vector<THeldRecord> &spool, const std::vector<TSpoolRead> &spoolReads,
                                   const std::vector<TUnconfirmedRead> &reads, THistoryRedelivery rule);

// What of the read stays in the terminal once it ended unconfirmed, as its
// row in NepotvrzenaCteni says it: the place of its record taken last
// (PosledniZustava), or TUnconfirmedReads::kRepeatStays when it took no
// record of its own and kept the one it found first (delivered again); or,
// when the driver was asked past its record taken last, what the terminal's
// count told then. None when nothing of it is known, or the terminal delivers
// the whole transfer again.
using TReadStay = std::variant<int, TKeptCount>;
std::optional<TReadStay> stayOf(const TSpoolRead &read, const std::vector<THeldRecord> &spool);
// The read's row says that already.
bool stayKnown(const TUnconfirmedRead &read, const TReadStay &stay);
