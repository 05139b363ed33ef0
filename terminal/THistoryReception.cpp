#include "THistoryReception.h"

#include "SpooledRecords.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"
#include "TTerminalLease.h"
#include "TThreadedFileHistoryWriter.h"
#include "UnconfirmedReads.h"
#include "UpdateConflicts.h"

#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <map>

namespace {

QString keptLine(int count, const QString &path)
{
    return QStringLiteral("Záznamů historie, které zatím nejsou uloženy v databázi a uloží se při příštím načtení "
                          "historie z tohoto terminálu: %1 (záložní soubor '%2').")
        .arg(count)
        .arg(path);
}

// The record as the writer takes it: its place in the list as its sequence.
TPendingRecord pendingOf(const THeldRecord &held, size_t place)
{
    TPendingRecord pending = held.record;
    pending.sequence = int(place);
    pending.mayBeStored = held.state == THeldRecord::Tried;
    return pending;
}

} // namespace

TDateTime THistoryStampSpreader::spread(QString &terminal, QString &card, TDateTime received)
{
    if (!m_cards || terminal != m_terminal) {
        auto it = m_last.find(terminal);
        if (it == m_last.end())
            it = m_last.insert(terminal, Cards());
        m_terminal = it.key();
        m_cards = &it.value();
    }
    terminal = m_terminal;
    const auto it = m_cards->find(card);
    if (it == m_cards->end()) {
        m_cards->insert(card, Last{received, received});
        return received;
    }
    card = it.key();
    Last &last = it.value();
    TDateTime stored = received;
    if (received >= last.received && received <= last.stored)
        stored = last.stored + 1.0 / 86400.0;
    last = {received, stored};
    return stored;
}

THistoryRedelivery historyRedeliveryOf(const TTerminalSettings &terminal)
{
    if (terminal.Driver.compare(QStringLiteral("Orvel"), Qt::CaseInsensitive) == 0)
        return THistoryRedelivery::LastTaken;
    if (terminal.Driver.compare(QStringLiteral("TestDriver"), Qt::CaseInsensitive) == 0) {
        static const QRegularExpression forgets(QStringLiteral("^\\s*ForgetOnNext\\s*=\\s*1\\s*$"),
                                                QRegularExpression::MultilineOption);
        if (forgets.match(terminal.Params).hasMatch())
            return THistoryRedelivery::LastTaken;
    }
    return THistoryRedelivery::WholeTransfer;
}

QString terminalDefaultOperation(TConnection &connection, const QString &terminalCode)
{
    TCommand query(&connection);
    query.setCommandText(QStringLiteral(
        "select Operace, OteviratZamek, KodZamku from PovolenaOperaceTerminalu where (Terminal = :code) order by operace"));
    query.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
    const QVariantList row = query.executeRow();
    return row.isEmpty() ? QString() : row.at(0).toString().trimmed();
}

THistoryReception::THistoryReception(TConnection &connection, const TTerminalSettings &terminal,
                                     const TTerminalSettingsList &terminals, const TOperationIDMappingList &operations,
                                     const QString &defaultOperation, const TTerminalLease *lease)
    : m_connection(connection), m_lease(lease), m_redelivery(historyRedeliveryOf(terminal)), m_terminal(terminal),
      m_terminals(terminals), m_operations(operations), m_defaultOperation(defaultOperation),
      m_spool(terminal.ID, connection.connectionString())
{
    m_held = m_spool.leftOver();
    m_firstOwn = m_held.size();
    // A spool that holds nothing to store has no row to correct.
    m_publishedWaiting = leftOverCount() > 0 ? -1 : 0;
    for (const THeldRecord &held : m_held) {
        m_leftOverReads.push_back({held.read, held.position});
        if (!held.read.isEmpty() && !m_ownReads.contains(held.read))
            m_ownReads << held.read;
    }
    if (!m_spool.damagedLines().isEmpty())
        m_errors << QString()
                 << QStringLiteral("Záložní soubor historie '%1' obsahuje poškozené řádky, které nelze uložit; jsou "
                                   "uschovány v jeho kopii vedle něj:")
                        .arg(m_spool.path())
                 << m_spool.damagedLines();
    if (terminal.WriteToLOG)
        m_file = std::make_unique<TThreadedFileHistoryWriter>(false, terminal.LOGFile);
}

