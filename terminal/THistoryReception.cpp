#include "THistoryReception.h"

#include "TCommand.h"
#include "TConnection.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"
#include "TThreadedFileHistoryWriter.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace {

QString keptLine(int count, const QString &path)
{
    return QStringLiteral("Záznamů historie, které zatím nejsou uloženy v databázi a uloží se při příštím načtení "
                          "historie z tohoto terminálu: %1 (záložní soubor '%2').")
        .arg(count)
        .arg(path);
}

// The records whose sequence numbers are not among those committed, numbered
// anew; ownLeft counts those among them from the place own on.
std::vector<TPendingRecord> notCommitted(const std::vector<TPendingRecord> &records, const std::vector<int> &committed,
                                         size_t own, size_t &ownLeft)
{
    std::vector<char> done(records.size(), 0);
    for (const int sequence : committed)
        if (sequence >= 0 && size_t(sequence) < records.size())
            done[size_t(sequence)] = 1;
    std::vector<TPendingRecord> rest;
    ownLeft = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (done[i])
            continue;
        rest.push_back(records[i]);
        rest.back().sequence = int(rest.size() - 1);
        if (i >= own)
            ++ownLeft;
    }
    return rest;
}

} // namespace

TDateTime THistoryStampSpreader::spread(const QString &terminal, const QString &card, TDateTime received)
{
    auto [it, first] = m_last.try_emplace({terminal, card}, Last{received, received});
    if (first)
        return received;
    Last &last = it->second;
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
    for (size_t i = 0; i < m_held.size(); ++i)
        m_held[i].sequence = int(i);
    m_firstOwn = m_held.size();
    if (!m_spool.damagedLines().isEmpty())
        m_errors << QString()
                 << QStringLiteral("Záložní soubor historie '%1' obsahuje poškozené řádky, které nelze uložit; jsou "
                                   "uschovány v jeho kopii vedle něj:")
                        .arg(m_spool.path())
                 << m_spool.damagedLines();
    m_linesPath = m_spool.path() + QStringLiteral(".lines");
    if (terminal.WriteToLOG) {
        m_file = std::make_unique<TThreadedFileHistoryWriter>(false, terminal.LOGFile);
        loadLined();
        // What the spool holds had its line written when it was taken; the
        // list must know it before the spool lets it go.
        for (const TPendingRecord &record : m_held)
            noteLined(record);
        saveLined();
    }
}

QString THistoryReception::lineKey(const TPendingRecord &record)
{
    return record.inTerminalID + u'\x1f' + record.keyID + u'\x1f' + record.operationID + u'\x1f'
        + QString::number(std::llround(double(record.timeStamp) * 86400000.0));
}

void THistoryReception::noteLined(const TPendingRecord &record)
{
    if (m_linedKeys.insert(lineKey(record)).second) {
        m_lined.push_back(record);
        m_linesChanged = true;
    }
}

void THistoryReception::loadLined()
{
    QFile file(m_linesPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.readAll().split('\n')) {
        TPendingRecord record;
        if (!line.isEmpty() && THistorySpool::parseRecordLine(line, record))
            noteLined(record);
    }
    m_linesChanged = false;
}

void THistoryReception::saveLined()
{
    if (!m_linesChanged)
        return;
    QSaveFile file(m_linesPath);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    for (size_t i = 0; ok && i < m_lined.size(); ++i) {
        const QByteArray line = THistorySpool::recordLine(m_lined[i]);
        ok = file.write(line) == line.size();
    }
    if (ok && file.commit()) {
        m_linesChanged = false;
        return;
    }
    m_errors << QString()
             << QStringLiteral("Seznam záznamů zapsaných do Log souboru historie '%1' nelze uložit; záznamy, které "
                               "terminál předá znovu, se do Log souboru zapíší ještě jednou.\r%2")
                    .arg(m_linesPath, file.errorString());
}

void THistoryReception::confirmed()
{
    m_lined.clear();
    m_linedKeys.clear();
    m_linesChanged = false;
    QFile::remove(m_linesPath);
}

THistoryReception::~THistoryReception() = default;

void THistoryReception::replayLeftOver()
{
    if (m_held.empty())
        return;
    TThreadedHistoryWriter writer(false, m_connection, m_operations, m_terminals, m_defaultOperation);
    for (const TPendingRecord &record : m_held)
        writer.AddRecord(record);
    writer.Finish();
    size_t left = 0;
    std::vector<TPendingRecord> rest = notCommitted(m_held, writer.committedSequences(), 0, left);
    m_notices << writer.noticeLines();
    const QStringList errors = writer.errorLines();
    if (rest.size() != m_held.size())
        m_spool.keepOnly(rest);
    m_held = std::move(rest);
    m_firstOwn = m_held.size();
    if (writer.databaseUnavailable())
        throw TGException(QStringLiteral("Záznamy historie z předchozího načtení nelze uložit do databáze:")
                          + errors.join(u'\r') + u'\r' + keptLine(int(m_held.size()), m_spool.path()));
    if (!errors.isEmpty())
        m_errors << QString() << QStringLiteral("Záznamy historie z předchozího načtení, které nelze uložit:")
                 << errors;
}

void THistoryReception::start(bool threaded, TThreadedHistoryWriter::TBatchHook hook)
{
    m_writer = std::make_unique<TThreadedHistoryWriter>(threaded, m_connection, m_operations, m_terminals,
                                                        m_defaultOperation);
    m_writer->setBatchHook(std::move(hook));
}

TPendingRecord THistoryReception::take(const THistoryRecord &record)
{
    if (m_spoolBroken)
        throw EHistorySpoolError(
            QStringLiteral("Do záložního souboru historie '%1' nelze zapisovat.").arg(m_spool.path()));
    TPendingRecord pending{record.inTerminalID, record.keyID, record.operationID,
                           m_spreader.spread(record.inTerminalID, record.keyID, record.timeStamp), int(m_held.size())};
    try {
        m_spool.append(pending);
    } catch (...) {
        m_spoolBroken = true;
        throw;
    }
    m_held.push_back(pending);
    // The line right after the spool, before the writer's work: a record
    // that is in the spool counts as having its line.
    std::exception_ptr fileFailure;
    if (m_file && !m_linedKeys.contains(lineKey(pending))) {
        try {
            m_file->AddRecord(pending);
            noteLined(pending);
        } catch (...) {
            fileFailure = std::current_exception();
        }
    }
    m_writer->AddRecord(pending);
    if (fileFailure)
        std::rethrow_exception(fileFailure);
    return pending;
}

THistoryReception::TOutcome THistoryReception::finish(const std::function<void(TThreadedHistoryWriter &)> &drain)
{
    TOutcome outcome;
    std::vector<int> committed;
    if (m_writer) {
        m_writer->Finish();
        if (m_writer->threaded() && drain)
            drain(*m_writer);
        m_writer->stopThread();
        committed = m_writer->committedSequences();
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
    saveLined();
    size_t ownLeft = 0;
    std::vector<TPendingRecord> rest = notCommitted(m_held, committed, m_firstOwn, ownLeft);
    outcome.allCommitted = ownLeft == 0;
    outcome.kept = int(rest.size());
    try {
        if (rest.size() == m_held.size())
            m_spool.sync();
        else
            m_spool.keepOnly(rest);
    } catch (const TGException &e) {
        m_errors << QString() << e.message();
    }
    m_held = std::move(rest);
    m_firstOwn = m_held.size();
    if (outcome.kept > 0)
        m_errors << QString() << keptLine(outcome.kept, m_spool.path());
    return outcome;
}
