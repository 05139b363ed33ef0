#pragma once
// The records of backups and restores, kept where a restore cannot take them
// back. Each backup and restore, refused, failed or done, is recorded in the
// event log of the database in place when it ends (after a restore the
// restored database: a database file brings it in with it, a Firebird
// database gets it right after it was put in place; otherwise the database
// that stayed) and in the user's own log (OwnLog.h), which holds
// them also when the database cannot be reached. A restore carries the
// records of earlier backups and restores from the database it replaces into
// the restored one, so that the event log does not go back in time with the
// data; a restore that a killed program left is recorded by the next start.
//
// Like the event log, recording never fails for the caller.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class QLockFile;
class TBackupHost;
class TConnection;

// The descriptions of backups and restores that did not go: the outcome
// first, so that a description cut to the event log's column (120
// characters; paths are long) still tells it from one that went.
QString backupFailedText(const QString &database, const QString &archive);
QString firmBackupFailedText(const QString &firm);
QString restoreNotDoneText(const QString &database, const QString &archive, bool replaced);

// One event of the category kBackupLogCategory, in both logs.
void recordBackupEvent(TBackupHost &host, const QString &description, const QString &comment = QString());
// The same in the user's own log alone, where no database is at hand.
void recordInOwnBackupLog(const QString &description, const QString &comment = QString());
// Runs the work; when it fails or is stopped, the description that failure()
// answers then is recorded with the failure's message as the comment, and
// the failure goes on up.
void recordingFailure(TBackupHost &host, const std::function<QString()> &failure, const std::function<void()> &work);

// The records of backups and restores of one database, carried over a restore.
class TBackupRecordsCarry {
public:
    // Reads them from the database the connection is open on (the one about
    // to be replaced).
    void take(TConnection &connection);
    // Writes those the database the connection is now open on lacks.
    void putInto(TConnection &connection) const;
    bool isEmpty() const { return m_rows.isEmpty(); }

    // The records as kept in a file until a restore has ended, and back.
    QJsonArray toJson() const;
    static TBackupRecordsCarry fromJson(const QJsonArray &rows);

private:
    QList<QVariantList> m_rows;
};

// A restore of a database file: the restore's event and the carried records
// are written into the checked file before it takes the database's place, so
// that they arrive with it and no moment after the replacement (a kill) lacks
// them; the user's own log gets the event once the file is in place
// (recordInOwnLogOf).
void recordRestoreInFile(TBackupHost &host, const QString &file, const TBackupRecordsCarry &records,
                         const QString &description);
void recordInOwnLogOf(TBackupHost &host, const QString &description);

// What a restore that the program does not live to finish leaves for the
// next start to record: the restore's event and the carried records.
QJsonObject restoreAudit(TBackupHost &host, const QString &database, const QString &archive,
                         const TBackupRecordsCarry &records);
// A restore that went well: the restored database gets the carried records
// and the restore's event, before the restore's journal goes. The next start,
// finding such a restore finished, writes only what is missing: the event
// once, whether the kill came before or after it.
void recordFinishedRestoreIn(const QJsonObject &audit, const QString &connectionString,
                             const QString &comment = QString());
// How such a restore ended, as the next start found it.
enum class TRecoveredRestore { Untouched, Finished, PutBack, Broken };
// Records that end in the event log of the database (the restored one gets
// the carried records first) and in the user's own log; the database is
// reached with the given connection string. Without an audit (a restore of an
// older version) the user's own log alone has it.
void recordRecoveredRestore(const QJsonObject &audit, const QString &connectionString, TRecoveredRestore outcome,
                            const QString &message);

// The record of a backup, kept in a file of this user's (0600; its database
// named without a password) from before its archive takes its place until
// the backup has ended in this program's hands and recorded how. A program
// killed in between leaves the file for the next start, which records the
// backup as made when another file than the one before stands under the
// archive's name (the packing puts a new one in place, whole), and as not
// made otherwise. The
// program that runs the backup holds the file's lock meanwhile, so that
// another copy of the program leaves a running backup alone.
class TPendingBackupRecord {
public:
    // `made` is the event of the backup made, `notMade` that of a failed
    // one; the archive is where its first volume goes. A record that cannot
    // be written is only missing: the backup goes on.
    TPendingBackupRecord(TBackupHost &host, const QString &made, const QString &notMade, const QString &archive);
    // The file goes with its lock.
    ~TPendingBackupRecord();
    TPendingBackupRecord(const TPendingBackupRecord &) = delete;
    TPendingBackupRecord &operator=(const TPendingBackupRecord &) = delete;

    // The folder of such records.
    static QString folder();

private:
    QString m_file;
    std::unique_ptr<QLockFile> m_lock;
};

// Records the backups whose programs were killed (their files), in the event
// log of the database each ran on and in the user's own log; answers a
// message for each ("" when there was none). withPassword gives a record's
// connection string (kept without a password) the password the program
// keeps for that database. A backup killed as its volumes were put in place
// is finished first, as the next packing in the folder would finish it.
QStringList recordInterruptedBackups(const std::function<QString(const QString &)> &withPassword = {});