THistoryReception::~THistoryReception() = default;

int THistoryReception::waitingCount() const
{
    return int(std::count_if(m_held.begin(), m_held.end(),
                             [](const THeldRecord &held) { return held.state != THeldRecord::Stored; }));
}

int THistoryReception::leftOverCount() const
{
    return int(std::count_if(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_firstOwn),
                             [](const THeldRecord &held) { return held.state != THeldRecord::Stored; }));
}

void THistoryReception::fenced(const std::function<void(TConnection &)> &work)
{
    rerunAfterUpdateConflicts(m_connection, [&] {
        const TTerminalLease::TFencedWork fencing(m_lease);
        m_connection.beginTransaction();
        try {
            if (m_lease)
                m_lease->fence(m_connection);
            work(m_connection);
            m_connection.commit();
        } catch (...) {
            try {
                m_connection.rollback();
            } catch (const TGException &) {
                // The connection is gone; its transaction went with it.
            }
            throw;
        }
    });
}

bool THistoryReception::leaseLost() const
{
    return m_lease && !m_lease->held();
}

QString THistoryReception::leaseLostText() const
{
    return m_lease ? m_lease->lostText() : QString();
}

void THistoryReception::checkLease()
{
    if (m_lease)
        fenced([](TConnection &) {});
}

void THistoryReception::watchCommits(TThreadedHistoryWriter &writer)
{
    // In the writer's thread: only what does not change while it writes.
    writer.setLease(m_lease);
    writer.setBeforeCommit([this](TConnection &connection, const std::vector<TPendingRecord> &batch,
                                  const std::vector<TStoredRecord> &records) {
        // The records the database lists from now on, by their reads; the
        // transaction holds them in batch's order.
        std::map<QString, std::vector<std::pair<int, TPendingRecord>>> byRead;
        auto record = batch.begin();
        for (const TStoredRecord &stored : records) {
            while (record != batch.end() && record->sequence != stored.sequence)
                ++record;
            if (record == batch.end())
                break;
            const size_t place = size_t(stored.sequence);
            if (place >= m_firstOwn)
                byRead[m_readId].emplace_back(int(place - m_firstOwn), *record);
            else if (m_notedReads.contains(m_leftOverReads[place].first))
                byRead[m_leftOverReads[place].first].emplace_back(m_leftOverReads[place].second, *record);
        }
        for (const auto &[read, committed] : byRead)
            TUnconfirmedReads::noteCommitted(connection, m_terminal.ID, read, committed);
        m_spool.noteTried(records);
        std::lock_guard lock(m_triedLock);
        m_tried.insert(m_tried.end(), records.begin(), records.end());
    });
}

void THistoryReception::loadReads()
{
    m_reads = TUnconfirmedReads::load(m_connection, m_terminal.ID);
    m_notedReads.clear();
    for (const TUnconfirmedRead &read : m_reads)
        if (!read.confirmedSince)
            m_notedReads.insert(read.id);
}

const TUnconfirmedRead *THistoryReception::readOf(const QString &id) const
{
    for (const TUnconfirmedRead &read : m_reads)
        if (read.id == id)
            return &read;
    return nullptr;
}

