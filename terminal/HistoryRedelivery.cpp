#include "HistoryRedelivery.h"

#include <algorithm>
#include <climits>

namespace {

const TSpoolRead *spoolReadOf(const std::vector<TSpoolRead> &spoolReads, const QString &id)
{
    const auto it = std::find_if(spoolReads.begin(), spoolReads.end(), [&](const TSpoolRead &r) { return r.id == id; });
    return it == spoolReads.end() ? nullptr : &*it;
}

const TUnconfirmedRead *readOf(const std::vector<TUnconfirmedRead> &reads, const QString &id)
{
    const auto it = std::find_if(reads.begin(), reads.end(), [&](const TUnconfirmedRead &r) { return r.id == id; });
    return it == reads.end() ? nullptr : &*it;
}

// The spool's place of the read's record taken last (its highest place in the read).
std::optional<size_t> lastOwnRecord(const std::vector<THeldRecord> &spool, const QString &read)
{
    std::optional<size_t> last;
    for (size_t place = 0; place < spool.size(); ++place)
        if (spool[place].read == read && spool[place].position >= 0
            && (!last || spool[place].position > spool[*last].position))
            last = place;
    return last;
}

std::optional<size_t> spoolPlaceOf(const std::vector<THeldRecord> &spool, const QString &read, int position)
{
    for (size_t place = 0; place < spool.size(); ++place)
        if (spool[place].read == read && spool[place].position == position)
            return place;
    return std::nullopt;
}

// The reads of the spool the database knows and the terminal was not
// confirmed since, oldest first.
std::vector<const TUnconfirmedRead *> ownReadsInOrder(const std::vector<TSpoolRead> &spoolReads,
                                                      const std::vector<TUnconfirmedRead> &reads)
{
    std::vector<const TUnconfirmedRead *> own;
    for (const TUnconfirmedRead &read : reads)
        if (spoolReadOf(spoolReads, read.id))
            own.push_back(&read);
    std::stable_sort(own.begin(), own.end(),
                     [](const TUnconfirmedRead *a, const TUnconfirmedRead *b) { return a->order < b->order; });
    return own;
}

// What a read of the spool left the terminal holding: the record it took
// last, or the one it found first and kept (delivered again, a record of an
// earlier read); none when it took nothing. askedPast: the driver was asked
// past it since. The one walk behind the judge, the spool's side and stayOf.
struct TLeftHeld {
    QString read;
    int position = -1;
    bool askedPast = false;
    bool own = true; // taken by the read itself
    // Of a record taken by the read itself: how many records the terminal
    // holds if it kept it (THeldRecord::keptCount).
    std::optional<int> keptCount;
};
std::optional<TLeftHeld> leftHeldBy(const std::vector<THeldRecord> &spool, const TSpoolRead &read)
{
    if (const std::optional<size_t> last = lastOwnRecord(spool, read.id))
        return TLeftHeld{read.id, spool[*last].position, spool[*last].askedPast, true, spool[*last].keptCount};
    if (!read.repeatedRead.isEmpty())
        return TLeftHeld{read.repeatedRead, read.repeatedPosition, read.repeatAskedPast, false, std::nullopt};
    return std::nullopt;
}

// The record of the spool the terminal may still hold after the newest of
// the spool's reads.
struct TOwnHeld {
    size_t place = 0;
    bool askedPast = false;
};
std::optional<TOwnHeld> ownStillHeld(const std::vector<THeldRecord> &spool, const std::vector<TSpoolRead> &spoolReads,
                                     const std::vector<const TUnconfirmedRead *> &own)
{
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
        const TSpoolRead *read = spoolReadOf(spoolReads, (*it)->id);
        const std::optional<TLeftHeld> held = read ? leftHeldBy(spool, *read) : std::nullopt;
        if (!held)
            continue; // it took nothing: what the terminal held before it still holds
        const std::optional<size_t> place = spoolPlaceOf(spool, held->read, held->position);
        if (!place)
            return std::nullopt; // another spool's record
        return TOwnHeld{*place, held->askedPast};
    }
    return std::nullopt;
}

} // namespace

