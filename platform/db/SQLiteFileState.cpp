/*
 * Learns the state of a SQLite file by three routes: file-system calls that need no connection,
 * the sqlite3 handle inside a Qt connection, and a time-bound page check through runSQLiteCheck.
 * The list from sqliteCompanionsOf, taken before an opening, is what removeCompanionsLeftEmpty
 * needs afterwards to spare the files that were already there. The waiting window of the page
 * check comes from a maker held per thread, so it has to be registered on the thread that runs the
 * check.
 */
#include "SQLiteFileState.h"

#include "DatabaseErrors.h"
#include "LockWait.h"
#include "SQLiteCheck.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>

#include <algorithm>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

thread_local std::function<std::unique_ptr<TLockWaitIndicator>()> t_damageCheckIndicator;

sqlite3 *handleOf(const QSqlDatabase &database)
{
    // The cast below reads the variant's storage as a sqlite3 pointer, so the type name is
    // compared first; another engine's handle ends as nullptr.
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

bool sqliteFileUnwritable(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    struct statvfs volume {};
    if (::statvfs(path.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return true;
    // Never opened here: closing it would drop the locks SQLite holds on it
    // in this process (OpenDatabaseFiles.h).
    struct statx st {};
    // A path that cannot be queried, or is no regular file, counts as not unwritable.
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_TYPE | STATX_MODE, &st) != 0 || !S_ISREG(st.stx_mode))
        return false;
    // One write bit for anybody is enough to pass: mode 0444 is unwritable, 0644 is not, whoever
    // runs the program.
    if ((st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // The mask tells whether the file system reports the attribute at all; only then does the bit
    // itself count.
    return (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
}

QString sqliteUnchangingFileUri(const QString &file)
{
    // The encoding turns a "?" or "#" in the file's name into an escape, so that the query begins
    // at "?immutable=1".
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded())
        + QStringLiteral("?immutable=1");
}

QStringList sqliteCompanionsOf(const QString &file)
{
    QStringList found;
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(file + QLatin1String(suffix)))
            found << file + QLatin1String(suffix);
    return found;
}

void removeCompanionsLeftEmpty(const QString &file, const QStringList &before)
{
    const QStringList found = sqliteCompanionsOf(file);
    // One companion with content keeps them all: an empty "-wal" stays beside a filled "-shm".
    if (std::any_of(found.begin(), found.end(), [](const QString &f) { return QFileInfo(f).size() != 0; }))
        return;
    for (const QString &companion : found)
        if (!before.contains(companion))
            QFile::remove(companion);
}

bool sqliteOpenedReadOnly(const QSqlDatabase &database)
{
    sqlite3 *sqlite = handleOf(database);
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, hence
    // the comparison with 1.
    return sqlite && sqlite3_db_readonly(sqlite, "main") == 1;
}

QString sqliteUnreadableReason(const QSqlDatabase &database)
{
    if (!handleOf(database))
        return {};
    // SQLite reads a file first when a statement needs it: the schema's
    // count reads its header and its first page.
    QSqlQuery q(database);
    if (q.exec(QStringLiteral("select count(*) from sqlite_master")) && q.next())
        return {};
    return databaseErrorMessage(database, q.lastError());
}

TSQLiteDamage sqliteDamageCheck(const QString &file, bool unchanging, std::chrono::milliseconds bound)
{
    // Made before the check and held until the return, so the window spans the whole run; without
    // a maker the callback below answers false.
    const std::unique_ptr<TLockWaitIndicator> window = t_damageCheckIndicator ? t_damageCheckIndicator() : nullptr;
    const TSQLiteCheck check = runSQLiteCheck(file, unchanging, QStringLiteral("PRAGMA quick_check(1)"),
                                              std::chrono::steady_clock::now() + bound,
                                              [&window] { return window && window->pulse(); });
    TSQLiteDamage found;
    switch (check.end) {
    case TSQLiteCheck::TEnd::Answered:
        // A result without rows gives an empty string here and so counts as damage too.
        if (check.rows.value(0) != QLatin1String("ok"))
            found.damage = QStringLiteral("Soubor databáze je poškozený (kontrola jeho stránek našla chyby).");
        break;
    case TSQLiteCheck::TEnd::Failed:
        found.damage = databaseErrorMessage(check.error);
        break;
    case TSQLiteCheck::TEnd::TimedOut:
        // The seconds are rounded up: 2500 ms reads as 3 s, and 1 ms as 1 s rather than 0.
        found.unchecked = QStringLiteral("Kontrola stránek souboru databáze nebyla dokončena, trvala déle než %1 s. "
                                         "Zda je soubor poškozený, nebylo zjištěno.")
                              .arg((bound.count() + 999) / 1000);
        break;
    case TSQLiteCheck::TEnd::Stopped:
        found.unchecked = QStringLiteral("Kontrola stránek souboru databáze byla zastavena. "
                                         "Zda je soubor poškozený, nebylo zjištěno.");
        break;
    }
    return found;
}

void setDamageCheckIndicator(std::function<std::unique_ptr<TLockWaitIndicator>()> make)
{
    t_damageCheckIndicator = std::move(make);
}