bool THistoryReception::leaveDeliveredAgain()
{
    bool left = false;
    // A read of this spool whose records the next read got whole: the later
    // reads of this spool that the same read told came after them.
    std::optional<QString> wholeTo;
    // The reads of the spool in their order among the terminal's.
    std::vector<const TUnconfirmedRead *> own;
    for (const QString &id : std::as_const(m_ownReads))
        if (const TUnconfirmedRead *read = readOf(id))
            own.push_back(read);
    std::stable_sort(own.begin(), own.end(),
                     [](const TUnconfirmedRead *a, const TUnconfirmedRead *b) { return a->order < b->order; });
    for (const TUnconfirmedRead *read : own) {
        const QString &id = read->id;
        // No read of another spool came since: what the spool holds is its own.
        if (!read->nextFirst)
            continue;
        // The places of this read's records in the spool: its first and its last taken.
        std::optional<size_t> first, last;
        for (size_t place = 0; place < m_firstOwn; ++place) {
            const THeldRecord &held = m_held[place];
            if (held.read != id || held.position < 0)
                continue;
            if (!first || held.position < m_held[*first].position)
                first = place;
            if (!last || held.position > m_held[*last].position)
                last = place;
        }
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
            if (m_redelivery == THistoryRedelivery::WholeTransfer) {
                if (deliveryKey(m_held[*first].record) == *read->nextFirst || wholeTo == read->nextFirst) {
                    from = 0;
                    wholeTo = read->nextFirst;
                }
            } else if (read == own.back() && deliveryKey(m_held[*last].record) == *read->nextFirst) {
                // Only the newest read's last record can have come again.
                THeldRecord &held = m_held[*last];
                if (!held.askedPast)
                    from = held.position;
                else if (held.state != THeldRecord::Stored)
                    // It may have left the terminal before: the next read's
                    // first record may be another punch just like it.
                    notePossibleRepeat(held.record);
            }
        }
        for (size_t place = 0; place < m_firstOwn; ++place) {
            THeldRecord &held = m_held[place];
            if (held.read != id || held.position < from || held.state == THeldRecord::Stored)
                continue;
            // Stored by the next read: neither this spool's to store nor to list.
            held.state = THeldRecord::Stored;
            held.inTerminal = false;
            left = true;
        }
    }
    return left;
}

void THistoryReception::notePossibleRepeat(const TPendingRecord &record)
{
    TLogMessage message;
    message.inTerminalID = record.inTerminalID;
    const QString moment = dateTimeToQDateTime(record.received).toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    message.description = QStringLiteral("Možné opakování záznamu: terminál %1, karta %2, %3")
                              .arg(record.inTerminalID, record.keyID, moment);
    message.category = QStringLiteral("TERMINAL");
    message.comment = QStringLiteral("Čtení, které převzalo záznam karty %2 z %3 (kód operace %4) z terminálu %1, "
                                     "nebylo potvrzeno a terminál mohl záznam pustit, takže nelze poznat, zda další "
                                     "čtení dostalo týž záznam znovu, nebo další průchod se stejnými údaji. Záznam se "
                                     "proto mohl uložit dvakrát: raději dvakrát než vůbec. Jde-li o jediný průchod, "
                                     "jeden z obou záznamů smažte.")
                          .arg(record.inTerminalID, record.keyID, moment, record.operationID);
    m_possibleRepeats.push_back(std::move(message));
}

void THistoryReception::settleOwnReads()
{
    for (const QString &id : std::as_const(m_ownReads)) {
        const TUnconfirmedRead *read = readOf(id);
        if (!read || read->settled)
            continue;
        const bool waiting = std::any_of(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_firstOwn),
                                         [&id](const THeldRecord &held) {
                                             return held.read == id && held.state != THeldRecord::Stored;
                                         });
        if (waiting)
            continue;
        try {
            TUnconfirmedReads::settled(m_connection, m_terminal.ID, id);
        } catch (const TGException &) {
            // Settled at a later read; until then the row only waits.
        }
    }
}

void THistoryReception::noteWriter(const TThreadedHistoryWriter &writer)
{
    std::vector<TStoredRecord> tried;
    {
        std::lock_guard lock(m_triedLock);
        tried.swap(m_tried);
    }
    for (const TStoredRecord &record : tried) {
        THeldRecord &held = m_held[size_t(record.sequence)];
        held.record.timeStamp = record.timeStamp;
        held.state = std::max(held.state, THeldRecord::Tried);
    }
    std::vector<int> stored;
    for (const TStoredRecord &record : writer.committedRecords()) {
        THeldRecord &held = m_held[size_t(record.sequence)];
        held.record.timeStamp = record.timeStamp;
        if (held.state != THeldRecord::Stored)
            stored.push_back(record.sequence);
        held.state = THeldRecord::Stored;
    }
    m_storedCount += int(stored.size());
    try {
        m_spool.noteStored(std::move(stored));
    } catch (const TGException &e) {
        // They stay tried: the next read finds their rows and counts them as stored.
        m_errors << QString() << e.message();
    }
}

