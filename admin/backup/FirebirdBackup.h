#pragma once
// Backup and restore of a Firebird database with the server's gbak tool. The
// user and password reach gbak through its environment (ISC_USER,
// ISC_PASSWORD), never on its command line, where other local users could
// read them. gbak runs with a closed standard input and a bounded wait (the
// caller's Storno, a question it would wait on, a long silence), and a gbak
// that fails is reported in words, its signal too.
//
// A restore over a database never leaves it half restored: the backup is
// first restored into a scratch database beside it and checked, then a safety
// backup of the database is taken, and only then is the database replaced.
// The safety backup is kept until the database has been attached and found
// whole: online (gbak keeps a database it restores shut down until its very
// end) with its application tables readable. gbak's words decide nothing:
// a database that is missing, cannot be attached, is still shut down or
// cannot be read gets the safety backup back, at once or, when the program
// itself was killed or asked to end (SIGTERM: a put back takes as long as a
// restore) or the server is down, by recoverInterruptedFirebirdRestores() at
// the next start. gbak dies with the program. The moment the
// database was created tells the untouched database from a restored one.
// Every failure says which state the database is in.

#include "TGException.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

KVORIX_EXCEPTION(EFirebirdBackupError, TGException)

// A database as gbak and the client library name it, with its login.
struct TFirebirdDatabase {
    QString name; // "host/port:/path/file.fdb" or a local path
    QString user;
    QString password;

    static TFirebirdDatabase fromConnectionString(const QString &connectionString);
    // The same server and folder, another file name.
    TFirebirdDatabase sibling(const QString &fileName) const;
    // The file name at the end of the database's name.
    QString fileName() const;
};

// What the user has over a running gbak.
struct TGbakWatch {
    // Polled while gbak runs; true ends it (Storno).
    std::function<bool()> stopRequested;
    // What the work does now that the user must know, for the waiting window:
    // a restore that puts the old database back or leaves it to the next
    // start (lines separated by CR); the work cannot be stopped then.
    std::function<void(const QString &)> tell;
    // gbak reports at least every 20000 rows; silent so long, it is ended.
    int silenceLimitMs = 10 * 60 * 1000;
};

// A backup file of the database as it stands at the start (one snapshot
// transaction; others go on working). Garbage collection is left to the
// server, so the backup changes nothing in the database.
void firebirdBackup(const TFirebirdDatabase &database, const QString &backupFile, const TGbakWatch &watch = {});
// Restores the backup into a new database, which must not exist.
void firebirdRestoreNew(const QString &backupFile, const TFirebirdDatabase &database, const TGbakWatch &watch = {});
// Replaces the database with the backup as described above. gbak refuses the
// replacement while other connections are attached. The audit goes with the
// record of the running restore, for the next start to record should this
// program not live to its end (BackupRecords.h). Once the backup has proved
// whole, `proven` gets the scratch database's connection string while it
// stands (to compare it with the database); EAbort from it ends the restore
// with the database unchanged.
void firebirdRestoreReplacing(const QString &backupFile, const TFirebirdDatabase &database,
                              const QStringList &requiredTables, const TGbakWatch &watch = {},
                              const QJsonObject &audit = {},
                              const std::function<void(const QString &scratchConnection)> &proven = {});
// The user tables of a database that are missing of the list.
QStringList firebirdMissingTables(const TFirebirdDatabase &database, const QStringList &requiredTables);

// Finishes what killed restores left (TFirebirdRestoreJournal): drops their
// scratch databases, and puts the safety backup back over a database that is
// not whole. Answers a message for each restore it dealt with (empty when
// there was none), which also goes into the event log of the database (a
// restored database gets the records of the backups before it first) and
// into the user's own log of backups; a restore whose gbak still runs is left
// alone. withPassword gives a record's connection string (its database and
// user, kept without a password) the password the program keeps for it.
QStringList recoverInterruptedFirebirdRestores(
    const std::function<QString(const QString &connectionWithoutPassword)> &withPassword = {});
// Recovers first, then raises while a restore of the database is still
// unfinished (its gbak runs, or the safety backup could not be put back):
// the database may be incomplete, and nothing may back it up or replace it.
void refuseWhileRestoreUnfinished(const TFirebirdDatabase &database);
