#pragma once
// What SQLite itself knows of the file behind a connection, where the
// program must tell the user before he works: whether it could be opened for
// reading only (the file or its disk cannot be written), and whether it can
// be read as a database at all.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QSqlDatabase;
class TLockWaitIndicator;

// Whether nobody may write the file where it lies: its file system is
// mounted read-only, the file is marked immutable, or nobody has the right to
// write it. Such a file is opened for reading only and as one that does not
// change, so that SQLite makes no file beside it.
bool sqliteFileUnwritable(const QString &file);
// The name SQLite opens the file by as one that does not change (a URI).
QString sqliteUnchangingFileUri(const QString &file);
// The files SQLite keeps beside a database while it works with it ("-wal",
// "-shm", "-journal") that exist now, by their full names.
QStringList sqliteCompanionsOf(const QString &file);
// Removes the companions an opening of the file that failed, or a closing
// that could not write them, left empty beside it (none of those that were
// there before it): only when every companion is empty, as none is while a
// connection works with the file.
void removeCompanionsLeftEmpty(const QString &file, const QStringList &before = {});

// Whether SQLite opened the connection's database for reading only; false for
// a connection that is no SQLite one.
bool sqliteOpenedReadOnly(const QSqlDatabase &database);

// Why the connection's SQLite file cannot be read as a database (a file that
// is no database, a damaged one), in the program's words; empty when its
// schema reads.
QString sqliteUnreadableReason(const QSqlDatabase &database);

// What the check of a SQLite file's pages (PRAGMA quick_check) at the start
// finds within the time given, on a connection of its own beside the calling
// thread (SQLiteCheck.h), in the program's words.
struct TSQLiteDamage {
    // Why the file is damaged; empty when the check found nothing.
    QString damage;
    // Why the check said nothing: the time ran out, or it was stopped (the
    // Storno of its waiting window, the program asked to end); empty when it
    // ended.
    QString unchecked;
};
// unchanging: the file is read as one that does not change (no journal).
TSQLiteDamage sqliteDamageCheck(const QString &file, bool unchanging, std::chrono::milliseconds bound);
// Registers the waiting window of the calling thread's checks of a file's
// pages (the window thread's); an empty function takes it back.
void setDamageCheckIndicator(std::function<std::unique_ptr<TLockWaitIndicator>()> make);
