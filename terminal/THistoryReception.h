#pragma once
// The host's side of one read of a terminal's history, the same for the
// terminal task and for the persons loader: every record the driver delivers
// is written into the terminal's spool (THistorySpool) before the driver is
// asked for the next one, appended to the history text file when the terminal
// keeps one, and stored by the history writer, which runs beside the line
// (queued) or in the caller's thread.
//
// What the spool holds from earlier reads and is not yet stored goes into the
// database first, before the terminal is asked for anything. The read may be
// confirmed to the terminal only when every record of this read is committed.
//
// A terminal that has not been told of a read delivers records again, as its
// driver declares (THistoryRedelivery): which incoming record is one of them,
// and which of the spool's records a later read of another spool got again,
// is decided from the spool's and the database's knowledge by
// THistoryRedeliveryJudge (HistoryRedelivery.h); this class reads that
// knowledge and writes what follows. A record delivered again is neither
// stored nor written to the text file a second time; a copy in doubt (a
// repeat, or a double tap no count tells from one) is spooled marked so and
// kept aside by the writer, with no line in the text file. Every other
// record is a new punch, also when its data equal a stored one: the writer
// moves it past the stored stamps.
//
// A read begins in the spool (its rule, and the record it found first when
// that came again) and then in the database at its first record, before that
// record goes anywhere: its row, and what it found first, told to the reads
// of other spools whose records wait in their spool. Such a spool, stored
// later, leaves the records that the terminal delivered again to that next
// read (which stored them). Whatever stores a spool, or ends a read
// unconfirmed, writes what of the spool's reads stays in a terminal that
// lets records go (PosledniZustava, or what the terminal's count said when
// the driver was asked past the record taken last), for the readers of
// other accounts; a failure leaves it to be written when the spool is stored
// again.
//
// With a lease (TTerminalLease), every transaction that stores records and the
// read's beginning are fenced by it, and the read may be confirmed only while
// it holds.
// Equal stamps of one terminal and card within a read are moved apart before
// they are spooled, so the text file shows them apart too.

#include "OutsideAttendance.h"
#include "HistoryRedelivery.h"
#include "TDateTime.h"
#include "THistorySpool.h"
#include "TTerminalDriverInterface.h"
#include "TThreadedHistoryWriter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TConnection;
class TOperationIDMappingList;
class TTerminalSettings;
class TTerminalSettingsList;
class TTerminalLease;
class TThreadedFileHistoryWriter;
struct THistoryRecord;
struct TUnconfirmedRead;

// Equal time stamps of one terminal and card in a read are moved apart: a
// record whose stamp lies between the last received and the last stored stamp
// of its terminal and card is stored one second after that last stored stamp.
// A run T, T, T, T+1 s is stored as T, T+1 s, T+2 s, T+3 s, no two alike, and
// the same records delivered again are moved the same way.
// The terminal and card are given the spreader's copies of equal texts, so
// the records of a read share one copy of each rather than keep one apiece.
class THistoryStampSpreader {
public:
    THistoryStampSpreader() = default;
    THistoryStampSpreader(const THistoryStampSpreader &) = delete; // it points into its own lists
    THistoryStampSpreader &operator=(const THistoryStampSpreader &) = delete;
    TDateTime spread(QString &terminal, QString &card, TDateTime received);

private:
    struct Last {
        TDateTime received;
        TDateTime stored;
    };
    using Cards = QHash<QString, Last>;
    QHash<QString, Cards> m_last;
    // The terminal met last and its cards: a read is nearly always of one.
    QString m_terminal;
    Cards *m_cards = nullptr;
};

// The operation a record without one gets at the terminal: its first
// permitted operation, empty when it has none.
QString terminalDefaultOperation(TConnection &connection, const QString &terminalCode);

class THistoryReception {
public:
    // Locks the terminal's spool, reads what it holds, and opens the history
    // text file when the terminal writes one. Raises EHistorySpoolError, or
    // the text file's failure. The lease, when given, is the one the read
    // holds the terminal by.
    THistoryReception(TConnection &connection, const TTerminalSettings &terminal, const TTerminalSettingsList &terminals,
                      const TOperationIDMappingList &operations, const QString &defaultOperation,
                      const TTerminalLease *lease = nullptr);
    ~THistoryReception();
    THistoryReception(const THistoryReception &) = delete;
    THistoryReception &operator=(const THistoryReception &) = delete;

    // Who keeps a record no terminal can mean aside in the event log (the
    // program and the user logged in to it, when not set).
    void setEventLog(const TEventLogIdentity &identity) { m_eventLog = identity; }
    // What the terminal delivers again of a read never confirmed to it, as its
    // driver declares; a reception that reads none (a spool stored without its
    // terminal) goes by what its spool says of each read.
    void setRedelivery(THistoryRedelivery rule) { m_rule = rule; }

