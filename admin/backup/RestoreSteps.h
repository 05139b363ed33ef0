#pragma once
// The steps that the restores of the open database and of the listed
// databases share: a private folder to unpack into, the file the archive's
// comment names (only its file name counts), the checks before anything is
// replaced, the replacement with its messages, and what follows it.

#include "TBackupHost.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

class TBackupRecordsCarry;
class TCompressionManager;

// The event log's category of backups and restores.
extern const QString kBackupLogCategory;
// The ending of every message of a refused restore.
extern const QString kCannotRestore;

// A folder of this user alone (0700), removed with its contents afterwards;
// the folders that killed runs left behind are removed first.
std::unique_ptr<QTemporaryDir> privateBackupFolder();
// Removes the private folders of runs whose process is gone (at the
// program's start, and before each new one).
void removeStaleBackupFolders();
// The file name at the end of a path written with either separator.
QString fileNamePart(const QString &path);
// The tables every database of the application holds.
QStringList applicationTables();
// Raises unless the unpacked SQLite file is sound and holds the application's
// tables; EAbort once stop (asked from the calling thread) answers or the
// program is asked to end.
void checkUnpackedDatabase(const QString &unpacked, const std::function<bool()> &stop = {});
// Raises when the roster lists other computers on the database.
void refuseWhenOthersConnected(TBackupHost &host, const QString &connectionString);

// What a restore asks of its archive before anything is replaced.
struct TRestoreArchive {
    QString archive;
    // The database to be replaced, whose roster must list no other computer.
    QString connectionString;
    // The refusal of an archive without the database's name in its comment
    // (the archive's name for %1).
    QString noNameText;
    // The file name the archive must hold (a firm's own database file) and the
    // refusal of an archive holding another (its comment given); empty takes
    // the name the comment gives.
    QString requiredName;
    std::function<QString(const QString &comment)> otherNameRefusal;
    // A SQLite file is checked before use; a Firebird backup is checked by
    // gbak as it is restored.
    bool sqliteFile = true;
    // Told before the file is checked.
    std::function<void()> checking;
    // The Storno of the check, asked beside the windows while it works.
    std::function<bool()> stopRequested;
};
// The unpacked database file, in a private folder removed with this object.
struct TUnpackedDatabase {
    std::unique_ptr<QTemporaryDir> folder;
    QString file;
};
// The first half of every restore from an archive, in this order: a private
// folder; the archive unpacked into it (the manager is set to unpack there,
// then unpack runs it); the file the comment names (only its file name
// counts) and the name check; the file checked (SQLite); refused while other
// computers are connected. The caller then replaces the database with it.
TUnpackedDatabase unpackDatabaseForRestore(TBackupHost &host, TCompressionManager &manager,
                                           const TRestoreArchive &archive, const std::function<void()> &unpack);
// Raises when the archive to be written is the database file itself.
void refuseArchiveOverDatabase(const QString &archive, const QString &database);
// What the event log records of a restore (a replica's as such).
QString restoreDoneText(int replicaKind, const QString &database, const QString &archive);
// Puts the checked SQLite file in place of the database (refused while it is
// open), beside the windows; answers the restored database's replica kind
// (sqliteReplicaKind). When the file replaces the open database, the
// restore's event and the records carried from the replaced database
// (openDatabaseRecords) are written into the file first, so that they arrive
// with it and no moment after the replacement (a kill) lacks them.
int replaceDatabaseFile(TBackupHost &host, const QString &unpacked, const QString &database, const QString &archive,
                        const TBackupRecordsCarry *openDatabaseRecords);
// Ends a restore whose database is in place: the restore is recorded (in the
// user's own log when the restored database came with its record, else in the
// event log), and a database that is neither a replica nor their design
// master (replica kind 0) is brought to the program's structure over a
// connection of its own.
void finishRestoredDatabase(TBackupHost &host, const QString &connectionString, const QString &database,
                            const QString &archive, int replicaKind, bool recordedInDatabase);
// What a restore takes back that no terminal gives again: the attendance
// records read from terminals (not entered by hand) that the database holds
// and the restored one lacks, whenever they were punched (a daily read
// brings punches older than the backup), their count and span.
struct TAttendanceLoss {
    int count = 0;
    QDateTime first, last; // the punches' moments
    // Passages of cards known to no one, read from terminals.
    int unknownPassages = 0;
};
// Compares the two databases (connection strings) row by row, beside the
// windows on connections of its own; none when either cannot be read whole
// within the bound of foreign statements (time, rows). Only plain tables are
// read: a view or another object in the place of one refuses the restore
// (ECompressionManagerError). The Storno (stopRequested, asked from the
// working thread) and SIGTERM end it with EAbort.
std::optional<TAttendanceLoss> attendanceDroppedByRestore(const QString &database, const QString &restored,
                                                          const std::function<bool()> &stopRequested = {});
// The loss in a sentence for the restore's question, with the moment the
// backup was made (left out when invalid); empty when the loss is not known.
QString attendanceLostText(const std::optional<TAttendanceLoss> &loss, const QDateTime &backupMade);