THistoryRedeliveryJudge::THistoryRedeliveryJudge(THistoryRedelivery rule, std::vector<THeldRecord> spool,
                                                 std::vector<TSpoolRead> spoolReads,
                                                 const std::vector<TUnconfirmedRead> &reads,
                                                 std::optional<int> announced)
    : m_rule(rule), m_announced(announced), m_spool(std::move(spool)), m_spoolReads(std::move(spoolReads))
{
    for (const TUnconfirmedRead &read : reads)
        if (!read.confirmedSince)
            m_reads.push_back(read);
    std::stable_sort(m_reads.begin(), m_reads.end(),
                     [](const TUnconfirmedRead &a, const TUnconfirmedRead &b) { return a.order < b.order; });
    // The spool's own records that the database does not list: not yet
    // committed, or of a read the terminal was told of since.
    for (size_t place = 0; place < m_spool.size(); ++place) {
        const THeldRecord &held = m_spool[place];
        if (!held.inTerminal)
            continue;
        const TUnconfirmedRead *read = held.read.isEmpty() ? nullptr : readOf(m_reads, held.read);
        if (read && held.state == THeldRecord::Stored)
            continue;
        m_listing.push_back({true, place, read ? std::optional(read->order) : std::nullopt, held.position});
    }
    for (const TUnconfirmedRead &read : m_reads) {
        for (const auto &[position, record] : read.records) {
            THeldRecord held;
            held.record = record;
            held.state = THeldRecord::Stored;
            held.read = read.id;
            held.position = position;
            m_listing.push_back({false, m_listedInDatabase.size(), read.order, position});
            m_listedInDatabase.push_back(std::move(held));
        }
    }
    // In the order taken: the records of reads the terminal was told of since
    // (and of a spool from before reads had ids) first, in the spool's order;
    // then each read the database lists, by place.
    std::stable_sort(m_listing.begin(), m_listing.end(), [](const TListed &a, const TListed &b) {
        const auto key = [](const TListed &l) { return std::pair(l.order.value_or(-1), l.order ? l.position : 0); };
        return key(a) < key(b);
    });
}

const THeldRecord &THistoryRedeliveryJudge::listedRecord(size_t place) const
{
    const TListed &listed = m_listing[place];
    return listed.own ? m_spool[listed.index] : m_listedInDatabase[listed.index];
}

std::optional<size_t> THistoryRedeliveryJudge::listingOf(const QString &read, int position) const
{
    for (size_t place = 0; place < m_listing.size(); ++place) {
        const THeldRecord &held = listedRecord(place);
        if (held.read == read && held.position == position)
            return place;
    }
    return std::nullopt;
}

TRedeliveryVerdict THistoryRedeliveryJudge::repeatOf(size_t place) const
{
    TRedeliveryVerdict verdict;
    verdict.kind = TRedeliveryVerdict::Repeat;
    verdict.listed = &listedRecord(place);
    if (m_listing[place].own)
        verdict.spoolPlace = m_listing[place].index;
    return verdict;
}

std::optional<std::pair<int, int>> THistoryRedeliveryJudge::repeatsFrom() const
{
    if (!m_repeatStart || !m_listing[*m_repeatStart].order)
        return std::nullopt;
    const TListed &listed = m_listing[*m_repeatStart];
    return std::pair(*listed.order, listed.position);
}

TRedeliveryVerdict THistoryRedeliveryJudge::judge(const QString &key)
{
    if (!m_repeating)
        return {};
    return m_rule == THistoryRedelivery::LastTaken ? judgeLast(key) : judgeWhole(key);
}

