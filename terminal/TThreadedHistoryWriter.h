#pragma once
// Stores history records from a terminal into the database: each record's
// card is mapped to the person who held it at that moment and its operation
// code to an attendance operation, and by the terminal's kind the record goes
// into PuvodniDochazka, HistoriePruchodu or, for a terminal of both kinds, into
// one of them by its operation; the person's presence row is then updated.
//
// Records are written in transactions of many records: queued, by a thread of
// its own on a connection of its own (opened from the main connection's
// string); direct, by the caller's thread on the main connection.
//
// A record that came in a mail is a repeat, not stored again, when another
// mail brought the same line (MailRepeats.h); counted (repeatedCount).
// A record whose key another row holds is a punch of its own: it is stored at
// the first second after that row that no row of the same person (for a
// passage, of the same terminal and card) holds, since a card shown twice
// within the stamp's resolution is two punches, whichever reads brought them.
// Only a record the host itself may have stored before (mayBeStored: a
// transaction that held it at this stamp was about to commit) counts as
// stored when a row with its key has its terminal, card and operation; records
// a terminal delivers again are recognised by the caller and never come here.
// On Firebird a batch refused for a row another transaction changed and
// committed since the batch's began (a person's presence row another
// terminal's batch changed) is written again in a new transaction, as it was
// received, for as long as the connection's lock time-out (UpdateConflicts.h).
// A record that cannot be stored costs that record only: its message goes to the error lines. A database that refuses work of
// every kind (locked by another connection past the busy time-out, the
// connection lost, the disk full) ends the writing: the batch in work is rolled
// back and no further batch is tried. The caller confirms the read to the
// terminal only when AllStored() says that every record it added is committed,
// and learns from committedRecords() which ones are, at which stamps.
//
// The punch of a card that belonged to nobody at its moment is kept, also at
// an attendance terminal: as an unsuccessful passage with its card in
// HistoriePruchodu (unless the terminal ignores unknown cards), with a notice
// that says what to do.
//
// What becomes of each record is decided by HistoryRecordDecisions.h: a
// record whose stamp a wrong clock can explain is stored as the terminal gave
// it, with a notice naming the clock (an attendance row says so in its note);
// a record no terminal can mean is no punch of anybody: it is kept aside whole
// in OdlozeneZaznamy, which nothing purges, in the batch's own transaction,
// with a notice, counts as stored and is counted (keptAsideCount). So is a
// copy in doubt (TPendingRecord::copyInDoubt): the record it is just like is
// in the attendance once, and the copy waits aside for a clerk to see. Every
// insert is checked: a row the database did not store (a trigger of another
// program that ignores it) fails the record, and the read is not confirmed.

#include "CardIdentity.h"
#include "HistoryRecordDecisions.h"
#include "MailRepeats.h"
#include "TDateTime.h"
#include "TThreadObjectList.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>

class TCommand;
class TConnection;
class TOperationIDMappingList;
class TOperationList;
class TTerminalSettings;
class TTerminalSettingsList;
class TTerminalLease;

// The program and user a writer names in the event log.
struct TEventLogIdentity {
    QString applicationID;
    QString userName;
    // The program's identifier and the user logged in to it.
    static TEventLogIdentity ofProgram();
};

struct TPendingRecord {
    QString inTerminalID; // the terminal or sub-terminal that took the record
    QString keyID;        // the card or chip
    QString operationID;  // the operation code as the terminal knows it
    TDateTime timeStamp = 0;
    // The stamp as the terminal delivered it (timeStamp may be moved apart
    // from an equal one); the writer does not look at it.
    TDateTime received = 0;
    int sequence = 0;     // the record's place in its read, for telling which were committed
    // The host may have stored it at timeStamp already (a transaction holding
    // it was about to commit): a row with its key, terminal, card and
    // operation is then this record, not another punch.
    bool mayBeStored = false;
    // The mail it came in and which of the mail's identical lines it is.
    TMailOrigin origin;
    // Just like the record a read that was never confirmed took last, which
    // the terminal may have kept and delivered again or let go before a
    // second passage just like it (HistoryRedelivery.h): that one is stored,
    // this copy is kept aside.
    bool copyInDoubt = false;
};

