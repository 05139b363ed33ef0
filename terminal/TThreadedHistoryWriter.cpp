/*
 * Stores terminal records in batches, each batch in one fenced transaction. A record is judged by
 * its stamp, then kept aside, recognised as a repeat, or inserted as attendance or passage.
 * Direct, records gather in m_directBatch until batchSize or Finish(); queued, the thread takes
 * them from the queue. Changes of presence rows collect for each person and are applied at the end
 * of the transaction. An attempt's counts and notices stay in batch members and join the totals
 * under m_resultLock after the transaction. The prepared statements belong to one connection and
 * are let go before it.
 */
#include "TThreadedHistoryWriter.h"

#include "CardAssignments.h"
#include "ContainerValueText.h"
#include "ControlCharacters.h"
#include "DBSecurity.h"
#include "DatabaseErrors.h"
#include "EventLog.h"
#include "FirmClock.h"
#include "GDatutil.h"
#include "TAbstractDataModule.h"
#include "TCommand.h"
#include "TConnection.h"
#include "PresenceRow.h"
#include "TOperationIDMappingList.h"
#include "TOperationList.h"
#include "TTerminalLease.h"
#include "TTerminalSettingsList.h"
#include "UpdateConflicts.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime wallClock(TDateTime value) { return dateTimeToQDateTime(value); }

// A text as the database gives it back, without the blanks a fixed-width
// column may add.
QString stored(const QVariant &value) { return value.toString().trimmed(); }

// A card that belonged to nobody at the moment of its record.
TGException unknownCard(const QString &card)
{
    return TGException(QStringLiteral("Nenalezen zaměstnanec k načtenému číslu karty/čipu: '%1' !\r"
                                      "V čase operace nebyla karta/čip nikomu přiřazena!")
                           .arg(card));
}

} // namespace

TEventLogIdentity TEventLogIdentity::ofProgram()
{
    // The user name is empty when there is no data module or it has no security object.
    return {TAbstractDataModule::getApplicationID(),
            AbstractDataModule && AbstractDataModule->security() ? AbstractDataModule->security()->userName()
                                                                 : QString()};
}

// The writer's prepared statements on the one connection it writes through.
struct TThreadedHistoryWriter::Statements {
    // The two card queries differ in the flag alone: FindPersonByCard takes the second one for
    // terminals with UseKeyID2. The connection must outlive everything prepared here.
    explicit Statements(TConnection &c)
        : personByCard(c, false), personByCard2(c, true), insertAttendance(&c), attendanceByKey(&c), insertPass(&c),
          insertUnknownPass(&c), passByKey(&c), passOfGroup(&c), monitorWithPresence(&c), monitor(&c),
          presenceOnly(&c), keepAside(&c), lastRead(&c)
    {
        insertAttendance.setCommandText(QStringLiteral(
            "insert into PuvodniDochazka (DatumCasOperace,RC,osobniCislo,datumNastupu,KodOperace,Terminal,Karta,"
            "VlozenoManualne,Uzivatel,Poznamka) values (:t,:rc,:oc,:dn,:op,:term,:karta,0,NULL,:note)"));
        attendanceByKey.setCommandText(QStringLiteral(
            "select KodOperace, Terminal, Karta from PuvodniDochazka "
            "where (RC = :rc) and (osobniCislo = :oc) and (datumNastupu = :dn) and (DatumCasOperace = :t)"));
        insertPass.setCommandText(QStringLiteral(
            "insert into HistoriePruchodu (Terminal,DatumCasPruchodu,Karta,kodOperace,uspesny,VlozenoManualne,RC,"
            "osobniCislo,datumNastupu) values (:term,:t,:karta,:op,1,0,:rc,:oc,:dn)"));
        // The passage of a card without an owner: no person columns, and uspesny is 0 where the
        // insert above has 1. storePass reads that flag back to recognise a row.
        insertUnknownPass.setCommandText(QStringLiteral(
            "insert into HistoriePruchodu (Terminal,DatumCasPruchodu,Karta,kodOperace,uspesny,VlozenoManualne) "
            "values (:term,:t,:karta,:op,0,0)"));
        passByKey.setCommandText(QStringLiteral(
            "select kodOperace, uspesny from HistoriePruchodu "
            "where (Terminal = :term) and (DatumCasPruchodu = :t) and (Karta = :karta)"));
        // Answers a row when the person's assignment valid on the given day lists the operation as
        // a passage at this terminal. An assignment with no end date counts as still valid.
        passOfGroup.setCommandText(QStringLiteral(
            "select OP.operace from RozdeleniOsob RO, OperacePruchoduProSkupinu OP "
            "where (RO.rc = :rc) and (RO.osobniCislo = :oc) and (RO.datumNastupu = :dn) "
            "and (RO.PlatnostOd <= :d1) and ((RO.PlatnostDo >= :d2) or (RO.PlatnostDo is null)) "
            "and (OP.typRozdeleni = RO.kodTypuRozdeleni) and (OP.Rozdeleni = RO.rozdeleni) "
            "and (OP.terminal = :term) and (OP.operace = :op)"));
        monitorWithPresence.setCommandText(presenceRowUpdate(true));
        monitor.setCommandText(presenceRowUpdate(false));
        // Touches the row only while its time is missing or older than the record's, so a late
        // delivery cannot overwrite a newer presence.
        presenceOnly.setCommandText(QStringLiteral(
            "update PuvDochProMonitorovani set Pritomnost = :presence "
            "where (rc = :rc) and (osobniCislo = :oc) and (datumNastupu = :dn) "
            "and ((DatumCasOperace is Null) or (DatumCasOperace < :t2))"));
        keepAside.setCommandText(QStringLiteral(
            "insert into OdlozeneZaznamy (Zaznam,KodTerminalu,Karta,KodOperace,DatumCas,Duvod,Odlozeno) "
            "values (:id,:term,:karta,:op,:stamp,:why,:at)"));
        lastRead.setCommandText(
            QStringLiteral("select CasPoslednihoNacteni from StavTerminalu where (KodTerminalu = :term)"));
        attendanceParams.emplace(insertAttendance);
        passParams.emplace(insertPass);
        unknownPassParams.emplace(insertUnknownPass);
    }

    TCardAssignmentQuery personByCard, personByCard2;
    TCommand insertAttendance, attendanceByKey, insertPass, insertUnknownPass, passByKey,
        passOfGroup, monitorWithPresence, monitor, presenceOnly, keepAside, lastRead;

