#pragma once
// The host's side of one read of a terminal's history, the same for the
// terminal task and for the persons loader: every record the driver delivers
// is moved apart from equal stamps, written into the terminal's spool
// (THistorySpool) before the driver is asked for the next one, appended to
// the history text file when the terminal keeps one, and stored by the history
// writer, which runs beside the line (queued) or in the caller's thread.
//
// What the spool holds from earlier reads is stored first, before the terminal
// is asked for anything. When the read ends, the spool keeps exactly the
// records that are still not committed, so that the next read stores them;
// the read may be confirmed to the terminal only when every record of this
// read is committed.
//
// The history text file gets a line for each record the terminal delivers,
// once: a read that is not confirmed leaves its records in the terminal, which
// delivers them again, and the records whose lines are written are listed in a
// file beside the spool until a read is confirmed, so that no second line is
// written for them. A record is in the spool before its line is written, and
// a record the spool held from an earlier read has its line.

#include "TDateTime.h"
#include "THistorySpool.h"
#include "TThreadedHistoryWriter.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>

class TConnection;
class TOperationIDMappingList;
class TTerminalSettings;
class TTerminalSettingsList;
class TThreadedFileHistoryWriter;
struct THistoryRecord;

// Equal time stamps of one terminal and card in a read are moved apart: a
// record whose stamp lies between the last received and the last stored stamp
// of its terminal and card is stored one second after that last stored stamp.
// A run T, T, T, T+1 s is stored as T, T+1 s, T+2 s, T+3 s, no two alike, and
// the same records delivered again are moved the same way.
class THistoryStampSpreader {
public:
    TDateTime spread(const QString &terminal, const QString &card, TDateTime received);

private:
    struct Last {
        TDateTime received;
        TDateTime stored;
    };
    std::map<std::pair<QString, QString>, Last> m_last;
};

// The operation a record without one gets at the terminal: its first
// permitted operation, empty when it has none.
QString terminalDefaultOperation(TConnection &connection, const QString &terminalCode);

class THistoryReception {
public:
    // Locks the terminal's spool, reads what it holds, and opens the history
    // text file when the terminal writes one. Raises EHistorySpoolError, or
    // the text file's failure.
    THistoryReception(TConnection &connection, const TTerminalSettings &terminal, const TTerminalSettingsList &terminals,
                      const TOperationIDMappingList &operations, const QString &defaultOperation);
    ~THistoryReception();
    THistoryReception(const THistoryReception &) = delete;
    THistoryReception &operator=(const THistoryReception &) = delete;

    // Records that earlier reads left in the spool.
    int leftOverCount() const { return int(m_spool.leftOver().size()); }
    // Stores them in the caller's thread. A database that refuses all work
    // raises (the spool keeps them and the terminal must not be read); records
    // that fail one by one stay in the spool and in errors().
    void replayLeftOver();

    // Starts the writer for the records of this read: queued beside the line
    // when threaded, else in the caller's thread.
    void start(bool threaded, TThreadedHistoryWriter::TBatchHook hook = {});
    // One record from the driver, with its stamp moved apart; it is in the
    // spool when this returns. Raises EHistorySpoolError when the spool cannot
    // take it: the driver must then not be asked for another record.
    TPendingRecord take(const THistoryRecord &record);
    // The writer of this read, none before start().
    TThreadedHistoryWriter *writer() { return m_writer.get(); }

    struct TOutcome {
        // Every record of this read is committed (or was stored before).
        bool allCommitted = true;
        // Records the spool keeps for the next read.
        int kept = 0;
    };
    // No more records: the writer finishes (drain shows a queued writer's
    // backlog until it is written), and the spool keeps the records still not
    // committed, on the disk. Failures go to errors().
    TOutcome finish(const std::function<void(TThreadedHistoryWriter &)> &drain = {});

    // The read was confirmed to the terminal: it delivers none of its records
    // again, and their lines in the history text file are forgotten.
    void confirmed();

    // What could not be stored, with the writer's messages; the punches of
    // unknown cards kept as unsuccessful passages.
    const QStringList &errors() const { return m_errors; }
    const QStringList &notices() const { return m_notices; }

private:
    TConnection &m_connection;
    const TTerminalSettings &m_terminal;
    const TTerminalSettingsList &m_terminals;
    const TOperationIDMappingList &m_operations;
    const QString m_defaultOperation;
    THistorySpool m_spool;
    std::unique_ptr<TThreadedFileHistoryWriter> m_file;
    std::unique_ptr<TThreadedHistoryWriter> m_writer;
    THistoryStampSpreader m_spreader;
    // What the spool holds: records left by earlier reads that are still not
    // stored, then the records of this read (from m_firstOwn), each with its
    // place here as its sequence number.
    std::vector<TPendingRecord> m_held;
    size_t m_firstOwn = 0;
    bool m_spoolBroken = false;
    // Records whose lines the history text file has, delivered since the last
    // confirmed read, and the file that lists them beside the spool.
    QString m_linesPath;
    std::vector<TPendingRecord> m_lined;
    std::set<QString> m_linedKeys;
    bool m_linesChanged = false;
    static QString lineKey(const TPendingRecord &record);
    void noteLined(const TPendingRecord &record);
    void loadLined();
    void saveLined();
    QStringList m_errors;
    QStringList m_notices;
};