// A record of a batch as its transaction stores it: its place and the stamp it
// is stored at (later than its own when another row held that).
struct TStoredRecord {
    int sequence = 0;
    TDateTime timeStamp = 0;
    bool moved = false; // stored at another stamp than its own
};

class TThreadedHistoryWriter final : public TThreadObjectList<TPendingRecord> {
public:
    // Queued when threaded (the thread starts at once), else direct on the
    // main connection. The map and the list are read, never changed, from the
    // writer's thread; they must outlive the writer.
    TThreadedHistoryWriter(bool threaded, TConnection &mainConnection, const TOperationIDMappingList &operations,
                           const TTerminalSettingsList &terminals, const QString &defaultOperation);
    ~TThreadedHistoryWriter() override;

    bool threaded() const { return m_threaded; }
    // Queued: to the queue. Direct: into the current batch, which is written
    // when it is full.
    void AddRecord(const TPendingRecord &record);
    // No more records come: queued, the thread ends once its queue is empty;
    // direct, the last batch is written now.
    void Finish();

    // Read after the writer has finished.
    QStringList errorLines() const;
    int addedCount() const { return m_added; }
    int storedCount() const;
    // Every record added is committed (or was stored before).
    bool AllStored() const;
    // The records committed (or stored before), with the stamps they are
    // stored at, in no particular order.
    std::vector<TStoredRecord> committedRecords() const;
    // What the user should know of records that were stored: the punches of
    // unknown cards kept as unsuccessful passages.
    QStringList noticeLines() const;
    // Of the records stored, how many were kept aside (no terminal can mean
    // them), kept as an unknown card's passages, and carry a stamp of a clock
    // in doubt.
    int keptAsideCount() const;
    int unknownCardCount() const;
    int clockDoubtedCount() const;
    // Of the records stored, how many came again in another mail (MailRepeats.h): not stored a second time.
    int repeatedCount() const;
    // The database refused work of every kind; nothing more was written.
    bool databaseUnavailable() const;

    // Records per transaction written directly; a queued writer gathers up
    // to queuedBatchSize while the reader keeps delivering (TThreadObjectList),
    // so that a fast read commits a few large transactions, and one that has
    // fallen behind the reader takes up to queuedCatchUpSize waiting records
    // into one (each commit writes again the index pages the transaction
    // touched, the more of them the more persons punched).
    static constexpr int batchSize = 2000;
    static constexpr int queuedBatchSize = 5000;
    static constexpr int queuedCatchUpSize = 25000;

    // For tests: runs before each batch is committed, on the connection that
    // writes it; what it throws fails the batch.
    using TBatchHook = std::function<void(TConnection &connection, int batchNumber)>;
    void setBatchHook(TBatchHook hook) { m_batchHook = std::move(hook); }
    // Runs right before each commit, in the thread that writes, on the
    // connection that writes, with the batch (each record at the stamp it is
    // stored at) and every record of it the transaction holds; what it throws
    // fails the batch. The host notes there that these records may be stored,
    // in its spool and in the transaction itself.
    using TBeforeCommit = std::function<void(TConnection &connection, const std::vector<TPendingRecord> &batch,
                                             const std::vector<TStoredRecord> &records)>;
    void setBeforeCommit(TBeforeCommit hook) { m_beforeCommit = std::move(hook); }
    // Runs in a queued writer's thread while it gathers records for a batch
    // (TThreadObjectList::whileGathering), on its connection, outside a
    // transaction; what it throws is ignored.
    using TGatheringHook = std::function<void(TConnection &connection)>;
    void setWhileGathering(TGatheringHook hook) { m_whileGathering = std::move(hook); }
    // Every batch's transaction is fenced by the lease
    // (TTerminalLease::inFencedTransaction): its row is moved on as the
    // transaction begins and again before the commit, and the lease's
    // renewer leaves the row alone meanwhile.
    void setLease(const TTerminalLease *lease) { m_lease = lease; }
    // Who keeps records no terminal can mean aside in the event log; the
    // program and its user unless set.
    void setEventLog(const TEventLogIdentity &identity)
    {
        if (!identity.applicationID.isEmpty())
            m_eventLog = identity;
    }

protected:
    void beginWork() override;
    void whileGathering() override;
    void writeBatch(std::vector<TPendingRecord> &batch) override;
    void endWork() override;
    void threadFailed(const QString &message) override;

private:
    struct Person {
        QVariant rc, osobniCislo, datumNastupu;
        int index = -1; // its place in m_persons, which the batch's presence changes use
    };
    struct Statements;
    struct MailStatements;

