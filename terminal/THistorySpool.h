#pragma once
// The host's own copy of the history records of one terminal that it has taken
// from the driver and not yet committed to the database. A record goes into
// the spool before the driver is asked for the next one and before the read is
// confirmed, because a terminal may forget a record as soon as the next is
// asked for (Orvel) and forgets a transfer once it is confirmed. The next read
// of the terminal stores what the spool holds before it asks the terminal for
// anything, and the spool keeps only the records that are still not stored.
//
// One file per terminal and database in the user's private state folder
// ($XDG_STATE_HOME/kvorix/spool, ~/.local/state/kvorix/spool without it, mode
// 0700, files 0600), a line per record with its own check: a line that a crash
// cut off was never confirmed to the terminal and is left out. append() writes
// the record through to the operating system before it returns, so no end of
// the program loses it; a thread of the spool flushes the file to the disk
// without pause, so a power cut can cost only the records of the last flush,
// and sync() returns when everything appended is on the disk. A read holds the
// spool locked: a second read of the same terminal and database on this
// computer is refused.

#include "TGException.h"
#include "TThreadedHistoryWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

KVORIX_EXCEPTION(EHistorySpoolError, TGException)

class THistorySpool {
public:
    // Locks the spool of the terminal on the database the connection string
    // names and reads what an earlier read left in it. Raises EHistorySpoolError.
    THistorySpool(const QString &terminalCode, const QString &connectionString);
    ~THistorySpool();
    THistorySpool(const THistorySpool &) = delete;
    THistorySpool &operator=(const THistorySpool &) = delete;

    // The records an earlier read left, in the order they were taken.
    const std::vector<TPendingRecord> &leftOver() const { return m_leftOver; }
    // Lines of the spool that could not be read back (damaged on the disk),
    // as they stand; they stay in a copy of the file beside it.
    const QStringList &damagedLines() const { return m_damaged; }

    // The record is in the file when this returns. Raises EHistorySpoolError.
    void append(const TPendingRecord &record);
    // Everything appended is on the disk. Raises EHistorySpoolError.
    void sync();
    // The spool holds these records and no others, on the disk; none removes
    // the file. Raises EHistorySpoolError and then leaves the spool as it was.
    void keepOnly(const std::vector<TPendingRecord> &records);

    const QString &path() const { return m_path; }
    // The file of the spool of the terminal on the database.
    static QString pathFor(const QString &terminalCode, const QString &connectionString);
    // The folder of the spools, made private when missing. Raises EHistorySpoolError.
    static QString folder();
    // The line of a record and the record of a line (false when the line is damaged).
    static QByteArray recordLine(const TPendingRecord &record);
    static bool parseRecordLine(const QByteArray &line, TPendingRecord &record);

private:
    void openForAppending();
    void readLeftOver();
    void flushLoop();
    void stopFlusher();
    [[noreturn]] void fail(const QString &what, int error) const;

    QString m_path;
    QByteArray m_header; // the first line: the terminal and the database
    int m_lockFd = -1;
    int m_fd = -1;
    // The bytes of whole lines in the file: a line cut off at its end is
    // dropped before anything is appended after it.
    qint64 m_size = 0;
    std::vector<TPendingRecord> m_leftOver;
    QStringList m_damaged;

    std::mutex m_lock;
    std::condition_variable m_flushWanted;
    std::condition_variable m_flushed;
    quint64 m_appended = 0;
    quint64 m_synced = 0;
    int m_flushError = 0;
    bool m_stop = false;
    std::thread m_flusher;
};