    // The parameters of an insert, found by name once and set through for every record.
    struct InsertParams {
        // The first group must exist and goes through paramByName; the person's key goes through
        // findParam, which may answer none. storePass sets rc, oc and dn only when it has a
        // person, and then uses the insert that has them.
        explicit InsertParams(TCommand &c)
            : t(param(c, u"t"_s)), term(param(c, u"term"_s)), karta(param(c, u"karta"_s)), op(param(c, u"op"_s)),
              rc(c.parameters().findParam(u"rc"_s)), oc(c.parameters().findParam(u"oc"_s)),
              dn(c.parameters().findParam(u"dn"_s))
        {
        }
        static TParameter &param(TCommand &c, const QString &name) { return c.parameters().paramByName(name); }
        TParameter &t, &term, &karta, &op;
        TParameter *rc, *oc, *dn; // none in the insert of an unknown card's passage
    };
    // Found once the texts are set.
    std::optional<InsertParams> attendanceParams, passParams, unknownPassParams;
};

// What the mails brought, prepared at the first record that came in one: a
// writer that meets none needs no such table.
struct TThreadedHistoryWriter::MailStatements {
    explicit MailStatements(TConnection &c) : takenBy(&c), note(&c), forget(&c)
    {
        // The lookup and the delete share this condition and the insert fills the same columns, so
        // bindMailLine can bind the key for all of them. A column added to the key has to be added
        // there as well.
        const QString key = QStringLiteral("(KodTerminalu = :term) and (Karta = :karta) and (KodOperace = :op) "
                                           "and (DatumCas = :t) and (Poradi = :n)");
        takenBy.setCommandText(QStringLiteral("select Zprava from ZaznamyZprav where ") + key);
        note.setCommandText(QStringLiteral("insert into ZaznamyZprav (KodTerminalu,Karta,KodOperace,DatumCas,Poradi,"
                                           "Zprava,Prijato) values (:term,:karta,:op,:t,:n,:mail,:at)"));
        forget.setCommandText(QStringLiteral("delete from ZaznamyZprav where ") + key);
    }
    TCommand takenBy, note, forget;
};

// The names are literals: looking one up makes no copy of it.
static void set(TCommand &command, const QString &name, const QVariant &value)
{
    command.parameters().paramByName(name).setValue(value);
}

TThreadedHistoryWriter::TThreadedHistoryWriter(bool threaded, TConnection &mainConnection,
                                               const TOperationIDMappingList &operations,
                                               const TTerminalSettingsList &terminals, const QString &defaultOperation)
    : m_threaded(threaded), m_mainConnection(mainConnection), m_connectionString(mainConnection.connectionString()),
      m_operations(operations), m_terminals(terminals), m_defaultOperation(defaultOperation)
{
    // A batch gathers for 20 ms at a time while records keep coming, for 1000 ms at most in all.
    // When more than queuedBatchSize records wait, up to queuedCatchUpSize of them go into one
    // transaction.
    setBatching(queuedBatchSize, 20, 1000, queuedCatchUpSize);
    // The thread may run beginWork at once, so it starts when all members are set. Queued,
    // beginWork sets m_connection to the thread's own connection; direct, it is the main
    // connection from the start.
    if (m_threaded)
        startThread();
    else
        m_connection = &m_mainConnection;
}

TThreadedHistoryWriter::~TThreadedHistoryWriter()
{
    // The thread uses the overrides and the statements, so it is joined before anything is let go.
    // Resetting the statements by hand puts them before the connection, whatever the order of the
    // members.
    stopThread();
    m_mailStatements.reset();
    m_statements.reset();
}

void TThreadedHistoryWriter::AddRecord(const TPendingRecord &record)
{
    // Counts what was handed in, whatever becomes of it; AllStored() compares it with what was
    // stored.
    ++m_added;
    if (m_threaded) {
        enqueue(record);
        return;
    }
    m_directBatch.push_back(record);
    if (int(m_directBatch.size()) >= batchSize)
        Finish();
}

// Queued, this only announces that no more records come: the thread writes the rest, and
// WaitForDrain() or stopThread() waits for it. Direct, it writes what has gathered, so it must be
// called after the last AddRecord, or a remainder smaller than batchSize stays in memory.
void TThreadedHistoryWriter::Finish()
{
    if (m_threaded) {
        Terminate();
        return;
    }
    if (m_directBatch.empty())
        return;
    std::vector<TPendingRecord> batch;
    // The swap empties m_directBatch before anything can fail, so a batch that fails is not
    // written again by the next call.
    batch.swap(m_directBatch);
    {
        std::lock_guard lock(m_resultLock);
        // Once the database was found unavailable, later batches are not tried. They are summed in
        // m_unwritten, and errorLines() tells of them in one line: two skipped batches of 50 give
        // one line with 100.
        if (m_unavailable) {
            m_failed += int(batch.size());
            m_unwritten += int(batch.size());
            return;
        }
    }
    try {
        writeBatchOn(m_mainConnection, batch);
    } catch (const TGException &e) {
        // The transaction failed as a whole, so none of the batch is stored. It counts as failed
        // but not as unwritten, because its own message goes to the error lines.
        std::lock_guard lock(m_resultLock);
        m_failed += int(batch.size());
        m_errorLines << QString() << e.message();
        if (isDatabaseUnavailable(e.message()))
            m_unavailable = true;
    }
}

QStringList TThreadedHistoryWriter::errorLines() const
{
    std::lock_guard lock(m_resultLock);
    // The line is added to the returned copy, not to m_errorLines, so asking repeatedly does not
    // pile it up and the number is the current one.
    if (m_unwritten > 0)
        return m_errorLines + QStringList{unwrittenLine(m_unwritten)};
    return m_errorLines;
}

QString TThreadedHistoryWriter::unwrittenLine(int count)
{
    return QStringLiteral("Nezapsaných záznamů historie: %1.").arg(count);
}

QStringList TThreadedHistoryWriter::noticeLines() const
{
    std::lock_guard lock(m_resultLock);
    return m_noticeLines;
}

std::vector<TStoredRecord> TThreadedHistoryWriter::committedRecords() const
{
    // The copy is made under the lock, so the caller can go through it while the thread commits
    // further batches.
    std::lock_guard lock(m_resultLock);
    return m_committed;
}

bool TThreadedHistoryWriter::databaseUnavailable() const
{
    std::lock_guard lock(m_resultLock);
    return m_unavailable;
}

int TThreadedHistoryWriter::keptAsideCount() const
{
    std::lock_guard lock(m_resultLock);
    return m_keptAside;
}