void THistoryReception::replayLeftOver()
{
    if (!m_ownReads.isEmpty()) {
        loadReads();
        resolveTried();
        if (leaveDeliveredAgain())
            m_spool.keepOnly(std::vector<THeldRecord>(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_firstOwn)));
    }
    if (leftOverCount() > 0) {
        // The database's refusal leaves the row as it was.
        const auto published = qScopeGuard([this] { publishWaiting(); });
        storeLeftOver();
    }
    if (!m_ownReads.isEmpty())
        settleOwnReads();
    publishWaiting();
}

void THistoryReception::publishWaiting()
{
    const int waiting = waitingCount();
    if (waiting == m_publishedWaiting)
        return;
    try {
        noteSpooledWaiting(m_connection, m_terminal.ID, waiting);
        m_publishedWaiting = waiting;
    } catch (const TGException &) {
        // Only what the panel shows: written at the next chance.
    }
}

void THistoryReception::resolveTried()
{
    std::vector<int> stored;
    for (size_t place = 0; place < m_firstOwn; ++place) {
        THeldRecord &held = m_held[place];
        if (held.state != THeldRecord::Tried || held.position < 0)
            continue;
        const TUnconfirmedRead *read = held.read.isEmpty() ? nullptr : readOf(held.read);
        if (!read || read->confirmedSince)
            continue;
        // The transaction that committed it listed it with its read.
        const auto listed = read->records.find(held.position);
        if (listed == read->records.end()) {
            held.state = THeldRecord::Waiting;
            continue;
        }
        held.record.timeStamp = listed->second.timeStamp;
        held.state = THeldRecord::Stored;
        stored.push_back(int(place));
    }
    try {
        m_spool.noteStored(std::move(stored));
    } catch (const TGException &e) {
        // They stay tried: the next read finds them listed again.
        m_errors << QString() << e.message();
    }
}

void THistoryReception::storeLeftOver()
{
    TThreadedHistoryWriter writer(false, m_connection, m_operations, m_terminals, m_defaultOperation);
    writer.setEventLog(m_eventLog);
    watchCommits(writer);
    for (size_t place = 0; place < m_firstOwn; ++place)
        if (m_held[place].state != THeldRecord::Stored)
            writer.AddRecord(pendingOf(m_held[place], place));
    writer.Finish();
    noteWriter(writer);
    m_notices << writer.noticeLines();
    const QStringList errors = writer.errorLines();
    if (writer.databaseUnavailable())
        throw TGException(QStringLiteral("Záznamy historie z předchozího načtení nelze uložit do databáze:")
                          + errors.join(u'\r') + u'\r' + keptLine(leftOverCount(), m_spool.path()));
    if (!errors.isEmpty())
        m_errors << QString() << QStringLiteral("Záznamy historie z předchozího načtení, které nelze uložit:")
                 << errors;
}

void THistoryReception::start(bool threaded, TThreadedHistoryWriter::TBatchHook hook, int expected)
{
    // Room made at once rather than copied over as the list grows (a count
    // past what a terminal holds is not believed).
    m_held.reserve(m_held.size() + size_t(std::clamp(expected, 0, 100000)));
    listRecords();
    m_writer = std::make_unique<TThreadedHistoryWriter>(threaded, m_connection, m_operations, m_terminals,
                                                        m_defaultOperation);
    m_writer->setBatchHook(std::move(hook));
    m_writer->setEventLog(m_eventLog);
    watchCommits(*m_writer);
}