    // Records that earlier reads left in the spool and that are not yet stored.
    int leftOverCount() const;
    // Stores them in the caller's thread, but those the terminal delivered
    // again to a read of another spool since, and writes what of the spool's
    // reads stays in the terminal. A database that refuses all work raises
    // (the spool keeps them and the terminal must not be read); records that
    // fail one by one stay in the spool and in errors().
    void replayLeftOver();
    // What of the spool's reads stays in the terminal is not yet in the
    // database (its writing failed): the spool is to be stored again soon.
    bool staysUntold() const { return m_staysUntold; }

    // Starts the writer for the records of this read: queued beside the line
    // when threaded, else in the caller's thread. expected: the records the
    // driver announced, for the list's room. Reads what the database lists.
    void start(bool threaded, TThreadedHistoryWriter::TBatchHook hook = {}, int expected = 0);
    // The driver announced no record: the terminal holds none.
    void noneDelivered();
    // Whether the lease the read holds the terminal by can no longer be
    // trusted, and what the user is told then.
    bool leaseLost() const;
    QString leaseLostText() const;
    // Raises ETerminalLeaseLost unless the lease still holds in the database.
    void checkLease();
    // One record from the driver: a new one, with its stamp moved apart, is
    // in the spool when this returns; one delivered again is answered as the
    // spool lists it and goes nowhere. Raises EHistorySpoolError when the
    // spool cannot take it: the driver must then not be asked for another
    // record.
    TPendingRecord take(const THistoryRecord &record);
    // The same, with the new record handed to store in place of the writer:
    // taken in the thread that talks to the terminal, the record is stored
    // (store()) by the thread that owns the writer. Nothing else of the
    // reception may be used from another thread meanwhile.
    TPendingRecord take(const THistoryRecord &record, const std::function<void(const TPendingRecord &)> &handOver);
    // A record that take() handed over, to the writer. A writer that commits
    // in this thread has the count of waiting records written here too, so
    // that no other connection of the read changes that row while its batch
    // is open (the batch would be refused and written again).
    void store(const TPendingRecord &record);
    // The writer of this read, none before start().
    TThreadedHistoryWriter *writer() { return m_writer.get(); }

    struct TOutcome {
        // Every record of this read is committed (or was stored before).
        bool allCommitted = true;
        // Records the spool keeps for the next read, not yet stored.
        int kept = 0;
    };
    // No more records: the writer finishes (drain shows a queued writer's
    // backlog until it is written), and the spool keeps the records still not
    // committed, on the disk. Failures go to errors().
    TOutcome finish(const std::function<void(TThreadedHistoryWriter &)> &drain = {});

    // The driver is about to be asked for another record, or to end the read:
    // the record taken last may leave a terminal that lets records go so (in
    // the spool before the driver is asked, with how many records the
    // terminal then holds if it keeps it: answered, the requests of this
    // read the driver answered, tell it by the count announced). From the
    // thread that takes the records. Raises EHistorySpoolError.
    void askingPast(int answered);
    // The driver, asked past the record taken last, says the terminal refused
    // to take it: it still held it then, and only a read that found it first
    // since can have taken it. From the thread that takes the records.
    // Raises EHistorySpoolError.
    void keptWhenAskedPast();
    // The read ends unconfirmed: where every reader sees it, what of it
    // stays in a terminal that lets records go (the record taken last, when
    // the driver was not asked past it, or what the count said when it was);
    // a failure leaves it to the spool's next storing.
    void endsKeepingTheLast();

    // The read was confirmed to the terminal: it delivers none of the records
    // taken so far again; the database lists none of its records any more,
    // and the spool lets go of those that are stored. Raises EHistorySpoolError
    // and the database's failures.
    void confirmed();

    // What could not be stored, with the writer's messages; the punches of
    // unknown cards kept as unsuccessful passages.
    // The records this reception committed: those left over and this read's.
    int storedCount() const { return m_storedCount; }
    // Of them, what is not in the attendance as a punch of its card's holder
    // (OutsideAttendance.h).
    using TOutsideAttendance = ::TOutsideAttendance;
    const TOutsideAttendance &outsideAttendance() const { return m_outside; }
    // The newest stamp the terminal gave in this read, as it gave it: what
    // its clock said (none when it gave nothing).
    std::optional<TDateTime> newestStamp() const { return m_newestStamp; }
    const QStringList &errors() const { return m_errors; }
    const QStringList &notices() const { return m_notices; }
    // Records stored although the terminal may have delivered them again,
    // as log messages for the event log ("Možné opakování záznamu").
    const std::vector<TLogMessage> &possibleRepeats() const { return m_possibleRepeats; }
    // Records of this spool not yet stored, on this computer and account.
    int waitingCount() const;

