#pragma once
// The host's own list of the history records it has taken from one terminal
// since the read last confirmed to it, and of those still not committed to the
// database. A record goes into the spool before the driver is asked for the
// next one and before the read is confirmed, because a terminal may forget a
// record as soon as the next is asked for (Orvel) and forgets a transfer once
// it is confirmed. The next read of the terminal stores what the spool holds
// and is not yet stored before it asks the terminal for anything.
//
// A record stays listed, as stored, until a read is confirmed: the terminal
// delivers such records again, and the list is what tells them from new
// punches with equal data. Before a transaction of the writer commits, the
// records it holds are noted as tried (with the stamps they are stored at),
// so that after the program ends a row with their key and data is known to be
// theirs. The note goes through to the operating system before the commit,
// as every line does, and to the disk with the next flush.
//
// A record that came in a mail carries the mail and which of the mail's
// identical lines it is (MailRepeats.h), so that a spool stored later still
// tells a file mailed again from a double tap.
// Each record carries the read that took it (the id the database knows it by,
// UnconfirmedReads.h) and its place in that read: a line "~r" names the read
// of the record lines after it. Every read is in the spool from its beginning,
// before the database knows it, with the rule its driver declared and the
// record it found first when that was one delivered again: a read that takes
// only records delivered again is the spool's too.
//
// One file per terminal and database in the user's private state folder
// ($XDG_STATE_HOME/kvorix/spool, ~/.local/state/kvorix/spool without it, mode
// 0700, files 0600), the database named by what identifies it (a file by its
// canonical path, a server by its address and port), not by the connection
// text as written (a spool named so, as earlier versions did, is taken over
// when the spool opens); a line per record or note, each with its own check: a line
// that a crash cut off was never confirmed to the terminal and is left out.
// The file is written through a shared mapping of it, taken in chunks ahead
// of the lines: a line stored there is in the operating system's cache when
// append() returns, so no end of the program loses it, and appending makes no
// system call until a chunk is full. Past the last whole line the file holds
// zeros until the spool is closed (then it is cut to its lines); a reader
// takes them, as a line cut off, for the end. A thread of the spool flushes
// the file to the disk while lines come, a flush at most every few
// milliseconds, so a power cut can cost only the records of those
// milliseconds, and sync() returns when everything appended is on the disk.
// A read holds the spool locked: a second read of the same terminal and
// database on this computer is refused. Appending is safe from two threads
// (the reader's and the writer's).

#include "TGException.h"
#include "TThreadedHistoryWriter.h"
#include "common/HistoryRedeliveryRule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

KVORIX_EXCEPTION(EHistorySpoolError, TGException)

// A record the host took from the terminal, as the spool lists it.
struct THeldRecord {
    enum State {
        Waiting, // not yet in a transaction that may have committed
        Tried,   // in a transaction that may have committed, at record.timeStamp
        Stored,  // committed at record.timeStamp
    };
    // Its stamp: the one it is (to be) stored at; received: the one the
    // terminal gave it.
    TPendingRecord record;
    State state = Waiting;
    // The terminal may deliver it again: no read since it was taken has been
    // confirmed.
    bool inTerminal = true;
    // The driver was asked for what follows it (or to end the read): a
    // terminal that lets a record go as the next is asked for may have let
    // this one go. Cleared when the terminal refused to take it then (it
    // kept it).
    bool askedPast = false;
    // When the driver was asked past it: how many records the terminal holds
    // if it kept it and nobody passed since the read began (its count then,
    // less what the read took before it). Its count at the next read tells
    // whether it kept it. None when not known.
    std::optional<int> keptCount;
    // The read that took it and its place there; none for a record of an
    // older version of the spool.
    QString read;
    int position = -1;
};

using kvorix::driver::THistoryRedelivery;

// A read of the spool as the spool knows it beside its records.
struct TSpoolRead {
    QString id;
    // The rule its driver declared; none in a spool of an earlier version.
    std::optional<THistoryRedelivery> rule;
    // The record it found first was one delivered again: that record's read
    // and place (a terminal that delivers again only the record taken last).
    QString repeatedRead;
    int repeatedPosition = -1;
    // The driver was asked past that record.
    bool repeatAskedPast = false;
    // The database knows what of the read stays in the terminal.
    bool staysTold = false;
};

// What a spool holds, read without locking it.
struct TSpoolContent {
    std::vector<THeldRecord> records;
    std::vector<TSpoolRead> reads;
};

class THistorySpool {
public:
    // Locks the spool of the terminal on the database the connection string
    // names and reads what earlier reads left in it. Raises EHistorySpoolError.
    THistorySpool(const QString &terminalCode, const QString &connectionString);
    ~THistorySpool();
    THistorySpool(const THistorySpool &) = delete;
    THistorySpool &operator=(const THistorySpool &) = delete;

    // The records earlier reads left, in the order they were taken; a
    // record's place in this list is its place in the spool.
    const std::vector<THeldRecord> &leftOver() const { return m_leftOver; }
    // The reads of those records and those that took none, in the order they
    // began, and the reads begun since.
    const std::vector<TSpoolRead> &reads() const { return m_reads; }
    // Lines of the spool that could not be read back (damaged on the disk),
    // as they stand; they stay in a copy of the file beside it.
    const QStringList &damagedLines() const { return m_damaged; }

