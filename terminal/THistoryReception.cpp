#include "THistoryReception.h"

#include "TCommand.h"
#include "TConnection.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"
#include "TThreadedFileHistoryWriter.h"

#include <QFile>

#include <algorithm>
#include <cmath>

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

// A record as the terminal delivered it: terminal, card, operation and stamp (to the millisecond).
QString deliveryKey(const QString &terminal, const QString &card, const QString &operation, TDateTime received)
{
    return terminal + u'\x1f' + card + u'\x1f' + operation + u'\x1f'
        + QString::number(std::llround(double(received) * 86400000.0));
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
                                     const QString &defaultOperation)
    : m_connection(connection), m_terminal(terminal), m_terminals(terminals), m_operations(operations),
      m_defaultOperation(defaultOperation), m_spool(terminal.ID, connection.connectionString())
{
    m_held = m_spool.leftOver();
    m_firstOwn = m_held.size();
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

int THistoryReception::leftOverCount() const
{
    return int(std::count_if(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_firstOwn),
                             [](const THeldRecord &held) { return held.state != THeldRecord::Stored; }));
}

void THistoryReception::watchCommits(TThreadedHistoryWriter &writer)
{
    writer.setBeforeCommit([this](const std::vector<TStoredRecord> &records) {
        m_spool.noteTried(records);
        std::lock_guard lock(m_triedLock);
        m_tried.insert(m_tried.end(), records.begin(), records.end());
    });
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
    try {
        m_spool.noteStored(std::move(stored));
    } catch (const TGException &e) {
        // They stay tried: the next read finds their rows and counts them as stored.
        m_errors << QString() << e.message();
    }
}

void THistoryReception::replayLeftOver()
{
    if (leftOverCount() == 0)
        return;
    TThreadedHistoryWriter writer(false, m_connection, m_operations, m_terminals, m_defaultOperation);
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
    m_writer = std::make_unique<TThreadedHistoryWriter>(threaded, m_connection, m_operations, m_terminals,
                                                        m_defaultOperation);
    m_writer->setBatchHook(std::move(hook));
    watchCommits(*m_writer);
}

bool THistoryReception::deliveredAgain(const THistoryRecord &record, const THeldRecord *&listed)
{
    if (!m_repeating)
        return false;
    const QString key = deliveryKey(record.inTerminalID, record.keyID, record.operationID, record.timeStamp);
    if (!m_repeatStart) {
        // The first record decides: the terminal delivers again from the
        // earliest listed record it repeats, or it delivers nothing again.
        for (size_t place = 0; place < m_firstOwn; ++place) {
            const THeldRecord &held = m_held[place];
            if (held.inTerminal)
                m_listed[deliveryKey(held.record.inTerminalID, held.record.keyID, held.record.operationID,
                                     held.received)]
                    .push_back(place);
        }
        const auto first = m_listed.constFind(key);
        if (first == m_listed.constEnd()) {
            m_repeating = false;
            m_listed.clear();
            return false;
        }
        m_repeatStart = first->front();
    }
    // Each listed record from there on is delivered again once, wherever a
    // record the driver failed or a new one puts it.
    const auto it = m_listed.find(key);
    if (it == m_listed.end())
        return false;
    std::deque<size_t> &places = it.value();
    while (!places.empty() && places.front() < *m_repeatStart)
        places.pop_front();
    if (places.empty())
        return false;
    listed = &m_held[places.front()];
    places.pop_front();
    if (listed->state != THeldRecord::Stored)
        ++m_repeatedUnstored;
    return true;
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
    if (deliveredAgain(record, listed))
        return listed->record;
    THeldRecord held;
    TPendingRecord &pending = held.record;
    pending.inTerminalID = record.inTerminalID;
    pending.keyID = record.keyID;
    pending.timeStamp = m_spreader.spread(pending.inTerminalID, pending.keyID, record.timeStamp);
    // Records of a read share their operation's text as they share the terminal's and the card's.
    if (record.operationID != m_lastOperation)
        m_lastOperation = record.operationID;
    pending.operationID = m_lastOperation;
    pending.sequence = int(m_held.size());
    held.received = record.timeStamp;
    try {
        m_spool.append(held);
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
    m_held.push_back(std::move(held));
    const TPendingRecord &taken = m_held.back().record;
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
    outcome.allCommitted = m_repeatedUnstored == 0
        && std::none_of(m_held.begin() + std::ptrdiff_t(m_firstOwn), m_held.end(), unstored);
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
    return outcome;
}

void THistoryReception::confirmed()
{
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
    m_listed.clear();
    m_repeating = false;
    m_repeatedUnstored = 0;
}
