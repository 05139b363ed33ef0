#pragma once
// Backup and restore of a Firebird database with the server's gbak tool. The
// user and password reach gbak through its environment (ISC_USER,
// ISC_PASSWORD), never on its command line, where other local users could
// read them. A restore over a database first restores the backup into a
// scratch database beside it and checks that one, so that a broken backup
// never costs the database it was meant to replace.

#include "TGException.h"

#include <QString>
#include <QStringList>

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

// A backup file of the database as it stands at the start (one snapshot
// transaction; others go on working). Garbage collection is left to the
// server, so the backup changes nothing in the database.
void firebirdBackup(const TFirebirdDatabase &database, const QString &backupFile);
// Restores the backup into a new database, which must not exist.
void firebirdRestoreNew(const QString &backupFile, const TFirebirdDatabase &database);
// Checks the backup by restoring it into a scratch database beside the target
// and looking for the tables, drops the scratch, then replaces the target.
// gbak refuses the replacement while other connections are attached.
void firebirdRestoreReplacing(const QString &backupFile, const TFirebirdDatabase &database,
                              const QStringList &requiredTables);
// The user tables of a database that are missing of the list.
QStringList firebirdMissingTables(const TFirebirdDatabase &database, const QStringList &requiredTables);