    // Whether the spool of this computer and account for the terminal has
    // work without its terminal: records to store, or what stays of a read
    // to tell. Reads the spool without disturbing a read that has it open;
    // raises nothing.
    static bool spoolHasWork(const QString &terminalCode, const QString &connectionString);

private:
    // A record stored although it may be a repeat, for the event log.
    void notePossibleRepeat(const TPendingRecord &record);
    // The read begins in the spool and then in the database with the record
    // it found first.
    void begin(const THistoryRecord &first, const TRedeliveryVerdict &verdict);
    // The writer notes each transaction's records in the spool and in the
    // transaction before it commits, with the count of records still waiting.
    void watchCommits(TThreadedHistoryWriter &writer);
    // What a finished writer tried and committed, into the list and the spool.
    void noteWriter(const TThreadedHistoryWriter &writer);
    // The left-over not yet stored, in the caller's thread.
    void storeLeftOver();
    // The reads the database knows, and of them those whose records it lists.
    void loadReads();
    const TUnconfirmedRead *readOf(const QString &id) const;
    // The records a transaction held that may have committed: the database
    // lists those its read's transactions committed, while the terminal was
    // not confirmed since. A row with the same data at the same stamp may be
    // another read's (a second punch just like it): not proof.
    void resolveTried();
    // The records the terminal delivered again to a read of another spool
    // since their own read are that read's; the reads that no longer matter
    // leave the spool.
    void leaveToLaterReads();
    // What of the earlier reads stays in the terminal, into the database.
    void tellStays();
    // One read's (written when needed), noted in the spool: answers whether
    // the database has it.
    bool tellStay(const QString &read, const TReadStay &stay, bool needed);
    // How many records wait in the spool, into the database for the main
    // window, when it changed; a failure waits for the next change.
    void publishWaiting();
    // While a writer that commits in the storing thread gathers its batch:
    // the count follows the spool within kFollowRecords records and
    // kFollowMs milliseconds (a queued writer writes it as it gathers).
    void followWhileStoring();
    // The count of waiting records, into the database on the writer's
    // connection when it changed.
    void noteWaitingOn(TConnection &connection, const TThreadedHistoryWriter &writer);
    static constexpr int kFollowRecords = 100;
    static constexpr qint64 kFollowMs = 2000;
    // The reads of the spool whose every record is stored: settled.
    void settleOwnReads();
    // The left-over records, the part of m_held before this read's.
    std::vector<THeldRecord> leftOverRecords() const;
    // Work on the calling thread's connection in a transaction fenced by the lease.
    void fenced(const std::function<void(TConnection &)> &work);

    TConnection &m_connection;
    const TTerminalLease *const m_lease;
    std::optional<THistoryRedelivery> m_rule;
    const TTerminalSettings &m_terminal;
    const TTerminalSettingsList &m_terminals;
    const TOperationIDMappingList &m_operations;
    const QString m_defaultOperation;
    THistorySpool m_spool;
    std::unique_ptr<TThreadedFileHistoryWriter> m_file;
    std::unique_ptr<TThreadedHistoryWriter> m_writer;
    THistoryStampSpreader m_spreader;
    QString m_lastOperation; // the operation of the record taken last
    // What the spool lists, each record's place here being its place there
    // and its sequence number for the writer: the records earlier reads left,
    // then the new records of this read (from m_firstOwn).
    std::vector<THeldRecord> m_held;
    size_t m_firstOwn = 0;
    bool m_spoolBroken = false;
    // The spool's earlier reads, and their ids.
    std::vector<TSpoolRead> m_spoolReads;
    QStringList m_ownReads;
    // This read as the spool knows it, and its id once it has begun in the
    // database (from the record loop's thread, before the writer gets its
    // first record).
    TSpoolRead m_read;
    QString m_readId;
    // The reads the database knows (the caller's thread only), and those whose
    // records are noted in the database as they are committed (read by the
    // writer's thread, not changed meanwhile).
    std::vector<TUnconfirmedRead> m_reads;
    // The read and place of each record earlier reads left, by its place.
    std::vector<std::pair<QString, int>> m_leftOverReads;
    QSet<QString> m_notedReads;
    // What the incoming records are, from start().
    std::unique_ptr<THistoryRedeliveryJudge> m_judge;
    // The place in m_held of this read's record taken last.
    std::optional<size_t> m_takenLast;
    // The records the terminal announced as this read began.
    int m_announced = 0;
    // The first record of the read may repeat the last one taken before: it
    // is stored and told.
    bool m_possibleRepeatFirst = false;
    // Records delivered again whose first delivery is not yet stored.
    int m_repeatedUnstored = 0;
    // Records that the writer's transactions held (filled in its thread).
    std::mutex m_triedLock;
    std::vector<TStoredRecord> m_tried;
    QStringList m_errors;
    QStringList m_notices;
    std::vector<TLogMessage> m_possibleRepeats;
    int m_storedCount = 0;
    TOutsideAttendance m_outside;
    std::optional<TDateTime> m_newestStamp;
    bool m_staysUntold = false;
    // The count of waiting records the database has (-1: not known); the
    // records waiting as the writer began, and those spooled since (counted
    // by the thread that takes them, read by the writer's).
    int m_publishedWaiting = -1;
    int m_waitingAtStart = 0;
    std::atomic<int> m_spooledSince{0};
    // The count the writer's thread wrote last.
    int m_countWritten = 0;
    // What the storing thread's count followed last: records spooled then, and when.
    int m_followedSpooled = 0;
    QElapsedTimer m_followedAt;
    TEventLogIdentity m_eventLog;
};
