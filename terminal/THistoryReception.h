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
// A terminal that has not been told of a read delivers its records again, in
// the order it gave them, from the first it still holds: all of them, or (a
// terminal that lets each record go as the next is asked for) the last
// (THistoryRedelivery). The
// records that may come again are listed where every reader sees them, in the
// database (UnconfirmedReads.h): those committed from reads the terminal has
// not confirmed, by whichever program, account or computer, each noted in the
// transaction that commits it. Beside them, the spool's own records that the
// database does not list (not yet committed; or of a read of this spool the
// terminal was told of by another reader, which a terminal of this user
// alone, as an import file, may still deliver). What is delivered again is
// told by its place, not by its data alone (a card shown twice within the
// stamp's resolution gives two records with equal data):
//  - a terminal that delivers the whole transfer again: the first record of
//    a read decides; when it repeats a listed one (terminal, card, operation
//    and stamp as delivered), the terminal delivers again from there, and
//    each later record that repeats a listed one after the one it repeated
//    last is delivered again, once for each listing, wherever records the
//    driver failed or new ones fall between;
//  - a terminal that lets each record go as the next is asked for: only the
//    first record of a read can come again, and only as the last record taken
//    by the newest read. It is taken for delivered again when that read is
//    this spool's and the driver was not asked past the record; when the
//    driver may have been (or the read is another spool's, which this one
//    cannot see), it is stored and told as a possible repeat
//    (possibleRepeats()), since a repeat costs less than a lost punch.
// A record delivered again is neither stored nor written to the text file a
// second time. Every other record is a new punch, also when its data equal a
// stored one: the writer moves it past the stored stamps.
//
// A read begins in the database at its first record, before that record is
// spooled: its row, and what it found first, told to the reads of other
// spools whose records wait in their spool. Such a spool, stored later, leaves
// the records that the terminal delivered again to that next read (which
// stored them), by the same places: the whole read when the next read found
// its first record first; or only its last record, found first, when the
// driver was not asked past it (asked past it, the record is stored and told
// as a possible repeat).
//
// With a lease (TTerminalLease), every transaction that stores records and the
// read's beginning are fenced by it, and the read may be confirmed only while
// it holds.
// Equal stamps of one terminal and card within a read are moved apart before
// they are spooled, so the text file shows them apart too.

#include "TDateTime.h"
#include "THistorySpool.h"
#include "TTerminalDriverInterface.h"
#include "TThreadedHistoryWriter.h"

#include <QHash>
#include <QSet>
#include <QStringList>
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

// What a terminal delivers again after a read it was not told of: the whole
// transfer from the first record it still holds, in the same order (Tarnik
// terminals, with a ring or a counter; the import file of an Ombrel terminal,
// to the account that keeps it), or only the last record taken, which it
// lets go once the next one is asked for or the read ends (Orvel). The
// scripted terminal of the tests imitates the latter with ForgetOnNext=1.
enum class THistoryRedelivery { WholeTransfer, LastTaken };
THistoryRedelivery historyRedeliveryOf(const TTerminalSettings &terminal);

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

    // Records that earlier reads left in the spool and that are not yet stored.
    int leftOverCount() const;
    // Stores them in the caller's thread, but those the terminal delivered
    // again to a read of another spool since. A database that refuses all
    // work raises (the spool keeps them and the terminal must not be read);
    // records that fail one by one stay in the spool and in errors().
    void replayLeftOver();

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
    // A record that take() handed over, to the writer.
    void store(const TPendingRecord &record) { m_writer->AddRecord(record); }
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
    // the spool before the driver is asked). From the thread that takes the
    // records. Raises EHistorySpoolError.
    void askingPast();
    // The read ends unconfirmed without the driver asked past the record
    // taken last: where every reader sees it, that the terminal still holds
    // it (a failure only leaves it unknown).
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
    const QStringList &errors() const { return m_errors; }
    const QStringList &notices() const { return m_notices; }
    // Records stored although the terminal may have delivered them again,
    // as log messages for the event log ("Možné opakování záznamu").
    const std::vector<TLogMessage> &possibleRepeats() const { return m_possibleRepeats; }
    // Records of this spool not yet stored, on this computer and account.
    int waitingCount() const;

