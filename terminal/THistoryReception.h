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
// terminal that lets each record go as the next is asked for) the last. The
// records that may come again are listed where every reader sees them, in the
// database (UnconfirmedReads.h): those committed from reads the terminal has
// not confirmed, by whichever program, account or computer, each noted in the
// transaction that commits it. Beside them, the spool's own records that the
// database does not list (not yet committed; or of a read of this spool the
// terminal was told of by another reader, which a terminal of this user
// alone, as an import file, may still deliver). The first record of a read
// decides: when it repeats a listed one (terminal, card, operation and stamp
// as delivered), the terminal delivers again from there, and each later
// record that repeats a listed one from there on is delivered again, once for
// each listing, wherever records the driver failed or new ones fall between.
// A record delivered again is neither stored nor written to the text file a
// second time. Every other record is a new punch, also when its data equal a
// stored one (a card shown twice within the stamp's resolution): the writer
// moves it past the stored stamps.
//
// A read begins in the database at its first record, before that record is
// spooled: its row, and what it found first, told to the reads of other
// spools whose records wait in their spool. Such a spool, stored later, leaves
// the records that the terminal delivered again to that next read (which
// stored them): from the one the next read found first on.
//
// With a lease (TTerminalLease), every transaction that stores records and the
// read's beginning are fenced by it, and the read may be confirmed only while
// it holds.
// Equal stamps of one terminal and card within a read are moved apart before
// they are spooled, so the text file shows them apart too.

#include "TDateTime.h"
#include "THistorySpool.h"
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
    // The reads of the spool whose every record is stored: settled.
    void settleOwnReads();
    // Work on the calling thread's connection in a transaction fenced by the lease.
    void fenced(const std::function<void(TConnection &)> &work);

    TConnection &m_connection;
    const TTerminalLease *const m_lease;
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
    bool m_repeating = true;
    // Records delivered again whose first delivery is not yet stored.
    int m_repeatedUnstored = 0;
    // Records that the writer's transactions held (filled in its thread).
    std::mutex m_triedLock;
    std::vector<TStoredRecord> m_tried;
    QStringList m_errors;
    QStringList m_notices;
    int m_storedCount = 0;
};
