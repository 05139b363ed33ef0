#pragma once
// The record of a running restore of a Firebird database, kept in a folder of
// this user (0700, files 0600) until the restore has ended one way or the
// other: the database with its user (never the password, which is read again
// where the program keeps it), the safety backup of the database as it
// was, gbak's output of the replacement and the scratch database of the
// check. A program killed in the middle leaves the record behind for
// recoverInterruptedFirebirdRestores() (FirebirdBackup.h). The program that
// runs the restore holds the record's lock file while it runs, so that another
// copy of the program (started meanwhile, or backing up another database)
// tells a running restore from a killed one and leaves it alone.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

struct TFirebirdRestoreJournal {
    enum class TPhase { Checking, Replacing };

    QString database; // gbak's name of the database
    QString user;
    QString password; // in memory only: never written into the record
    QString scratch;    // the scratch database of the check
    QString safetyFile; // the safety backup of the database as it was
    QString logFile;    // gbak's output of the replacement
    // The moment the database was created, as it reads before the
    // replacement (a restored database has another): it tells the untouched
    // database from a new one. Empty when it could not be read.
    QString created;
    QStringList tables; // the application's tables, readable in a whole database
    TPhase phase = TPhase::Checking;
    // What the next start records of a restore it finishes (restoreAudit()).
    QJsonObject audit;
    QString file; // where the record lies
    // Another living program holds the record: its restore still runs.
    bool running = false;
    // The record's lock, held by this program (shared by the copies of the record).
    std::shared_ptr<QLockFile> lock;

    // The folder of the records and safety backups.
    static QString folder();
    // A new record (not yet written) with its file names in the folder.
    static TFirebirdRestoreJournal start(const QString &database, const QString &user, const QString &password);
    // The records in the folder: those of killed runs locked for this program,
    // those of restores still running marked as such.
    static QList<TFirebirdRestoreJournal> pending();

    // Written whole, 0600; the first save takes the record's lock.
    void save();
    // The record and its files go, and its lock with them.
    void remove() const;
};
