#include "THistoryReception.h"

#include "GTranslate.h"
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
    : m_connection(connection), m_lease(lease), m_terminal(terminal), m_terminals(terminals),
      m_operations(operations), m_defaultOperation(defaultOperation), m_spool(terminal.ID, connection.connectionString())
{
    m_held = m_spool.leftOver();
    m_firstOwn = m_held.size();
    // A spool that holds nothing to store has no row to correct.
    m_publishedWaiting = leftOverCount() > 0 ? -1 : 0;
    for (const THeldRecord &held : m_held)
        m_leftOverReads.push_back({held.read, held.position});
    m_spoolReads = m_spool.reads();
    for (const TSpoolRead &read : m_spoolReads)
        if (!read.id.isEmpty())
            m_ownReads << read.id;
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

std::vector<THeldRecord> THistoryReception::leftOverRecords() const
{
    return std::vector<THeldRecord>(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_firstOwn));
}

bool THistoryReception::spoolHasWork(const QString &terminalCode, const QString &connectionString)
{
    try {
        const TSpoolContent spool = THistorySpool::contentOf(terminalCode, connectionString);
        const bool waiting = std::any_of(spool.records.begin(), spool.records.end(),
                                         [](const THeldRecord &held) { return held.state != THeldRecord::Stored; });
        return waiting || std::any_of(spool.reads.begin(), spool.reads.end(), [&](const TSpoolRead &read) {
                   return !read.staysTold && stayOf(read, spool.records);
               });
    } catch (const std::exception &) {
        return false;
    }
}

int THistoryReception::leftOverCount() const
{
    return int(std::count_if(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_firstOwn),
                             [](const THeldRecord &held) { return held.state != THeldRecord::Stored; }));
}