    // One batch in one transaction on the connection (fenced by the lease
    // when there is one), again in a new one after an update conflict.
    void writeBatchOn(TConnection &connection, std::vector<TPendingRecord> &batch);
    // One record; false (and an error line) when it was not stored. The
    // record's stamp becomes the one it is stored at.
    bool WriteRecord(TPendingRecord &record, QStringList &errors);
    // A record no terminal can mean, or a copy in doubt, into OdlozeneZaznamy;
    // the event log's comment says what became of it and what to do.
    void keepAside(const TPendingRecord &record, const QString &why, const QString &whatBecameOfIt);
    // The notices of the batch's records whose clock is in doubt, one for each
    // terminal and clock.
    void noteClockDoubt(const TPendingRecord &record, const QString &why);
    void flushClockNotices();
    // The terminal's last whole read, read once for the writer.
    std::optional<TDateTime> lastReadOf(const QString &terminal);
    // Runs an insert and fails when the database stored no row.
    static void insertChecked(TCommand &insert);
    // The punch of an unknown card at a terminal of kind 0 or 2.
    void keepUnknownCard(const TTerminalSettings &terminal, TPendingRecord &record, const QString &operation);
    QString detailLine(const TPendingRecord &record, const QString &operation) const;
    static QString unwrittenLine(int count);
    // The person to whom the card was assigned at the moment (for a clock in
    // doubt, else at the read), or none.
    const Person *FindPersonByCard(const TTerminalSettings &terminal, TDateTime time, const QString &keyID);
    // The codes ever assigned (by their first or second code), read at the first punch.
    const TCardCodes &cardCodesOf(bool secondCode);
    // The index of the employment a look-up gave, the same for each of its cards.
    int personOf(const QVariant &rc, const QVariant &osobniCislo, const QVariant &datumNastupu);
    // The person of the record's card; without one the record is kept as an
    // unknown card's (unless the terminal ignores unknown cards) and none
    // answered.
    const Person *cardOwner(const TTerminalSettings &terminal, TPendingRecord &record, const QString &operation);
    void InsertAttendance(const TTerminalSettings &terminal, TPendingRecord &record, QString &operation);
    void InsertPass(const TTerminalSettings &terminal, TPendingRecord &record, QString &operation);
    void InsertAttendanceAndPass(const TTerminalSettings &terminal, TPendingRecord &record, QString &operation);
    bool IsPassOperationOfGroup(const Person &person, TDateTime time, const QString &terminal,
                                const QString &operation);
    // Notes the record's change of the person's presence row; the batch
    // applies the changes of each person once (applyMonitoring).
    void UpdateMonitoring(const Person &person, const QString &operation, const QString &terminal, TDateTime time);
    // The presence rows as the batch's records in their order leave them;
    // answers the sequence numbers of the records whose row could not be changed.
    std::vector<int> applyMonitoring(QStringList &errors);
    void storeAttendance(const Person &person, TPendingRecord &record, const QString &terminal,
                         const QString &operation);
    void storePass(const Person *person, TPendingRecord &record, const QString &operation);
    // Inserts the record at its stamp, or at the first second after it that no
    // row of its key holds. insert() runs the statement at the bound stamp;
    // holder(same) reads the row at the bound stamp (false when there is
    // none) and tells whether it is this very record; key() names the key
    // (the person, or the terminal and card). Moves the record's stamp.
    template <class Insert, class Holder, class Key>
    void insertAtFreeStamp(TPendingRecord &record, Insert &&insert, Holder &&holder, Key &&key);
    void setRecordStamp(TDateTime stamp);
    // The mail the database notes as having brought the record's line, none
    // when no mail did; note (insert) or forget (delete) the record's line.
    std::optional<QString> mailTakenBy(const TPendingRecord &record);
    void mailLine(TCommand &command, const TPendingRecord &record);
    void bindMailLine(TCommand &command, const TPendingRecord &record);
    QString completeOperation(const QString &terminal, const QString &operation) const;