TRedeliveryVerdict THistoryRedeliveryJudge::judgeWhole(const QString &key)
{
    if (std::exchange(m_first, false)) {
        // The first record decides: the terminal delivers again from the
        // earliest listed record it repeats, or it delivers nothing again.
        for (size_t place = 0; place < m_listing.size(); ++place)
            m_byKey[deliveryKey(listedRecord(place).record)].push_back(place);
        const auto first = m_byKey.constFind(key);
        if (first == m_byKey.constEnd()) {
            m_repeating = false;
            m_byKey.clear();
            return {};
        }
        m_repeatStart = first->front();
    }
    // Each listed record after the one repeated last is delivered again
    // once, in their order, wherever a record the driver failed or a new one
    // puts it.
    const auto it = m_byKey.find(key);
    if (it == m_byKey.end())
        return {};
    std::deque<size_t> &places = it.value();
    const size_t after = m_repeatLast ? *m_repeatLast + 1 : *m_repeatStart;
    while (!places.empty() && places.front() < after)
        places.pop_front();
    if (places.empty())
        return {};
    m_repeatLast = places.front();
    places.pop_front();
    return repeatOf(*m_repeatLast);
}

std::optional<THistoryRedeliveryJudge::THeld> THistoryRedeliveryJudge::stillHeld() const
{
    bool certain = true;
    // The reads newest first: the first that took a record of its own took
    // the one the terminal may still hold.
    for (auto read = m_reads.rbegin(); read != m_reads.rend(); ++read) {
        if (const TSpoolRead *own = spoolReadOf(m_spoolReads, read->id)) {
            // This spool knows exactly what the read took and whether the
            // driver was asked past it.
            const std::optional<TLeftHeld> left = leftHeldBy(m_spool, *own);
            if (!left)
                continue; // it took nothing
            const std::optional<size_t> place = listingOf(left->read, left->position);
            if (!place)
                return std::nullopt;
            if (left->own && left->askedPast && certain && left->keptCount && m_announced)
                return counted(*place, *left->keptCount);
            return THeld{*place, certain && !left->askedPast};
        }
        // Another spool's read: what its row says, and what it committed.
        if (read->lastStays == TUnconfirmedReads::kRepeatStays)
            continue; // it took nothing of its own and kept what the terminal held
        std::optional<size_t> found;
        int position = -1;
        for (size_t place = 0; place < m_listing.size(); ++place) {
            const THeldRecord &held = listedRecord(place);
            if (held.read == read->id && held.position > position) {
                position = held.position;
                found = place;
            }
        }
        if (read->lastStays && (!found || *read->lastStays > position))
            return std::nullopt; // its record taken last is not listed: this one cannot see it
        if (!found) {
            // It may have taken records not yet committed, or let the one before go.
            certain = false;
            continue;
        }
        if (const std::optional<TKeptCount> &asked = read->lastAskedPast;
            asked && asked->position == position && certain && m_announced)
            return counted(*found, asked->keptCount);
        return THeld{*found, certain && read->lastStays == position};
    }
    return std::nullopt;
}

THistoryRedeliveryJudge::THeld THistoryRedeliveryJudge::counted(size_t place, int keptCount) const
{
    // Nothing happened to the terminal since but what people did: fewer
    // records than it would hold had it kept the record, it let it go. Else
    // it kept it, or let it go and the record next is just like it: one
    // behind it in the count (a double tap before the read), or a tap within
    // the same second after the count was announced, which no count holds.
    // Whether the record's stamp had passed when the driver was asked past
    // it does not tell them apart: such a tap was made before that.
    if (*m_announced < keptCount)
        return THeld{place, false, true};
    return THeld{place, true, false, true};
}

TRedeliveryVerdict THistoryRedeliveryJudge::judgeLast(const QString &key)
{
    // Only the first record of a read can come again.
    m_repeating = false;
    const std::optional<THeld> held = stillHeld();
    if (!held || held->letGo || deliveryKey(listedRecord(held->place).record) != key)
        return {};
    if (!held->certain)
        return {TRedeliveryVerdict::PossibleRepeat, nullptr, std::nullopt};
    if (held->byCount)
        return {TRedeliveryVerdict::CopyInDoubt, &listedRecord(held->place), std::nullopt};
    m_repeatStart = held->place;
    return repeatOf(held->place);
}