    // A read begins: its records follow; in the file when this returns.
    // Raises EHistorySpoolError.
    void beginRead(const TSpoolRead &read);
    // The record takes the next place; it is in the file when this returns.
    // Raises EHistorySpoolError.
    void append(const THeldRecord &record);
    // The records at these places are in a transaction about to commit, at
    // these stamps; in the file when this returns. Raises EHistorySpoolError.
    void noteTried(const std::vector<TStoredRecord> &records);
    // The records at these places are committed. Raises EHistorySpoolError.
    void noteStored(std::vector<int> places);
    // The driver is about to be asked past the record at this place, and how
    // many records the terminal holds if it keeps it (THeldRecord::keptCount);
    // in the file when this returns. Raises EHistorySpoolError.
    void noteAskedPast(int place, std::optional<int> keptCount = std::nullopt);
    // The terminal refused to take the record at this place when the driver,
    // asked past it, acknowledged it: it kept it. Raises EHistorySpoolError.
    void noteKept(int place);
    // The same of the record the read found first, one delivered again.
    void noteRepeatAskedPast(const QString &read);
    // The database knows what of the read stays in the terminal. Raises EHistorySpoolError.
    void noteStaysTold(const QString &read);
    // Everything appended is on the disk. Raises EHistorySpoolError.
    void sync();
    // The spool holds these records and reads and no others, on the disk;
    // none of either removes the file. Raises EHistorySpoolError and then
    // leaves the spool as it was.
    void keepOnly(const std::vector<THeldRecord> &records, const std::vector<TSpoolRead> &reads);

    const QString &path() const { return m_path; }
    // The file of the spool of the terminal on the database.
    static QString pathFor(const QString &terminalCode, const QString &connectionString);
    // What the spool of the terminal on the database holds, read without
    // locking it or changing it (a read that has it open is not disturbed);
    // nothing when there is none or it cannot be read.
    static TSpoolContent contentOf(const QString &terminalCode, const QString &connectionString);
    // The folder of the spools, made private when missing. Raises EHistorySpoolError.
    static QString folder();
    // The line of a record and the record of a line (false when the line is
    // damaged); the read it names is not part of it. A line of the first form,
    // without the received stamp and the state, is read as a record that may
    // be stored at its stamp.
    static QByteArray recordLine(const THeldRecord &record);
    static bool parseRecordLine(const QByteArray &line, THeldRecord &record);

    // The room the file is taken in, ahead of the lines.
    static constexpr qint64 chunkSize = 1 << 20;

private:
    struct TSpoolLines {
        std::vector<THeldRecord> records;
        std::vector<TSpoolRead> reads;
        QStringList damaged;
        QString lastRead;
        QStringList merged;
        bool noted = false;
    };
    static TSpoolLines readLines(const QList<QByteArray> &lines);
    // Locks the spool's lock file; raises EHistorySpoolError when another
    // program holds it.
    int lockFile(const QString &spool) const;
    // Whether a spool's first line names this terminal and database, also as
    // an earlier version wrote it (the connection text as written).
    bool namesThisSpool(const QByteArray &firstLine) const;
    // The spools of this terminal and database under other names (as earlier
    // versions named them, or as another connection text did) become this one.
    void adoptEarlierSpools();
    void openForAppending();
    // The file and its mapping hold at least this many bytes.
    void reserve(qint64 size);
    // Stops the flusher, unmaps and closes the file; trimmed to its whole
    // lines when asked.
    void closeFile(bool trim);
    void appendLine(const QByteArray &line);
    void readLeftOver();
    void flushLoop();
    void stopFlusher();
    [[noreturn]] void fail(const QString &what, int error) const;

    // The line naming the read of the records after it, when it is not the
    // read of the record line before; what is known of the read is in it.
    QByteArray readLineBefore(const THeldRecord &record);

    QString m_path;
    const QString m_terminal;
    const QString m_identity; // what identifies the database
    QByteArray m_header; // the first line: the terminal and the database
    QStringList m_merged; // the earlier spools merged in (their file names)
    QString m_lastRead;  // the read of the last record line
    int m_lockFd = -1;
    int m_fd = -1;
    // The bytes of whole lines in the file: a line cut off at its end is
    // dropped before anything is appended after it.
    qint64 m_size = 0;
    // The file mapped whole, its size taken ahead of m_size.
    char *m_map = nullptr;
    qint64 m_capacity = 0;
    std::vector<THeldRecord> m_leftOver;
    // The reads the file knows, those begun since included.
    std::vector<TSpoolRead> m_reads;
    QStringList m_damaged;
    // Appending, from the reader's thread and the writer's; and the reads,
    // whose lines the reader's thread writes.
    std::mutex m_writeLock;
    std::mutex m_readsLock;

    std::mutex m_lock;
    std::condition_variable m_flushWanted;
    std::condition_variable m_flushed;
    quint64 m_appended = 0;
    quint64 m_synced = 0;
    // The least time from the end of a flush to the start of the next, unless
    // sync() waits for it.
    static constexpr std::chrono::milliseconds flushPace{5};
    int m_syncWanted = 0; // callers of sync() waiting
    bool m_flusherIdle = false; // waiting for lines
    int m_flushError = 0;
    bool m_stop = false;
    std::thread m_flusher;
};