    const bool m_threaded;
    TConnection &m_mainConnection;
    const QString m_connectionString;
    const TOperationIDMappingList &m_operations;
    const TTerminalSettingsList &m_terminals;
    const QString m_defaultOperation;

    // Touched only by the thread that writes (the writer's, or the caller's
    // when direct).
    std::unique_ptr<TConnection> m_ownConnection;
    TConnection *m_connection = nullptr;
    std::unique_ptr<Statements> m_statements;
    std::unique_ptr<MailStatements> m_mailStatements;
    std::unique_ptr<TOperationList> m_operationList;
    const TTerminalSettings *m_lastTerminal = nullptr;
    // The stamp of the record in work and its day, as bound to the statements
    // (converted once for all of them).
    QVariant m_recordTime;
    int m_recordSequence = 0;
    // A person's presence row as the records of the batch change it: each
    // record changes it only when it is newer than what the row holds, so the
    // row ends with the newest record, and with the presence of the last
    // record that sets one (when that is newer than the row, too).
    struct MonitorChange {
        TDateTime newest = 0;
        QVariant newestTime;
        QString operation, terminal;
        bool presenceSet = false;
        TDateTime presenceTime = 0;
        QVariant presenceDbTime;
        int presence = 0;
        std::vector<int> sequences;
    };
    // By the person's index; m_monitored lists those the batch changed, in
    // the order first met.
    std::vector<MonitorChange> m_monitorChanges;
    std::vector<int> m_monitored;
    // The presence of the operation met last (records of a read mostly share one).
    QString m_presenceOperation;
    int m_presenceOfOperation = 2;
    QVariant m_recordDay;
    TDateTime m_recordDayValue = 0;
    std::vector<TPendingRecord> m_directBatch;
    // The persons who held the cards met, and the assignments of each card
    // (by its first or second code) in the order they were made: the
    // assignments read again in each batch's transaction, since a card may be
    // given while a read runs.
    std::deque<Person> m_persons;
    std::map<QString, int> m_personIndex; // by the employment's key as text
    std::map<std::pair<bool, QString>, std::vector<TCardAssignment>> m_assignments;
    std::optional<TCardCodes> m_cardCodes[2];
    // For each key met with taken stamps in the batch in work: a run of
    // seconds known to be taken, so that the next equal stamp starts after it.
    TTakenSeconds m_takenSeconds;
    // The verdict on the record in work, and the batch's records of clocks in
    // doubt by terminal and clock: how many, the first and the last stamp.
    TStampVerdict m_verdict;
    struct ClockDoubt {
        int count = 0;
        TDateTime first = 0, last = 0;
    };
    std::map<std::pair<QString, QString>, ClockDoubt> m_clockDoubts;
    int m_batchAside = 0, m_batchUnknown = 0, m_batchDoubted = 0, m_batchRepeated = 0;
    std::map<QString, std::optional<TDateTime>> m_lastReads;
    int m_batchNumber = 0;
    // The moment of the batch in work on the database's clock, which the
    // records' stamps are judged by; and who keeps records aside in the event log.
    TDateTime m_batchNow = 0;
    TEventLogIdentity m_eventLog = TEventLogIdentity::ofProgram();
    TBatchHook m_batchHook;
    TBeforeCommit m_beforeCommit;
    TGatheringHook m_whileGathering;
    const TTerminalLease *m_lease = nullptr;

    int m_added = 0;
    mutable std::mutex m_resultLock;
    int m_stored = 0;
    int m_failed = 0;
    bool m_threadFailed = false;
    bool m_unavailable = false;
    int m_unwritten = 0; // records not tried once the database was unavailable
    int m_keptAside = 0;
    int m_unknownCards = 0;
    int m_clockDoubted = 0;
    int m_repeated = 0;
    QStringList m_errorLines;
    QStringList m_noticeLines;
    std::vector<TStoredRecord> m_committed;
    // The notices of the batch in work, kept once it is committed.
    QStringList m_batchNotices;
};