int TThreadedHistoryWriter::unknownCardCount() const
{
    std::lock_guard lock(m_resultLock);
    return m_unknownCards;
}

int TThreadedHistoryWriter::repeatedCount() const
{
    std::lock_guard lock(m_resultLock);
    return m_repeated;
}

int TThreadedHistoryWriter::clockDoubtedCount() const
{
    std::lock_guard lock(m_resultLock);
    return m_clockDoubted;
}

int TThreadedHistoryWriter::storedCount() const
{
    std::lock_guard lock(m_resultLock);
    return m_stored;
}

bool TThreadedHistoryWriter::AllStored() const
{
    std::lock_guard lock(m_resultLock);
    // Records kept aside, repeats and ignored cards count as stored, since WriteRecord answers
    // true for them. Records still waiting keep the sum short: with 10 added and 8 stored so far
    // the answer is false, though none has failed.
    return !m_threadFailed && m_failed == 0 && m_stored == m_added && m_directBatch.empty();
}

void TThreadedHistoryWriter::beginWork()
{
    // Opened in the writer's own thread; if that fails, the exception ends the thread through
    // threadFailed and the records stay in the queue.
    m_ownConnection = std::make_unique<TConnection>(m_connectionString);
    m_ownConnection->open();
    m_connection = m_ownConnection.get();
    // The read's commits leave their pages in the log; they are copied into
    // the database once, after the last (endWork), instead of again and again
    // while the read goes on. Each commit is as durable either way.
    if (m_connection->isSQLite())
        m_connection->executeDirect(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
}

void TThreadedHistoryWriter::endWork()
{
    // The statements were prepared on the connection and the operation list was read through it,
    // so they go before it is closed.
    m_mailStatements.reset();
    m_statements.reset();
    m_operationList.reset();
    m_presenceOperation = QString(); // its presence came from the list just let go
    if (!m_ownConnection)
        return;
    if (m_ownConnection->isSQLite()) {
        try {
            // As much as no reader holds back; what is left goes at a later commit.
            m_ownConnection->executeDirect(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const TGException &) {
            // Everything is committed; the copy is only put off.
        }
    }
    m_ownConnection->close();
}

void TThreadedHistoryWriter::threadFailed(const QString &message)
{
    // As in endWork, what was prepared on the connection goes before the connection itself.
    m_mailStatements.reset();
    m_statements.reset();
    m_ownConnection.reset();
    // A batch that failed has been given back to the queue, so it is counted too: 100 given back
    // and 40 waiting make 140.
    const int unwritten = Count();
    std::lock_guard lock(m_resultLock);
    m_threadFailed = true;
    // Set whatever the message says: with the thread gone, nothing more will be stored by this
    // writer.
    m_unavailable = true;
    m_errorLines << QString() << message;
    if (unwritten > 0)
        m_errorLines << unwrittenLine(unwritten);
}

void TThreadedHistoryWriter::whileGathering()
{
    if (!m_whileGathering || !m_connection)
        return;
    try {
        // Runs in the writer's thread between two batches, so the callback may use the writer's
        // connection without getting into a batch's transaction.
        m_whileGathering(*m_connection);
    } catch (const std::exception &) {
        // Only what it tells; the batch says it again.
    }
}

void TThreadedHistoryWriter::writeBatch(std::vector<TPendingRecord> &batch)
{
    writeBatchOn(*m_connection, batch);
}

void TThreadedHistoryWriter::writeBatchOn(TConnection &connection, std::vector<TPendingRecord> &batch)
{
    // Prepared at the first batch and used again by the later ones, so all batches of a writer
    // must come on the same connection.
    if (!m_statements)
        m_statements = std::make_unique<Statements>(connection);
    // An attempt moves stamps apart in the records: each begins from the
    // batch as received (only Firebird runs one again).
    std::vector<TPendingRecord> received;
    if (connection.isFirebird())
        received = batch;
    bool first = true;
    QStringList errors;
    // What the transaction holds, and of it what counts as stored once it is
    // committed (not the records whose presence row could not be changed).
    std::vector<TStoredRecord> held, written;
    // The records' stamps are judged by the database's clock, in the firm's
    // time of day, as the terminals keep it (a server may run in UTC).
    m_batchNow = qDateTimeToDateTime(firmNow(connection));
    // The body may run more than once. Whatever an attempt gathers is therefore reset at its
    // start, and a new batch counter or list has to be reset here too, or a repeated attempt would
    // count its records twice.
    TTerminalLease::inFencedTransaction(m_lease, connection, [&] {
        // exchange answers the old value: the first run leaves the batch as it is, a later one
        // restores it from the copy.
        if (!std::exchange(first, false))
            batch = received;
        errors.clear();
        held.clear();
        written.clear();
        // A second counts as taken only within this transaction; rows of an attempt that was
        // rolled back no longer hold theirs.
        m_takenSeconds.clear();
        // The cards as the transaction sees them: one assigned while the read
        // runs is found by the next batch (its save credited the earlier ones).
        m_assignments.clear();
        m_cardCodes[0].reset();
        m_cardCodes[1].reset();
        m_batchNotices.clear();
        m_clockDoubts.clear();
        m_batchAside = m_batchUnknown = m_batchDoubted = m_batchRepeated = 0;
        // What a failed attempt noted of the presence rows went with its transaction.
        for (const int index : std::exchange(m_monitored, {}))
            m_monitorChanges[size_t(index)] = MonitorChange();
        held.reserve(batch.size());
        for (TPendingRecord &record : batch) {
            // insertAtFreeStamp may move the stamp, so the received one is kept to tell in the
            // stored record whether it was moved.
            const TDateTime own = record.timeStamp;
            // False means that this record alone failed: its message is in errors and the rest of
            // the batch goes on.
            if (WriteRecord(record, errors))
                held.push_back({record.sequence, record.timeStamp, record.timeStamp != own});
        }
        flushClockNotices();
        // held is everything the transaction contains, written what will count as stored. Of 50
        // records with 1 failed and 2 whose presence row could not be changed, held has 49 and
        // written 47, and m_failed grows by 3.
        written = held;
        const std::vector<int> unmonitored = applyMonitoring(errors);
        if (!unmonitored.empty())
            std::erase_if(written, [&](const TStoredRecord &stored) {
                return std::find(unmonitored.begin(), unmonitored.end(), stored.sequence) != unmonitored.end();
            });
        // The number grows with each call, so a batch that runs again reaches the hook under a new
        // one.
        if (m_batchHook)
            m_batchHook(connection, ++m_batchNumber);
        // Called inside the transaction with held, not written, so what it stores on this
        // connection is committed or lost together with the records.
        if (m_beforeCommit)
            m_beforeCommit(connection, batch, held);
    });
    // An exception from the transaction skips this part and leaves the totals alone; Finish() or
    // threadFailed() then accounts for the batch.
    std::lock_guard lock(m_resultLock);
    m_stored += int(written.size());
    m_failed += int(batch.size() - written.size());
    m_committed.insert(m_committed.end(), written.begin(), written.end());
    m_errorLines << errors;
    m_noticeLines << m_batchNotices;
    m_keptAside += m_batchAside;
    m_unknownCards += m_batchUnknown;
    m_clockDoubted += m_batchDoubted;
    m_repeated += m_batchRepeated;
}

QString TThreadedHistoryWriter::detailLine(const TPendingRecord &record, const QString &operation) const
{
    return QStringLiteral("Terminál: %1, Klíč: %2, Kód operace: %3, Datum a čas: %4")
        .arg(record.inTerminalID, record.keyID, operation, formatDateTime(record.timeStamp));
}

void TThreadedHistoryWriter::setRecordStamp(TDateTime stamp)
{
    // Converted once and kept, because the insert, the lookup of its key and the presence change
    // must all bind the same value. insertAtFreeStamp calls this again when it moves the stamp.
    m_recordTime = m_connection->toDbValue(wallClock(stamp));
}

void TThreadedHistoryWriter::insertChecked(TCommand &insert)
{
    // An insert can end without an error and still store no row. Raising here keeps such a record
    // from being reported as stored.
    if (insert.execute() != 1)
        throw TGException(QStringLiteral("Databáze záznam neuložila (odmítl ho trigger nebo pravidlo tabulky); "
                                         "záznamy zůstávají v terminálu."));
}

namespace {

const QString kNoPunch = QStringLiteral(
    "Takový záznam nemůže být průchodem osoby, a proto není v docházce; terminál ho při potvrzení čtení smaže a celý "
    "zůstává v tabulce \"Odložené záznamy terminálů\" (OdlozeneZaznamy), odkud se nemaže.");

const QString kCopyInDoubtWhy =
    QStringLiteral("shoduje se s posledním záznamem nepotvrzeného čtení, v docházce je jednou");
const QString kCopyInDoubt = QStringLiteral(
    "Předchozí čtení převzalo záznam se stejnou kartou, kódem operace a časem, ale nebylo potvrzeno. Počet záznamů v "
    "terminálu nerozliší, zda terminál ten záznam podržel a dodal znovu, nebo ho pustil a osoba ve stejném "
    "okamžiku přiložila kartu ještě jednou. Průchod v tomto okamžiku je proto v docházce jednou a tato kopie zůstává v "
    "tabulce \"Odložené záznamy terminálů\" (OdlozeneZaznamy), odkud se nemaže. Docházka je úplná, není třeba nic "
    "doplňovat.");

} // namespace

// Leaves a row in OdlozeneZaznamy, an entry in the event log and a notice for the reader. The row
// and the entry are written within the batch's transaction; the notice waits in m_batchNotices and
// is published after it.
void TThreadedHistoryWriter::keepAside(const TPendingRecord &record, const QString &why, const QString &whatBecameOfIt)
{
    // Control characters are made visible before the texts are cut to 250 characters, so the limit
    // applies to what is really stored.
    const QString terminal = withVisibleControls(record.inTerminalID);
    const QString stamp = visibleRecordStamp(record.timeStamp);
    TCommand &insert = m_statements->keepAside;
    set(insert, u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    set(insert, u"term"_s, terminal.left(250));
    // The whole record stays in the event log's comment as well.
    set(insert, u"karta"_s, withVisibleControls(record.keyID).left(250));
    set(insert, u"op"_s, withVisibleControls(record.operationID).left(250));
    set(insert, u"stamp"_s, stamp);
    set(insert, u"why"_s, why);
    set(insert, u"at"_s, m_connection->toDbValue(wallClock(m_batchNow)));
    // If the row is not stored, this raises before the log entry, the notice and the count are
    // made.
    insertChecked(insert);
    const QString description = QStringLiteral("Záznam z terminálu %1 je odložen: %2.").arg(terminal, why);
    const QString comment =
        QStringLiteral("Terminál: %1, karta: '%2', kód operace: '%3', datum a čas: %4.\r")
            .arg(terminal, withVisibleControls(record.keyID), withVisibleControls(record.operationID), stamp)
        + whatBecameOfIt;
    DB_AddRecordToLogInTransaction(*m_connection, m_eventLog.applicationID, m_eventLog.userName, description,
                                   QStringLiteral("TERMINAL"), comment);
    m_batchNotices << QString() << description + u'\r' + comment;
    ++m_batchAside;
}

void TThreadedHistoryWriter::noteClockDoubt(const TPendingRecord &record, const QString &why)
{
    // Doubts are gathered by terminal and reason. The first record sets the lower bound outright,
    // since there is no earlier stamp to compare with. Stamps of 10:05, 10:01 and 10:09 give a
    // count of 3, from 10:01 to 10:09.
    ClockDoubt &doubt = m_clockDoubts[{record.inTerminalID, why}];
    if (doubt.count++ == 0 || record.timeStamp < doubt.first)
        doubt.first = record.timeStamp;
    doubt.last = std::max(doubt.last, record.timeStamp);
    ++m_batchDoubted;
}

void TThreadedHistoryWriter::flushClockNotices()
{
    // Runs after the last record of the batch, so a terminal with a wrong clock gives one notice
    // for each reason instead of one for each record.
    for (const auto &[at, doubt] : m_clockDoubts)
        m_batchNotices << QString()
                       << QStringLiteral("Terminál %1: %2.\rZáznamů s takovým časem: %3 (%4 až %5). Jsou uloženy v "
                                         "docházce s časem, který dal terminál, a s poznámkou; opravte je ručně a "
                                         "nastavte terminálu datum a čas.")
                              .arg(at.first, at.second)
                              .arg(doubt.count)
                              .arg(visibleRecordStamp(doubt.first), visibleRecordStamp(doubt.last));
    m_clockDoubts.clear();
}

std::optional<TDateTime> TThreadedHistoryWriter::lastReadOf(const QString &terminal)
{
    // The entry is made before the query, so a terminal is asked about once and the answer is kept
    // across batches. A terminal with no row or a NULL time keeps an empty answer, which is not
    // asked for again.
    const auto [it, first] = m_lastReads.try_emplace(terminal);
    if (first) {
        set(m_statements->lastRead, u"term"_s, terminal);
        const QVariantList row = m_statements->lastRead.executeRow();
        if (!row.isEmpty() && !row.at(0).isNull())
            it->second = storedMoment(row.at(0));
    }
    return it->second;
}

// Answers true when the record is dealt with: inserted, kept aside, recognised from a mail, or
// skipped as an unknown card. False means that it failed alone and its message is in errors. An
// unavailable database is thrown on, which fails the whole batch.
bool TThreadedHistoryWriter::WriteRecord(TPendingRecord &record, QStringList &errors)
{
    try {
        m_verdict = judgeRecordStamp(record.keyID, record.operationID, record.timeStamp, m_batchNow,
                                     lastReadOf(record.inTerminalID));
    } catch (const TGException &e) {
        if (isDatabaseUnavailable(e.message()))
            throw;
        // The time of the last read only helps the verdict. When it cannot be read, the record is
        // judged without it rather than lost.
        m_verdict = judgeRecordStamp(record.keyID, record.operationID, record.timeStamp, m_batchNow, std::nullopt);
    }
    // Neither kind gets as far as the attendance tables. If both apply, the reason from the stamp
    // is the one recorded.
    if (m_verdict.fate == TStampVerdict::KeptAside || record.copyInDoubt) {
        try {
            if (m_verdict.fate == TStampVerdict::KeptAside)
                keepAside(record, m_verdict.why, kNoPunch);
            else
                keepAside(record, kCopyInDoubtWhy, kCopyInDoubt);
            return true;
        } catch (const EUpdateConflict &) {
            throw; // the batch runs again
        } catch (const TGException &e) {
            if (isDatabaseUnavailable(e.message()))
                throw;
            errors << QString() << e.message();
            return false;
        }
    }
    QString operation = m_operations.MapOperation(record.inTerminalID, record.operationID);
    setRecordStamp(record.timeStamp);
    m_recordSequence = record.sequence;
    // The day is converted again only when it differs from the previous record's.
    // IsPassOperationOfGroup binds m_recordDay, so it has to be set before the inserts below.
    const TDateTime day = CutTime(record.timeStamp);
    if (m_recordDay.isNull() || day != m_recordDayValue) {
        m_recordDayValue = day;
        m_recordDay = m_connection->toDbValue(wallClock(day));
    }
    bool noted = false; // the mail's line noted in the transaction
    try {
        // Records of the same terminal in a row need one search of the list. A search that found
        // nothing is not remembered and is made again for the next record.
        if (!m_lastTerminal || m_lastTerminal->ID != record.inTerminalID)
            m_lastTerminal = m_terminals.FindByCode(record.inTerminalID);
        if (!m_lastTerminal)
            throw TGException(
                QStringLiteral("Chyba při hledání odpovídajíciho záznamu terminálu pro záznam historie operací!\r"
                               "Terminál s kódem: \"%1\" v seznamu terminálů nenalezen!\r")
                    .arg(record.inTerminalID)
                + detailLine(record, operation));
        // A line another mail brought is that mail's punch, stored already.
        if (record.origin.any()) {
            // mailTakenBy prepares m_mailStatements if need be and runs before the verdict, so the
            // statement for a new line exists by then. Both other fates end the record as dealt
            // with, but only a repeat is counted.
            switch (judgeMailRecord(record.origin, mailTakenBy(record), record.mayBeStored)) {
            case TMailRecordFate::Repeat: ++m_batchRepeated; return true;
            case TMailRecordFate::StoredBefore: return true;
            case TMailRecordFate::New: mailLine(m_mailStatements->note, record); break;
            }
            // Set once the line is really in the transaction, so the handler below deletes nothing
            // that this record did not put there.
            noted = true;
        }
        switch (m_lastTerminal->Kind) {
        case kvorix::driver::TTerminalKind::AttendanceAndPassage:
            InsertAttendanceAndPass(*m_lastTerminal, record, operation);
            break;
        case kvorix::driver::TTerminalKind::Passage: InsertPass(*m_lastTerminal, record, operation); break;
        case kvorix::driver::TTerminalKind::Attendance: InsertAttendance(*m_lastTerminal, record, operation); break;
        }
        // Reached when the insert raised nothing; a record that failed is told of by its error and
        // not by a clock notice as well.
        if (m_verdict.fate == TStampVerdict::ClockDoubted)
            noteClockDoubt(record, m_verdict.why);
        return true;
    } catch (const TGException &e) {
        // The database refuses everything: the batch fails as a whole.
        if (isDatabaseUnavailable(e.message()))
            throw;
        // The line waits for the record's next delivery, which must not find it taken.
        if (noted)
            mailLine(m_mailStatements->forget, record);
        errors << QString() << e.message();
        return false;
    }
}

// The key of a mail's line: the terminal, card, operation and stamp as the
// line gave them (spaces after the card no part of it, as the verdict has it)
// and which such line of its mail it is.
void TThreadedHistoryWriter::bindMailLine(TCommand &command, const TPendingRecord &record)
{
    // An empty field is an empty text of the key, never a NULL.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    // Only trailing spaces go: a card '0012' followed by two blanks becomes '0012', while blanks
    // in front stay part of the key. The operation code is trimmed at both ends. The time is
    // record.received, because timeStamp may have been moved to a free second.
    QString card = text(record.keyID);
    while (card.endsWith(u' '))
        card.chop(1);
    set(command, u"term"_s, record.inTerminalID);
    set(command, u"karta"_s, card);
    set(command, u"op"_s, text(record.operationID.trimmed()));
    set(command, u"t"_s, m_connection->toDbValue(wallClock(record.received)));
    set(command, u"n"_s, record.origin.copy);
}

std::optional<QString> TThreadedHistoryWriter::mailTakenBy(const TPendingRecord &record)
{
    if (!m_mailStatements)
        m_mailStatements = std::make_unique<MailStatements>(*m_connection);
    bindMailLine(m_mailStatements->takenBy, record);
    const QVariantList row = m_mailStatements->takenBy.executeRow();
    // No value means that the line was not noted yet; otherwise the answer names the mail that
    // brought it.
    if (row.isEmpty())
        return std::nullopt;
    return stored(row.at(0));
}

void TThreadedHistoryWriter::mailLine(TCommand &command, const TPendingRecord &record)
{
    bindMailLine(command, record);
    // The command is told apart by its address. The note has parameters beyond the key and must
    // store exactly one row; the delete binds the key alone, and its row count is not checked.
    if (&command == &m_mailStatements->note) {
        set(command, u"mail"_s, record.origin.mail);
        set(command, u"at"_s, m_connection->toDbValue(wallClock(m_batchNow)));
        insertChecked(command);
    } else {
        command.executeUncounted();
    }
}

QString TThreadedHistoryWriter::completeOperation(const QString &terminal, const QString &operation) const
{
    // An operation that came with the record is kept. An empty one becomes the default, and
    // without a default the record fails.
    if (!operation.isEmpty())
        return operation;
    if (m_defaultOperation.isEmpty())
        throw TGException(
            QStringLiteral("Terminál: '%1' musí mít zadanou alespoň jednu povolenou operaci!").arg(terminal));
    return m_defaultOperation;
}

// The assignments of every code the punch's key may be (CardIdentity.h),
// among the codes ever assigned, read once for each batch; a code assigned
// since is found as it is received, in upper case or in lower case. Who held
// the card at the moment decides (HistoryRecordDecisions.h).
const TThreadedHistoryWriter::Person *TThreadedHistoryWriter::FindPersonByCard(const TTerminalSettings &terminal,
                                                                             TDateTime time, const QString &keyID)
{
    // Kept under the key as received, together with which of the two codes the terminal uses,
    // since the same text may belong to different persons in each. A second punch of the card in
    // this batch needs no query.
    auto [it, first] = m_assignments.try_emplace({terminal.UseKeyID2, keyID});
    if (first) {
        QStringList codes = cardCodesOf(terminal.UseKeyID2).candidatesOf(keyID);
        if (codes.isEmpty())
            codes = cardSpellings(keyID);
        it->second = (terminal.UseKeyID2 ? m_statements->personByCard2 : m_statements->personByCard)
                         .of(codes, [this](const QVariant &rc, const QVariant &oc, const QVariant &dn) {
                             return personOf(rc, oc, dn);
                         });
    }
    // The time chooses among the assignments, so two punches of one card in a batch can belong to
    // different persons.
    std::optional<int> holder = cardHolderAt(it->second, keyID, time);
    // A doubted stamp may lie outside every assignment. The card's holder at the database's
    // present time is then taken: a punch stamped years too early still goes to the person who has
    // the card now.
    if (!holder && m_verdict.fate == TStampVerdict::ClockDoubted)
        holder = cardHolderAt(it->second, keyID, m_batchNow);
    // Points into m_persons, which a later lookup may extend, so callers finish with it before
    // they look up another card.
    return holder ? &m_persons[size_t(*holder)] : nullptr;
}

const TCardCodes &TThreadedHistoryWriter::cardCodesOf(bool secondCode)
{
    // Read at the first need, so a batch whose terminals all use the same code reads one list. The
    // start of each attempt drops both.
    std::optional<TCardCodes> &codes = m_cardCodes[secondCode ? 1 : 0];
    if (!codes)
        codes = storedCardCodes(*m_connection, secondCode);
    return *codes;
}

int TThreadedHistoryWriter::personOf(const QVariant &rc, const QVariant &osobniCislo, const QVariant &datumNastupu)
{
    // The separator keeps neighbouring values from running together: without it '12' and '3' would
    // give the same key as '1' and '23'.
    const QString key = rc.toString() + u'\x1f' + osobniCislo.toString() + u'\x1f' + datumNastupu.toString();
    const auto [it, added] = m_personIndex.try_emplace(key, int(m_persons.size()));
    if (added) {
        m_persons.push_back({rc, osobniCislo, datumNastupu, it->second});
        // A person's index is valid in both lists, so they must grow together. Persons stay known
        // across batches, and their indexes do not change.
        m_monitorChanges.emplace_back();
    }
    return it->second;
}

// A stamp in whole milliseconds, as the database keeps it.
static qint64 millisecondsOf(TDateTime stamp) { return std::llround(double(stamp) * 86400000.0); }

// Inserts at the record's own stamp and, as long as holder finds the key occupied, moves the stamp
// on and tries again. insert and holder must both bind m_recordTime, which changes between
// attempts. holder sets its argument when the row found has the content of this record, and key
// names the owner of the seconds in m_takenSeconds.
template <class Insert, class Holder, class Key>
void TThreadedHistoryWriter::insertAtFreeStamp(TPendingRecord &record, Insert &&insert, Holder &&holder, Key &&key)
{
    // Counted in whole milliseconds so that repeated moves gather no rounding error: a stamp with
    // the day fraction 0.5 adds 43200000.
    qint64 at = millisecondsOf(record.timeStamp);
    bool moved = false;
    for (;;) {
        try {
            insert();
            break;
        } catch (const EUpdateConflict &) {
            throw;
        } catch (const TGException &) {
            bool same = false;
            // The exception does not say whether the key was a duplicate, so the table is asked. A
            // row under the key means the second is occupied; no row means another cause, and the
            // exception goes on.
            if (!holder(same))
                throw; // no row holds the key: the record's own failure
            // Stored by the host before at this very stamp: the row is this record.
            if (same && record.mayBeStored && !moved)
                return;
        }
        // The second is taken: on to the first one after the seconds known to be taken.
        at = m_takenSeconds.nextAfterTaken(key(), at);
        // From now on an equal row no longer counts as this record. A different punch of the same
        // key at 08:00:00 is thus tried at 08:00:01, or later if that second is known to be taken.
        moved = true;
        setRecordStamp(TDateTime(double(at) / 86400000.0));
    }
    if (moved) {
        // Noting the second spares the next punch with this key the attempts already made. The
        // record takes over the stamp it was stored with, which the presence change and the list
        // of stored records then use.
        m_takenSeconds.storedAt(key(), at);
        record.timeStamp = TDateTime(double(at) / 86400000.0);
    }
}

void TThreadedHistoryWriter::storeAttendance(const Person &person, TPendingRecord &record,
                                             const QString &terminal, const QString &operation)
{
    Statements &s = *m_statements;
    const Statements::InsertParams &p = *s.attendanceParams;
    // These values hold for all attempts; only the time is set again inside the loop.
    p.rc->setValue(person.rc);
    p.oc->setValue(person.osobniCislo);
    p.dn->setValue(person.datumNastupu);
    p.op.setValue(operation);
    p.term.setValue(terminal);
    p.karta.setValue(record.keyID);
    set(s.insertAttendance, u"note"_s,
        m_verdict.fate == TStampVerdict::ClockDoubted ? QVariant(m_verdict.note) : QVariant());
    insertAtFreeStamp(
        record,
        [&] {
            p.t.setValue(m_recordTime);
            insertChecked(s.insertAttendance);
        },
        [&](bool &same) {
            set(s.attendanceByKey, u"rc"_s, person.rc);
            set(s.attendanceByKey, u"oc"_s, person.osobniCislo);
            set(s.attendanceByKey, u"dn"_s, person.datumNastupu);
            set(s.attendanceByKey, u"t"_s, m_recordTime);
            const QVariantList row = s.attendanceByKey.executeRow();
            if (row.isEmpty())
                return false;
            // Both sides are compared without outer blanks, because stored() trims what a
            // fixed-width column may have padded. A difference in any of the three makes it
            // another punch of that second.
            same = stored(row.at(0)) == operation.trimmed() && stored(row.at(1)) == terminal.trimmed()
                && stored(row.at(2)) == record.keyID.trimmed();
            return true;
        },
        [&] {
            // An attendance row is keyed by person and time, not by card, so two cards of one
            // person compete for the same second. The leading letter keeps these keys apart from
            // those of passages in the shared m_takenSeconds.
            return u'A' + person.rc.toString() + u'\x1f' + person.osobniCislo.toString() + u'\x1f'
                + person.datumNastupu.toString();
        });
}

void TThreadedHistoryWriter::storePass(const Person *person, TPendingRecord &record, const QString &operation)
{
    Statements &s = *m_statements;
    // The command and its parameters must be chosen by the same condition, or the values would be
    // set on one insert and the other executed.
    TCommand &insert = person ? s.insertPass : s.insertUnknownPass;
    const Statements::InsertParams &p = person ? *s.passParams : *s.unknownPassParams;
    p.term.setValue(record.inTerminalID);
    p.karta.setValue(record.keyID);
    p.op.setValue(operation);
    if (person) {
        p.rc->setValue(person->rc);
        p.oc->setValue(person->osobniCislo);
        p.dn->setValue(person->datumNastupu);
    }
    // A passage is keyed by terminal, time and card, so the same person may have passages at two
    // terminals in one second.
    insertAtFreeStamp(
        record,
        [&] {
            p.t.setValue(m_recordTime);
            insertChecked(insert);
        },
        [&](bool &same) {
            set(s.passByKey, u"term"_s, record.inTerminalID);
            set(s.passByKey, u"t"_s, m_recordTime);
            set(s.passByKey, u"karta"_s, record.keyID);
            const QVariantList row = s.passByKey.executeRow();
            if (row.isEmpty())
                return false;
            // Terminal, time and card are equal already, being the key; the operation and the
            // success flag decide whether the row is this record.
            same = stored(row.at(0)) == operation.trimmed() && row.at(1).toInt() == (person ? 1 : 0);
            return true;
        },
        [&] { return u'P' + record.inTerminalID + u'\x1f' + record.keyID; });
}

void TThreadedHistoryWriter::keepUnknownCard(const TTerminalSettings &terminal, TPendingRecord &record,
                                             const QString &operation)
{
    // Stored first: if it raises, neither the count nor the notice is left behind for a record
    // that failed.
    storePass(nullptr, record, operation);
    ++m_batchUnknown;
    m_batchNotices << QString()
                   << unknownCard(record.keyID).message() + u'\r' + detailLine(record, operation) + u'\r'
            + QStringLiteral("Záznam je uložen v historii průchodů jako neúspěšný průchod s číslem karty (terminál "
                             "\"%1\"). Přiřaďte kartu osobě: její další záznamy se uloží do docházky, a patřila-li "
                             "jí karta už v čase tohoto průchodu (karta, kterou dosud nikdo neměl, patří osobě od "
                             "počátku její evidence), připíše se jí při uložení osoby do docházky i tento průchod. "
                             "Pokud se záznamy neznámých karet ukládat nemají, zapněte u terminálu volbu "
                             "\"Ignorovat neznámá id média\".")
                  .arg(terminal.ID);
}

// No person in the answer means that the record is finished, either ignored by the terminal's
// setting or kept as an unsuccessful passage. The callers then return without an error, and the
// record counts as dealt with.
const TThreadedHistoryWriter::Person *TThreadedHistoryWriter::cardOwner(const TTerminalSettings &terminal,
                                                                      TPendingRecord &record,
                                                                      const QString &operation)
{
    if (const Person *person = FindPersonByCard(terminal, record.timeStamp, record.keyID))
        return person;
    if (!terminal.IgUnIDMedium)
        keepUnknownCard(terminal, record, operation);
    return nullptr;
}

void TThreadedHistoryWriter::InsertAttendance(const TTerminalSettings &terminal, TPendingRecord &record,
                                              QString &operation)
{
    try {
        // The owner is sought before the operation is completed, so a card to be ignored does not
        // fail for want of a default operation. An unknown card is kept with the operation as it
        // stands, even an empty one.
        const Person *person = cardOwner(terminal, record, operation);
        if (!person)
            return;
        // operation is the caller's variable, so the error text below shows the completed code.
        operation = completeOperation(record.inTerminalID, operation);
        storeAttendance(*person, record, terminal.ID, operation);
        // Comes after the insert, because that may have moved record.timeStamp and m_recordTime to
        // a free second.
        if (!terminal.NoMonitoring)
            UpdateMonitoring(*person, operation, terminal.ID, record.timeStamp);
    } catch (const EUpdateConflict &) {
        throw; // the batch runs again
    } catch (const TGException &e) {
        // The cause's own text must stay in the new message: WriteRecord tests that message to see
        // whether the database is unavailable.
        throw TGException(QStringLiteral("Chyba při vkládání záznamu historie operací do původní docházky.!\r")
                          + detailLine(record, operation) + u'\r' + e.message());
    }
}

void TThreadedHistoryWriter::InsertPass(const TTerminalSettings &terminal, TPendingRecord &record,
                                        QString &operation)
{
    try {
        operation = completeOperation(record.inTerminalID, operation);
        // Does not go through cardOwner: at such a terminal a card without an owner is stored as
        // an unsuccessful passage whatever IgUnIDMedium says, and no notice is made.
        const Person *person = FindPersonByCard(terminal, record.timeStamp, record.keyID);
        storePass(person, record, operation);
        if (person && !terminal.NoMonitoring)
            UpdateMonitoring(*person, operation, record.inTerminalID, record.timeStamp);
    } catch (const EUpdateConflict &) {
        throw; // the batch runs again
    } catch (const TGException &e) {
        throw TGException(QStringLiteral("Chyba při vkládání záznamu historie operací do historie průchodů!\r")
                          + detailLine(record, operation) + u'\r' + e.message());
    }
}

void TThreadedHistoryWriter::InsertAttendanceAndPass(const TTerminalSettings &terminal, TPendingRecord &record,
                                                     QString &operation)
{
    try {
        const Person *person = cardOwner(terminal, record, operation);
        if (!person)
            return;
        operation = completeOperation(record.inTerminalID, operation);
        // Chooses one table for the record: an operation listed for the person's group at this
        // terminal is a passage, another one is attendance. The presence is updated in either
        // case.
        if (IsPassOperationOfGroup(*person, record.timeStamp, record.inTerminalID, operation))
            storePass(person, record, operation);
        else
            storeAttendance(*person, record, terminal.ID, operation);
        if (!terminal.NoMonitoring)
            UpdateMonitoring(*person, operation, terminal.ID, record.timeStamp);
    } catch (const EUpdateConflict &) {
        throw; // the batch runs again
    } catch (const TGException &e) {
        throw TGException(
            QStringLiteral("Chyba při vkládání záznamu historie operací do původní docházky/hitorie průchodů!\r")
            + detailLine(record, operation) + u'\r' + e.message());
    }
}

bool TThreadedHistoryWriter::IsPassOperationOfGroup(const Person &person, TDateTime time, const QString &terminal,
                                                    const QString &operation)
{
    // Both bounds are compared with the start of the record's day, so an assignment that ends on
    // that day still holds for a punch at 23:00. WriteRecord must have set m_recordDay for this
    // record.
    TCommand &query = m_statements->passOfGroup;
    set(query, u"rc"_s, person.rc);
    set(query, u"oc"_s, person.osobniCislo);
    set(query, u"dn"_s, person.datumNastupu);
    set(query, u"d1"_s, m_recordDay);
    set(query, u"d2"_s, m_recordDay);
    set(query, u"term"_s, terminal);
    set(query, u"op"_s, operation);
    return !query.executeRow().isEmpty();
}

void TThreadedHistoryWriter::UpdateMonitoring(const Person &person, const QString &operation, const QString &terminal,
                                              TDateTime time)
{
    // Read at the first record that needs it and kept for the later batches, until endWork lets it
    // go.
    if (!m_operationList)
        m_operationList = std::make_unique<TOperationList>(*m_connection);
    MonitorChange &change = m_monitorChanges[size_t(person.index)];
    // No sequences yet means the person's first record in this attempt, so an index enters
    // m_monitored once.
    if (change.sequences.empty())
        m_monitored.push_back(person.index);
    // Noted even if the record turns out older and changes nothing: when the person's row cannot
    // be changed, all of these records are reported as not stored.
    change.sequences.push_back(m_recordSequence);
    // Only a record newer than all before it changes the row.
    if (change.sequences.size() > 1 && time <= change.newest)
        return;
    // With stamps of 8:00, 9:00 and 8:30 in this order, the first two get here and the third has
    // returned above, leaving 9:00 as the newest.
    change.newest = time;
    change.newestTime = m_recordTime;
    change.operation = operation;
    change.terminal = terminal;
    // The presence of the last operation is remembered, as the same one often comes again. A null
    // QString equals an empty one, so the isNull test is what tells that nothing is remembered
    // yet.
    if (operation != m_presenceOperation || m_presenceOperation.isNull()) {
        m_presenceOperation = operation;
        m_presenceOfOperation = m_operationList->GetPresence(operation);
    }
    // Has a time of its own, because a newer operation may not set a presence. One that does at
    // 8:00 and one that does not at 9:00 leave presenceTime at 8:00 and newest at 9:00.
    if (setsPresence(m_presenceOfOperation)) {
        change.presenceSet = true;
        change.presenceTime = time;
        change.presenceDbTime = m_recordTime;
        change.presence = m_presenceOfOperation;
    }
}

// Writes the gathered changes with one or two updates for a person, however many records there
// were. Answers the sequences of the records whose person's row could not be changed; the records
// themselves stay in the transaction.
std::vector<int> TThreadedHistoryWriter::applyMonitoring(QStringList &errors)
{
    std::vector<int> failed;
    // Each change is spent here, applied or not: the next batch starts afresh.
    for (const int index : m_monitored) {
        MonitorChange change = std::exchange(m_monitorChanges[size_t(index)], MonitorChange());
        try {
            const Person &person = m_persons[size_t(index)];
            auto bindPerson = [&](TCommand &command) {
                set(command, u"rc"_s, person.rc);
                set(command, u"oc"_s, person.osobniCislo);
                set(command, u"dn"_s, person.datumNastupu);
            };
            // When the newest record also set the presence, one update carries both. Otherwise, as
            // with a presence from 8:00 and a newest record from 9:00, the presence goes first
            // with the condition on 8:00; after the row had moved to 9:00, that condition would no
            // longer let it through.
            const bool presenceWithNewest = change.presenceSet && change.presenceTime == change.newest;
            // A presence of an older record first: the newest moves the row's time past it.
            if (change.presenceSet && !presenceWithNewest) {
                TCommand &presence = m_statements->presenceOnly;
                bindPerson(presence);
                set(presence, u"presence"_s, change.presence);
                set(presence, u"t2"_s, change.presenceDbTime);
                // The number of rows is not checked: a row that already has a later time is left
                // as it is, which is no error.
                presence.executeUncounted();
            }
            TCommand &update = presenceWithNewest ? m_statements->monitorWithPresence : m_statements->monitor;
            bindPerson(update);
            set(update, u"t"_s, change.newestTime);
            set(update, u"t2"_s, change.newestTime);
            set(update, u"op"_s, change.operation);
            set(update, u"term"_s, change.terminal);
            // Only the statement chosen for this case has the parameter, so it is bound under the
            // same condition.
            if (presenceWithNewest)
                set(update, u"presence"_s, change.presence);
            update.executeUncounted();
        } catch (const TGException &e) {
            if (isDatabaseUnavailable(e.message()))
                throw;
            errors << QString()
                   << QStringLiteral("Chyba při změně záznamu do tabulky: 'PuvDochProMonitorovani'!\r") + e.message();
            // One person's failure does not stop the others. All of that person's records in the
            // batch are answered, not just the newest.
            failed.insert(failed.end(), change.sequences.begin(), change.sequences.end());
        }
    }
    // If an exception leaves the loop, this is not reached; the list then lets the next attempt in
    // writeBatchOn reset the changes that were not applied.
    m_monitored.clear();
    return failed;
}
