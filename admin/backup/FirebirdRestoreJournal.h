#pragma once
// The record of a running restore of a Firebird database, kept in a folder of
// this user (0700, files 0600) until the restore has ended one way or the
// other: the database with its login, the safety backup of the database as it
// was, gbak's output of the replacement and the scratch database of the
// check. A program killed in the middle leaves the record behind for
// recoverInterruptedFirebirdRestores() (FirebirdBackup.h).

#include <QString>
#include <QStringList>

struct TFirebirdRestoreJournal {
    enum class TPhase { Checking, Replacing };

    QString database; // gbak's name of the database
    QString user;
    QString password;
    QString scratch;    // the scratch database of the check
    QString safetyFile; // the safety backup of the database as it was
    QString logFile;    // gbak's output of the replacement
    TPhase phase = TPhase::Checking;
    QString file; // where the record lies

    // The folder of the records and safety backups.
    static QString folder();
    // A new record (not yet written) with its file names in the folder.
    static TFirebirdRestoreJournal start(const QString &database, const QString &user, const QString &password);
    // The records left by earlier runs.
    static QList<TFirebirdRestoreJournal> pending();

    // Written whole, 0600.
    void save() const;
    // The record and its files go.
    void remove() const;
};
