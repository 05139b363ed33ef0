#include "SQLiteDatabaseFile.h"

#include "DatabaseErrors.h"
#include "SQLiteCheck.h"
#include "SQLiteHandle.h"
#include "SystemErrorText.h"
#include "TerminationSignal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

void removeCompanions(const QString &database)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(database + QLatin1String(suffix));
}

} // namespace

void copySQLiteDatabase(const QString &source, const QString &target, int busyTimeoutMs)
{
    if (!QFileInfo(source).isFile())
        throw ESQLiteFileError(QStringLiteral("Soubor databáze: \"%1\" neexistuje!").arg(source));
    QFile::remove(target);
    removeCompanions(target);
    TSQLiteHandle from(source, TSQLiteHandle::TMode::ReadOnly, busyTimeoutMs);
    TSQLiteHandle to(target, TSQLiteHandle::TMode::Create, busyTimeoutMs);
    sqlite3_backup *backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        to.fail(target);
    // One step copies every page inside one read transaction of the source:
    // the copy is the database as it stood at that moment.
    QElapsedTimer waited;
    waited.start();
    int rc;
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited.elapsed() > busyTimeoutMs || terminationRequested())
            break;
        QThread::msleep(20);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return;
    // The copy is what could not be written (a full disk, most often): the
    // message names it, and says the database itself was only read.
    const QString cause = (rc & 0xff) == SQLITE_FULL ? systemErrorInWords(ENOSPC)
                                                      : QString::fromUtf8(sqlite3_errstr(rc));
    throw ESQLiteFileError(QStringLiteral("Kopii databáze: \"%1\" nelze vytvořit v souboru: \"%2\" !\r%3\r"
                                          "Databáze byla jen čtena, nic v ní nebylo změněno.")
                               .arg(source, target, cause));
}

void checkSQLiteDatabase(const QString &file, const QStringList &requiredTables, const std::function<bool()> &stop,
                         std::chrono::milliseconds bound)
{
    const TSQLiteCheck check = runSQLiteCheck(file, false, QStringLiteral("PRAGMA integrity_check(5)"),
                                              std::chrono::steady_clock::now() + bound, stop);
    switch (check.end) {
    case TSQLiteCheck::TEnd::Stopped:
        throw EAbort(QString());
    case TSQLiteCheck::TEnd::TimedOut:
        throw ESQLiteFileError(QStringLiteral("Kontrola databáze: \"%1\" nebyla dokončena, trvala déle než %2 s. "
                                              "Databázi, o níž se neví, zda je celá, nelze použít.")
                                   .arg(file)
                                   .arg((bound.count() + 999) / 1000));
    case TSQLiteCheck::TEnd::Failed: {
        // So damaged that the check itself cannot read it, or no database at all.
        const QString words = databaseErrorMessage(check.error);
        if (check.errorCode != SQLITE_CORRUPT && check.errorCode != SQLITE_NOTADB)
            throw ESQLiteFileError(QStringLiteral("Databázi: \"%1\" nelze zkontrolovat!\r%2").arg(file, words));
        throw ESQLiteFileError(QStringLiteral("Databáze: \"%1\" je poškozená!\r%2").arg(file, words));
    }
    case TSQLiteCheck::TEnd::Answered:
        break;
    }
    if (check.rows != QStringList{QStringLiteral("ok")})
        throw ESQLiteFileError(
            QStringLiteral("Databáze: \"%1\" je poškozená!\r%2").arg(file, check.rows.join(QLatin1Char('\r'))));
    TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadOnly);
    QStringList present;
    for (const QVariant &v : db.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        present << v.toString().toUpper();
    QStringList missing;
    for (const QString &table : requiredTables)
        if (!present.contains(table.toUpper()))
            missing << table;
    if (!missing.isEmpty())
        throw ESQLiteFileError(QStringLiteral("Soubor: \"%1\" není databází této aplikace, chybí v něm tabulky: %2")
                                   .arg(file, missing.join(QStringLiteral(", "))));
}

bool sqliteDatabaseInUse(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    TSQLiteHandle probe(file, TSQLiteHandle::TMode::ReadWrite, 0);
    probe.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    if (sqlite3_exec(probe.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int rc = sqlite3_errcode(probe.get()) & 0xff;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return true;
        probe.fail(file);
    }
    probe.exec(QStringLiteral("COMMIT"));
    return false;
}

namespace {

// Everything the database committed goes into its file, and its write-ahead
// log is emptied: its journal files can then go without losing a row.
void checkpointSQLiteDatabase(const QString &database)
{
    TSQLiteHandle db(database, TSQLiteHandle::TMode::ReadWrite, 0);
    db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")); // a hot journal is rolled back here
    const QVariantList result = db.column(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!result.isEmpty() && result.first().toInt() != 0)
        throw ESQLiteFileError(
            QStringLiteral("Databáze: \"%1\" je otevřená jiným spojením nebo programem!").arg(database));
}

} // namespace

void syncFolderOf(const QString &file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void replaceSQLiteDatabase(const QString &checkedFile, const QString &database)
{
    if (sqliteDatabaseInUse(database))
        throw ESQLiteFileError(
            QStringLiteral("Databáze: \"%1\" je otevřená jiným spojením nebo programem!").arg(database));
    if (QFileInfo::exists(database))
        checkpointSQLiteDatabase(database);
    // What was written into the checked file goes with it, not in its journal.
    if (QFileInfo::exists(checkedFile + QStringLiteral("-wal")))
        checkpointSQLiteDatabase(checkedFile);
    // A failure says why in the program's words: the system's error of the
    // call that failed (a full disk above all), where the file knows no text.
    const auto failed = [](const QString &file, const QFileDevice &device, int error) {
        const QString words = fileErrorInWords(device);
        const bool untold = device.error() == QFileDevice::NoError || words.isEmpty() ||
                            words == QLatin1String("Unknown error");
        return ESQLiteFileError(QStringLiteral("%1: %2").arg(file, untold ? systemErrorInWords(error) : words));
    };
    QFile in(checkedFile);
    if (!in.open(QIODevice::ReadOnly))
        throw failed(checkedFile, in, errno);
    QSaveFile out(database);
    if (!out.open(QIODevice::WriteOnly))
        throw failed(database, out, errno);
    // The old file's permissions, or this user's alone for a new one.
    out.setPermissions(QFileInfo::exists(database) ? QFileInfo(database).permissions()
                                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            throw failed(database, out, errno);
    if (!out.flush())
        throw failed(database, out, errno);
    if (::fsync(out.handle()) != 0) {
        const int error = errno;
        out.cancelWriting();
        throw ESQLiteFileError(QStringLiteral("%1: %2").arg(database, systemErrorInWords(error)));
    }
    // The old journal files must never be applied to the new file; the old
    // database was checkpointed, so it stays whole without them until the
    // rename.
    removeCompanions(database);
    if (!out.commit())
        throw failed(database, out, errno);
    syncFolderOf(database);
}

int sqliteReplicaKind(const QString &file)
{
    TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadOnly);
    const int kind = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    return kind == 1 || kind == 2 ? kind : 0;
}

void setSQLiteReplicaKind(const QString &file, int kind)
{
    TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadWrite);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kind));
}