void THistoryReception::fenced(const std::function<void(TConnection &)> &work)
{
    TTerminalLease::inFencedTransaction(m_lease, m_connection, [&] { work(m_connection); });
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
    m_waitingAtStart = waitingCount();
    m_spooledSince = 0;
    m_followedSpooled = 0;
    // What every computer's panel shows follows the records while they wait
    // here: written as a queued writer gathers them and with every batch.
    m_publishedWaiting = -1;
    m_countWritten = waitingCount();
    writer.setWhileGathering([this, &writer](TConnection &connection) { noteWaitingOn(connection, writer); });
    writer.setBeforeCommit([this, &writer](TConnection &connection, const std::vector<TPendingRecord> &batch,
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
        // Seen on every computer's panel while the read goes on, also when
        // the program ends without a word.
        const int waiting = m_waitingAtStart + m_spooledSince.load() - writer.storedCount() - int(records.size());
        noteSpooledWaiting(connection, m_terminal.ID, std::max(waiting, 0));
        m_countWritten = waiting;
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

void THistoryReception::leaveToLaterReads()
{
    const std::vector<THeldRecord> leftOver = leftOverRecords();
    const TLeftToLaterReads left = leftToLaterReads(leftOver, m_spoolReads, m_reads,
                                                    m_rule.value_or(THistoryRedelivery::WholeTransfer));
    for (const size_t place : left.taken) {
        // Stored by the later read: neither this spool's to store nor to list.
        m_held[place].state = THeldRecord::Stored;
        m_held[place].inTerminal = false;
    }
    for (const size_t place : left.possibleRepeats)
        notePossibleRepeat(m_held[place].record);
    // A read that took no record of its own matters no longer once the
    // database forgot it or the terminal was confirmed since.
    const auto before = m_spoolReads.size();
    std::erase_if(m_spoolReads, [&](const TSpoolRead &read) {
        const TUnconfirmedRead *known = readOf(read.id);
        const bool took = std::any_of(leftOver.begin(), leftOver.end(),
                                      [&](const THeldRecord &held) { return held.read == read.id; });
        return !took && (!known || known->confirmedSince);
    });
    if (!left.taken.empty() || m_spoolReads.size() != before)
        m_spool.keepOnly(leftOverRecords(), m_spoolReads);
}

bool THistoryReception::tellStay(const QString &read, const TReadStay &stay, bool needed)
{
    try {
        if (needed)
            inTransaction(m_connection, [&] {
                if (const int *stays = std::get_if<int>(&stay))
                    TUnconfirmedReads::lastStays(m_connection, m_terminal.ID, read, *stays);
                else
                    TUnconfirmedReads::lastAskedPast(m_connection, m_terminal.ID, read, std::get<TKeptCount>(stay));
            });
    } catch (const TGException &) {
        // Told when the spool is stored again.
        m_staysUntold = true;
        return false;
    }
    try {
        m_spool.noteStaysTold(read);
    } catch (const TGException &) {
        // Told once more at the spool's next storing: the same again.
    }
    return true;
}

void THistoryReception::tellStays()
{
    const std::vector<THeldRecord> leftOver = leftOverRecords();
    for (TSpoolRead &read : m_spoolReads) {
        if (read.staysTold)
            continue;
        TSpoolRead ruled = read;
        if (!ruled.rule)
            ruled.rule = m_rule;
        const std::optional<TReadStay> stay = stayOf(ruled, leftOver);
        if (!stay)
            continue;
        // A read the database no longer knows, or that the terminal was
        // confirmed since, leaves nothing in the terminal to tell of.
        const TUnconfirmedRead *known = readOf(read.id);
        read.staysTold = tellStay(read.id, *stay, known && !known->confirmedSince && !stayKnown(*known, *stay));
    }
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

QString outsideAttendanceLine(const TOutsideAttendance &outside)
{
    QStringList said;
    if (outside.any())
        said << gtr("Záznamů mimo docházku: %1 (odloženo %2, průchodů neznámých karet %3); záznamů s časem z chybných "
                    "hodin terminálu: %4.")
                    .arg(outside.keptAside + outside.unknownCards)
                    .arg(outside.keptAside)
                    .arg(outside.unknownCards)
                    .arg(outside.clockDoubted);
    if (outside.repeated > 0)
        said << gtr("Záznamů, které už přinesla jiná e-mailová zpráva (uloženy jsou jednou): %1.").arg(outside.repeated);
    return said.join(u' ');
}

void THistoryReception::noteWriter(const TThreadedHistoryWriter &writer)
{
    m_outside += {writer.keptAsideCount(), writer.unknownCardCount(), writer.clockDoubtedCount(),
                  writer.repeatedCount()};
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
        leaveToLaterReads();
    }
    if (leftOverCount() > 0) {
        // The database's refusal leaves the row as it was.
        const auto published = qScopeGuard([this] { publishWaiting(); });
        storeLeftOver();
    }
    if (!m_ownReads.isEmpty()) {
        settleOwnReads();
        tellStays();
    }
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

void THistoryReception::noteWaitingOn(TConnection &connection, const TThreadedHistoryWriter &writer)
{
    // The records spooled, less those committed; the batches write their own counts.
    const int waiting = m_waitingAtStart + m_spooledSince.load() - writer.storedCount();
    if (waiting != m_countWritten) {
        noteSpooledWaiting(connection, m_terminal.ID, std::max(waiting, 0));
        m_countWritten = waiting;
    }
}

void THistoryReception::followWhileStoring()
{
    // Every computer's panel learns at once that records wait here, and then
    // how many while the batch fills, so that a read killed before its commit
    // still shows what its spool holds.
    const int spooled = m_spooledSince.load();
    if (spooled == m_followedSpooled)
        return;
    const bool first = m_followedSpooled == 0;
    if (!first && spooled - m_followedSpooled < kFollowRecords && !m_followedAt.hasExpired(kFollowMs))
        return;
    m_followedSpooled = spooled;
    m_followedAt.start();
    try {
        noteWaitingOn(m_connection, *m_writer);
    } catch (const TGException &) {
        // Only what the panel shows: written at the next chance.
    }
}

void THistoryReception::store(const TPendingRecord &record)
{
    m_writer->AddRecord(record);
    // A driver's loop takes the records in a thread of its own, with a
    // connection of its own: the count is written here, where the batches are.
    if (!m_writer->threaded())
        followWhileStoring();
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
    loadReads();
    m_announced = expected;
    m_judge = std::make_unique<THistoryRedeliveryJudge>(m_rule.value_or(THistoryRedelivery::WholeTransfer),
                                                        leftOverRecords(), m_spoolReads, m_reads,
                                                        expected > 0 ? std::optional(expected) : std::nullopt);
    m_writer = std::make_unique<TThreadedHistoryWriter>(threaded, m_connection, m_operations, m_terminals,
                                                        m_defaultOperation);
    m_writer->setBatchHook(std::move(hook));
    m_writer->setEventLog(m_eventLog);
    watchCommits(*m_writer);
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

void THistoryReception::begin(const THistoryRecord &first, const TRedeliveryVerdict &verdict)
{
    TSpoolRead read;
    read.id = TUnconfirmedReads::newId();
    read.rule = m_judge ? m_judge->rule() : m_rule.value_or(THistoryRedelivery::WholeTransfer);
    // Of a terminal that delivers again only the record taken last: which
    // one this read found first, so that the spool knows what the terminal
    // holds after a read that took only it.
    if (verdict.kind == TRedeliveryVerdict::Repeat && read.rule == THistoryRedelivery::LastTaken) {
        read.repeatedRead = verdict.listed->read;
        read.repeatedPosition = verdict.listed->position;
    }
    // In the spool first: whenever the database knows the read, the spool does.
    try {
        m_spool.beginRead(read);
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
    std::optional<int> fromOrder, position;
    if (const std::optional<std::pair<int, int>> from = m_judge ? m_judge->repeatsFrom() : std::nullopt) {
        fromOrder = from->first;
        position = from->second;
    }
    const QString key = deliveryKey(first.inTerminalID, first.keyID, first.operationID, first.timeStamp);
    fenced([&](TConnection &connection) {
        TUnconfirmedReads::begin(connection, m_terminal.ID, read.id, TTerminalLease::ownCopy(), key, fromOrder,
                                 position, m_ownReads);
    });
    m_read = read;
    m_readId = read.id;
}

void THistoryReception::endsKeepingTheLast()
{
    if (m_readId.isEmpty())
        return;
    if (const std::optional<TReadStay> stay = stayOf(m_read, m_held))
        m_read.staysTold = tellStay(m_readId, *stay, true);
}

void THistoryReception::askingPast(int answered)
{
    if (m_read.rule != THistoryRedelivery::LastTaken)
        return;
    try {
        if (m_takenLast) {
            THeldRecord &held = m_held[*m_takenLast];
            if (held.askedPast)
                return;
            held.askedPast = true;
            // Each record before the one taken last left the terminal; more
            // taken than announced means people passed during the read, and
            // no count can tell then.
            const int kept = m_announced - answered + 1;
            if (m_announced > 0 && answered > 0 && kept >= 1)
                held.keptCount = kept;
            m_spool.noteAskedPast(int(*m_takenLast), held.keptCount);
        } else if (!m_read.repeatedRead.isEmpty() && !m_read.repeatAskedPast) {
            // The record it found first, delivered again, may go now.
            m_read.repeatAskedPast = true;
            m_spool.noteRepeatAskedPast(m_readId);
        }
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
}

void THistoryReception::keptWhenAskedPast()
{
    if (m_read.rule != THistoryRedelivery::LastTaken || !m_takenLast || !m_held[*m_takenLast].askedPast)
        return;
    try {
        m_spool.noteKept(int(*m_takenLast));
        m_held[*m_takenLast].askedPast = false;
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
    if (!m_newestStamp || record.timeStamp > *m_newestStamp)
        m_newestStamp = record.timeStamp;
    const TRedeliveryVerdict verdict =
        m_judge ? m_judge->judge(deliveryKey(record.inTerminalID, record.keyID, record.operationID, record.timeStamp))
                : TRedeliveryVerdict();
    // Before the first record goes anywhere, the spool and the database know
    // the read and what it found first.
    if (m_readId.isEmpty())
        begin(record, verdict);
    if (verdict.kind == TRedeliveryVerdict::Repeat) {
        if (verdict.listed->state != THeldRecord::Stored)
            ++m_repeatedUnstored;
        return verdict.listed->record;
    }
    if (verdict.kind == TRedeliveryVerdict::PossibleRepeat)
        m_possibleRepeatFirst = true;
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
    pending.origin = record.origin;
    pending.copyInDoubt = verdict.kind == TRedeliveryVerdict::CopyInDoubt;
    try {
        m_spool.append(held);
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
    m_held.push_back(std::move(held));
    m_takenLast = m_held.size() - 1;
    ++m_spooledSince;
    const TPendingRecord &taken = m_held.back().record;
    if (std::exchange(m_possibleRepeatFirst, false))
        notePossibleRepeat(taken);
    // The line right after the spool, before the writer's work; a copy in
    // doubt may be the line written before.
    std::exception_ptr fileFailure;
    if (m_file && !taken.copyInDoubt) {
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
    // The batches wrote their own counts.
    if (m_writer)
        m_publishedWaiting = -1;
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
        if (m_held.empty() && m_spool.reads().empty())
            m_spool.keepOnly({}, {});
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
        // Only while this copy holds the terminal: another's read may list its records meanwhile.
        fenced([this](TConnection &connection) {
            TUnconfirmedReads::terminalConfirmed(connection, m_terminal.ID, m_readId);
        });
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
    // The terminal delivers none of them again: what the reads were matters
    // no longer, beyond which one each waiting record is of.
    std::vector<TSpoolRead> reads;
    for (const THeldRecord &held : rest)
        if (!held.read.isEmpty()
            && std::none_of(reads.begin(), reads.end(), [&](const TSpoolRead &r) { return r.id == held.read; }))
            reads.push_back(TSpoolRead{held.read});
    m_spool.keepOnly(rest, reads);
    m_held = std::move(rest);
    m_firstOwn = m_held.size();
    m_spoolReads = reads;
    m_judge.reset();
    m_repeatedUnstored = 0;
    m_takenLast.reset();
    publishWaiting();
    if (unlisted)
        std::rethrow_exception(unlisted);
}
