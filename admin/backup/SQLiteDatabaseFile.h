#pragma once
// Whole SQLite database files for the backup, restore and replica dialogs, on
// SQLite's own calls (the same library under Qt's driver, so its locks see the
// program's own connections too).

#include "TGException.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// A failure with SQLite's words.
KVORIX_EXCEPTION(ESQLiteFileError, TGException)

// A consistent copy of the database at one moment through SQLite's online
// backup: other connections go on reading and writing meanwhile, and the
// source is opened read-only, never changed. The target is created anew.
void copySQLiteDatabase(const QString &source, const QString &target, int busyTimeoutMs = 10000);

// How long the check of a restored database's pages may work at most.
inline constexpr std::chrono::milliseconds kSQLiteCheckBound{120000};
// Raises ESQLiteFileError unless the file is a database whose
// "PRAGMA integrity_check" answers "ok" and which holds every named table;
// also when the check has not ended within the bound. The check runs beside
// the calling thread, which asks stop while it works: once it answers, or the
// program is asked to end, it raises EAbort within moments.
void checkSQLiteDatabase(const QString &file, const QStringList &requiredTables,
                         const std::function<bool()> &stop = {}, std::chrono::milliseconds bound = kSQLiteCheckBound);

// Whether a connection of this program or of another one has the database
// open: the probe asks for the exclusive lock, which an open connection of a
// WAL database never lets go.
bool sqliteDatabaseInUse(const QString &file);

// The folder's entries (a file renamed into it) on the disk.
void syncFolderOf(const QString &file);

// Puts the checked file in place of the database: copied beside it first,
// the old database's -wal and -shm removed (they must never be applied to
// the new file), then renamed over it in one step, with the old file's
// permissions. Raises ESQLiteFileError when a connection still has the
// database open, and leaves it untouched then.
void replaceSQLiteDatabase(const QString &checkedFile, const QString &database);

// The replica kind kept in the header of a SQLite database (its user version):
// 0 not replicable, 1 design master, 2 replica.
int sqliteReplicaKind(const QString &file);
void setSQLiteReplicaKind(const QString &file, int kind);