void THistoryReception::listRecords()
{
    loadReads();
    m_listing.clear();
    m_listedInDatabase.clear();
    // The spool's own records that the database does not list.
    for (size_t place = 0; place < m_firstOwn; ++place) {
        const THeldRecord &held = m_held[place];
        if (!held.inTerminal)
            continue;
        const TUnconfirmedRead *read = held.read.isEmpty() ? nullptr : readOf(held.read);
        const bool listedThere = read && !read->confirmedSince;
        if (listedThere && held.state == THeldRecord::Stored)
            continue;
        m_listing.push_back({true, place, listedThere ? std::optional(read->order) : std::nullopt, held.position});
    }
    for (const TUnconfirmedRead &read : m_reads) {
        if (read.confirmedSince)
            continue;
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
    // In the order taken: the reads the terminal was told of since (and the
    // spool's from before reads had ids) first, in the spool's order; then
    // each read the database lists, by place.
    std::stable_sort(m_listing.begin(), m_listing.end(), [](const TListed &a, const TListed &b) {
        const auto key = [](const TListed &l) { return std::pair(l.order.value_or(-1), l.order ? l.position : 0); };
        return key(a) < key(b);
    });
}

void THistoryReception::noneDelivered()
{
    loadReads();
    const bool untold = std::any_of(m_reads.begin(), m_reads.end(), [this](const TUnconfirmedRead &read) {
        return !read.nextFirst && !m_ownReads.contains(read.id);
    });
    if (untold)
        fenced([this](TConnection &connection) {
            TUnconfirmedReads::noneDelivered(connection, m_terminal.ID, m_ownReads);
        });
}

const THeldRecord &THistoryReception::listedRecord(const TListed &listed) const
{
    return listed.own ? m_held[listed.index] : m_listedInDatabase[listed.index];
}

void THistoryReception::begin(const THistoryRecord &first)
{
    std::optional<int> fromOrder, position;
    if (m_repeatStart) {
        const TListed &listed = m_listing[*m_repeatStart];
        if (listed.order) {
            fromOrder = listed.order;
            position = listed.position;
        }
    }
    const QString id = TUnconfirmedReads::newId();
    const QString key = deliveryKey(first.inTerminalID, first.keyID, first.operationID, first.timeStamp);
    fenced([&](TConnection &connection) {
        TUnconfirmedReads::begin(connection, m_terminal.ID, id, TTerminalLease::ownCopy(), key, fromOrder, position,
                                 m_ownReads);
    });
    m_readId = id;
}

bool THistoryReception::deliveredAgain(const THistoryRecord &record, const THeldRecord *&listed)
{
    if (!m_repeating)
        return false;
    const QString key = deliveryKey(record.inTerminalID, record.keyID, record.operationID, record.timeStamp);
    const bool again = m_redelivery == THistoryRedelivery::LastTaken ? deliveredAgainLast(key, listed)
                                                                      : deliveredAgainWhole(key, listed);
    if (again && listed->state != THeldRecord::Stored)
        ++m_repeatedUnstored;
    return again;
}

bool THistoryReception::deliveredAgainWhole(const QString &key, const THeldRecord *&listed)
{
    if (!m_repeatStart) {
        // The first record decides: the terminal delivers again from the
        // earliest listed record it repeats, or it delivers nothing again.
        for (size_t place = 0; place < m_listing.size(); ++place)
            m_listed[deliveryKey(listedRecord(m_listing[place]).record)].push_back(place);
        const auto first = m_listed.constFind(key);
        if (first == m_listed.constEnd()) {
            m_repeating = false;
            m_listed.clear();
            return false;
        }
        m_repeatStart = first->front();
    }
    // Each listed record after the one repeated last is delivered again
    // once, in their order, wherever a record the driver failed or a new one
    // puts it.
    const auto it = m_listed.find(key);
    if (it == m_listed.end())
        return false;
    std::deque<size_t> &places = it.value();
    const size_t after = m_repeatLast ? *m_repeatLast + 1 : *m_repeatStart;
    while (!places.empty() && places.front() < after)
        places.pop_front();
    if (places.empty())
        return false;
    m_repeatLast = places.front();
    listed = &listedRecord(m_listing[places.front()]);
    places.pop_front();
    return true;
}

std::optional<size_t> THistoryReception::lastTakenListed(bool &certain, std::optional<size_t> &ownPlace) const
{
    certain = true;
    ownPlace.reset();
    // The reads the terminal was not told of since, newest first: the first
    // that lists a record took the record that can come again. A newer read
    // that lists none (it took only records this spool cannot see, or it
    // repeated one) may have let it go.
    std::vector<const TUnconfirmedRead *> reads;
    for (const TUnconfirmedRead &read : m_reads)
        if (!read.confirmedSince)
            reads.push_back(&read);
    std::stable_sort(reads.begin(), reads.end(),
                     [](const TUnconfirmedRead *a, const TUnconfirmedRead *b) { return a->order > b->order; });
    for (const TUnconfirmedRead *read : reads) {
        std::optional<size_t> found;
        int position = -1;
        for (size_t place = 0; place < m_listing.size(); ++place) {
            const THeldRecord &held = listedRecord(m_listing[place]);
            if (held.read == read->id && held.position > position) {
                position = held.position;
                found = place;
            }
        }
        if (!found) {
            certain = false;
            continue;
        }
        // This spool tells whether the driver was asked past it; of another
        // spool's read, what the read noted as it ended.
        if (!m_ownReads.contains(read->id)) {
            // It took a later record, which this spool cannot see: this one has gone.
            if (read->lastStays && *read->lastStays > position)
                return std::nullopt;
            certain = certain && read->lastStays == position;
            return found;
        }
        const auto end = m_held.begin() + std::ptrdiff_t(m_firstOwn);
        const auto held = std::find_if(m_held.begin(), end, [&](const THeldRecord &h) {
            return h.read == read->id && h.position == position;
        });
        certain = certain && held != end && !held->askedPast;
        if (certain)
            ownPlace = size_t(held - m_held.begin());
        return found;
    }
    return std::nullopt;
}

bool THistoryReception::deliveredAgainLast(const QString &key, const THeldRecord *&listed)
{
    // Only the first record of a read can come again.
    m_repeating = false;
    bool certain = false;
    std::optional<size_t> ownPlace;
    const std::optional<size_t> place = lastTakenListed(certain, ownPlace);
    if (!place || deliveryKey(listedRecord(m_listing[*place]).record) != key)
        return false;
    if (!certain) {
        // Stored, and told once it is taken.
        m_possibleRepeatFirst = true;
        return false;
    }
    m_repeatStart = place;
    // The driver is asked past it next.
    m_takenLast = ownPlace;
    listed = &listedRecord(m_listing[*place]);
    return true;
}

void THistoryReception::endsKeepingTheLast()
{
    if (m_redelivery != THistoryRedelivery::LastTaken || !m_takenLast)
        return;
    const THeldRecord &held = m_held[*m_takenLast];
    if (held.askedPast || held.read.isEmpty() || held.position < 0)
        return;
    try {
        inTransaction(m_connection,
                      [&] { TUnconfirmedReads::lastStays(m_connection, m_terminal.ID, held.read, held.position); });
    } catch (const TGException &) {
        // Unknown to the other readers: what they find first like it is stored and told.
    }
}

void THistoryReception::askingPast()
{
    if (m_redelivery != THistoryRedelivery::LastTaken || !m_takenLast)
        return;
    THeldRecord &held = m_held[*m_takenLast];
    if (held.askedPast)
        return;
    held.askedPast = true;
    try {
        m_spool.noteAskedPast(int(*m_takenLast));
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
}

TPendingRecord THistoryReception::take(const THistoryRecord &record)
{
    return take(record, [this](const TPendingRecord &pending) { store(pending); });
}

TPendingRecord THistoryReception::take(const THistoryRecord &record,
                                       const std::function<void(const TPendingRecord &)> &handOver)
{
    if (m_spoolBroken)
        throw EHistorySpoolError(
            QStringLiteral("Do záložního souboru historie '%1' nelze zapisovat.").arg(m_spool.path()));
    const THeldRecord *listed = nullptr;
    const bool again = deliveredAgain(record, listed);
    // Before the first record goes anywhere, the database knows the read and what it found first.
    if (m_readId.isEmpty())
        begin(record);
    if (again)
        return listed->record;
    THeldRecord held;
    held.read = m_readId;
    held.position = int(m_held.size() - m_firstOwn);
    TPendingRecord &pending = held.record;
    pending.inTerminalID = record.inTerminalID;
    pending.keyID = record.keyID;
    pending.timeStamp = m_spreader.spread(pending.inTerminalID, pending.keyID, record.timeStamp);
    // Records of a read share their operation's text as they share the terminal's and the card's.
    if (record.operationID != m_lastOperation)
        m_lastOperation = record.operationID;
    pending.operationID = m_lastOperation;
    pending.sequence = int(m_held.size());
    pending.received = record.timeStamp;
    try {
        m_spool.append(held);
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
    m_held.push_back(std::move(held));
    m_takenLast = m_held.size() - 1;
    const TPendingRecord &taken = m_held.back().record;
    if (std::exchange(m_possibleRepeatFirst, false))
        notePossibleRepeat(taken);
    // The line right after the spool, before the writer's work.
    std::exception_ptr fileFailure;
    if (m_file) {
        try {
            m_file->AddRecord(taken);
        } catch (...) {
            fileFailure = std::current_exception();
        }
    }
    handOver(taken);
    if (fileFailure)
        std::rethrow_exception(fileFailure);
    return taken;
}

THistoryReception::TOutcome THistoryReception::finish(const std::function<void(TThreadedHistoryWriter &)> &drain)
{
    TOutcome outcome;
    if (m_writer) {
        m_writer->Finish();
        if (m_writer->threaded() && drain)
            drain(*m_writer);
        m_writer->stopThread();
        noteWriter(*m_writer);
        m_errors << m_writer->errorLines();
        m_notices << m_writer->noticeLines();
    }
    // The lines are on the disk before the read may be confirmed.
    if (m_file) {
        try {
            m_file->sync();
        } catch (const TGException &e) {
            m_errors << QString() << e.message();
        }
    }
    const auto unstored = [](const THeldRecord &held) { return held.state != THeldRecord::Stored; };
    const bool ownCommitted = std::none_of(m_held.begin() + std::ptrdiff_t(m_firstOwn), m_held.end(), unstored);
    outcome.allCommitted = m_repeatedUnstored == 0 && ownCommitted;
    if (ownCommitted && !m_readId.isEmpty()) {
        try {
            TUnconfirmedReads::settled(m_connection, m_terminal.ID, m_readId);
        } catch (const TGException &) {
            // Its host settles it at its next read; until then the row only waits.
        }
    }
    outcome.kept = int(std::count_if(m_held.begin(), m_held.end(), unstored));
    try {
        if (m_held.empty())
            m_spool.keepOnly({});
        else
            m_spool.sync();
    } catch (const TGException &e) {
        m_errors << QString() << e.message();
    }
    if (outcome.kept > 0)
        m_errors << QString() << keptLine(outcome.kept, m_spool.path());
    publishWaiting();
    return outcome;
}

void THistoryReception::confirmed()
{
    // The database lists none of the records any more, whatever becomes of the spool.
    std::exception_ptr unlisted;
    try {
        m_connection.beginTransaction();
        try {
            TUnconfirmedReads::terminalConfirmed(m_connection, m_terminal.ID, m_readId);
            m_connection.commit();
        } catch (...) {
            try {
                m_connection.rollback();
            } catch (const TGException &) {
            }
            throw;
        }
    } catch (const TGException &e) {
        unlisted = std::make_exception_ptr(
            TGException(QStringLiteral("Terminál převzal záznamy, ale v databázi zůstaly zapsány jako dosud "
                                       "nepotvrzené:\r")
                        + e.message()));
    }
    // The list of lines written to the history text file that earlier versions kept.
    QFile::remove(m_spool.path() + QStringLiteral(".lines"));
    std::vector<THeldRecord> rest;
    for (const THeldRecord &held : m_held) {
        if (held.state == THeldRecord::Stored)
            continue;
        rest.push_back(held);
        rest.back().inTerminal = false;
    }
    m_spool.keepOnly(rest);
    m_held = std::move(rest);
    m_firstOwn = m_held.size();
    m_listing.clear();
    m_listedInDatabase.clear();
    m_listed.clear();
    m_repeating = false;
    m_repeatedUnstored = 0;
    m_takenLast.reset();
    publishWaiting();
    if (unlisted)
        std::rethrow_exception(unlisted);
}