private:
    // A record that may come again: of the spool (its place) or of the
    // database (its place in m_listedInDatabase), with its read's order and
    // its place in that read, for the read that finds it first.
    struct TListed {
        bool own = true;
        size_t index = 0;
        std::optional<int> order;
        int position = -1;
    };
    const THeldRecord &listedRecord(const TListed &listed) const;
    // Whether a delivered record repeats one that is listed (and which).
    bool deliveredAgain(const THistoryRecord &record, const THeldRecord *&listed);
    bool deliveredAgainWhole(const QString &key, const THeldRecord *&listed);
    bool deliveredAgainLast(const QString &key, const THeldRecord *&listed);
    // The listed record that the newest read took last, for a terminal that
    // lets records go as the next is asked for; none when no read lists one.
    // certain: nothing may have let it go.
    // ownPlace: its place in m_held when it is certain.
    std::optional<size_t> lastTakenListed(bool &certain, std::optional<size_t> &ownPlace) const;
    // A record stored although it may be a repeat, for the event log.
    void notePossibleRepeat(const TPendingRecord &record);
    // The read begins in the database with the record it found first.
    void begin(const THistoryRecord &first);
    // The writer notes each transaction's records in the spool and in the
    // transaction before it commits.
    void watchCommits(TThreadedHistoryWriter &writer);
    // What a finished writer tried and committed, into the list and the spool.
    void noteWriter(const TThreadedHistoryWriter &writer);
    // The left-over not yet stored, in the caller's thread.
    void storeLeftOver();
    // What may come again, in the order taken, for the first record to decide.
    void listRecords();
    // The reads the database knows, and of them those whose records it lists.
    void loadReads();
    const TUnconfirmedRead *readOf(const QString &id) const;
    // The records the terminal delivered again to a read of another spool
    // since their own read: no longer this spool's to store.
    bool leaveDeliveredAgain();
    // The records a transaction held that may have committed: the database
    // lists those its read's transactions committed, while the terminal was
    // not confirmed since. A row with the same data at the same stamp may be
    // another read's (a second punch just like it): not proof.
    void resolveTried();
    // How many records wait in the spool, into the database for the main
    // window, when it changed; a failure waits for the next change.
    void publishWaiting();
    // The reads of the spool whose every record is stored: settled.
    void settleOwnReads();
    // Work on the calling thread's connection in a transaction fenced by the lease.
    void fenced(const std::function<void(TConnection &)> &work);

    TConnection &m_connection;
    const TTerminalLease *const m_lease;
    const THistoryRedelivery m_redelivery;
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
    // This read's id once it has begun in the database (from the record
    // loop's thread, before the writer gets its first record).
    QString m_readId;
    // The reads the database knows (the caller's thread only), the reads of
    // the spool, and those whose records are noted in the database as they
    // are committed (read by the writer's thread, not changed meanwhile).
    std::vector<TUnconfirmedRead> m_reads;
    QStringList m_ownReads;
    // The read and place of each record earlier reads left, by its place.
    std::vector<std::pair<QString, int>> m_leftOverReads;
    QSet<QString> m_notedReads;
    // The records that may come again in their order, those of them the
    // database lists, and by their delivery (terminal, card, operation,
    // stamp) their places in m_listing; the place from which this read
    // delivers them again, once its first record has decided it.
    std::vector<TListed> m_listing;
    std::vector<THeldRecord> m_listedInDatabase;
    QHash<QString, std::deque<size_t>> m_listed;
    std::optional<size_t> m_repeatStart;
    // The listed place the record delivered again last repeated.
    std::optional<size_t> m_repeatLast;
    // The place in m_held of the record the driver gave last, when it is
    // this spool's.
    std::optional<size_t> m_takenLast;
    // The first record of the read may repeat the last one taken before: it
    // is stored and told.
    bool m_possibleRepeatFirst = false;
    bool m_repeating = true;
    // Records delivered again whose first delivery is not yet stored.
    int m_repeatedUnstored = 0;
    // Records that the writer's transactions held (filled in its thread).
    std::mutex m_triedLock;
    std::vector<TStoredRecord> m_tried;
    QStringList m_errors;
    QStringList m_notices;
    std::vector<TLogMessage> m_possibleRepeats;
    int m_storedCount = 0;
    // The count of waiting records the database has (-1: not known).
    int m_publishedWaiting = -1;
    TEventLogIdentity m_eventLog;
};