TLeftToLaterReads leftToLaterReads(const std::vector<THeldRecord> &spool, const std::vector<TSpoolRead> &spoolReads,
                                   const std::vector<TUnconfirmedRead> &reads, THistoryRedelivery rule)
{
    TLeftToLaterReads left;
    const std::vector<const TUnconfirmedRead *> own = ownReadsInOrder(spoolReads, reads);
    const auto ruleOf = [&](const TUnconfirmedRead *read) {
        const TSpoolRead *spoolRead = spoolReadOf(spoolReads, read->id);
        return spoolRead && spoolRead->rule ? *spoolRead->rule : rule;
    };
    std::vector<bool> taken(spool.size(), false);
    const auto take = [&](size_t place) {
        if (!taken[place] && spool[place].state != THeldRecord::Stored) {
            taken[place] = true;
            left.taken.push_back(place);
        }
    };
    // A read whose records the next read got whole: the later reads of this
    // spool that the same read told came after them.
    std::optional<QString> wholeTo;
    for (const TUnconfirmedRead *read : own) {
        // No read of another spool came since: what the spool holds is its own.
        if (!read->nextFirst || ruleOf(read) != THistoryRedelivery::WholeTransfer)
            continue;
        // The read's first record in the spool.
        std::optional<size_t> first;
        for (size_t place = 0; place < spool.size(); ++place)
            if (spool[place].read == read->id && spool[place].position >= 0
                && (!first || spool[place].position < spool[*first].position))
                first = place;
        // The place from which the next read got this read's records again.
        int from = INT_MAX;
        if (read->nextFromOrder) {
            if (*read->nextFromOrder < read->order)
                from = 0; // it got an earlier read's again, and all of this one's after it
            else if (*read->nextFromOrder == read->order && read->nextPosition)
                from = *read->nextPosition;
        } else if (!read->nextFirst->isEmpty() && first) {
            // It took what it found first for a new punch: this read's
            // records, not committed, when the terminal delivered them again.
            if (deliveryKey(spool[*first].record) == *read->nextFirst || wholeTo == read->nextFirst) {
                from = 0;
                wholeTo = read->nextFirst;
            }
        }
        for (size_t place = 0; place < spool.size(); ++place)
            if (spool[place].read == read->id && spool[place].position >= from)
                take(place);
    }
    // Only the record the newest read of the spool left in the terminal can
    // have come again, and only as the first record of the next read of
    // another spool, which told the newest read what it found first.
    if (!own.empty() && ruleOf(own.back()) == THistoryRedelivery::LastTaken) {
        const TUnconfirmedRead *newest = own.back();
        const std::optional<TOwnHeld> held = ownStillHeld(spool, spoolReads, own);
        if (held && newest->nextFirst && !newest->nextFromOrder
            && deliveryKey(spool[held->place].record) == *newest->nextFirst) {
            if (!held->askedPast)
                take(held->place);
            else if (spool[held->place].state != THeldRecord::Stored)
                // It may have left the terminal before: the next read's
                // first record may be another punch just like it.
                left.possibleRepeats.push_back(held->place);
        }
    }
    return left;
}

std::optional<TReadStay> stayOf(const TSpoolRead &read, const std::vector<THeldRecord> &spool)
{
    if (read.rule != THistoryRedelivery::LastTaken)
        return std::nullopt;
    const std::optional<TLeftHeld> left = leftHeldBy(spool, read);
    if (!left)
        return std::nullopt;
    if (!left->askedPast)
        return left->own ? left->position : TUnconfirmedReads::kRepeatStays;
    if (left->own && left->keptCount)
        return TKeptCount{left->position, *left->keptCount};
    return std::nullopt;
}

bool stayKnown(const TUnconfirmedRead &read, const TReadStay &stay)
{
    if (const int *position = std::get_if<int>(&stay))
        return read.lastStays == *position;
    return read.lastAskedPast == std::get<TKeptCount>(stay);
}
