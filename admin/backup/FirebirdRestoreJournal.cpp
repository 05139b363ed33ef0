/*
 * Keeps a JSON record on disk of each restore that replaces a database, so that a later start can
 * tell how far a killed one got. A restore takes fresh paths from start(), calls save() before its
 * work begins and again once the phase is Replacing, and ends with remove(). Recovery reads the
 * records back through pending(). A lock file beside the record, held from the first save() on,
 * tells a running restore from an abandoned one.
 */
#include "FirebirdRestoreJournal.h"

#include "FirebirdBackup.h"
#include "WholeSaveFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

// pending() picks records by this ending alone, which keeps the safety backups, logs and locks of
// the same folder out of its list.
const QString kSuffix = QStringLiteral(".restore");
const QString kLockSuffix = QStringLiteral(".lock");

QString lockFileOf(const QString &recordFile)
{
    // Cuts by length without checking the ending, so the name must end in kSuffix: "1f3a.restore"
    // loses 8 characters and becomes "1f3a.lock".
    return recordFile.left(recordFile.size() - kSuffix.size()) + kLockSuffix;
}

// The record's lock file; a lock whose program is gone is taken over, however old.
std::shared_ptr<QLockFile> lockOf(const QString &recordFile)
{
    auto lock = std::make_shared<QLockFile>(lockFileOf(recordFile));
    // With Qt's default of 30 seconds, another copy of the program could take the lock of a
    // restore that runs longer.
    lock->setStaleLockTime(0);
    return lock;
}

QString phaseName(TFirebirdRestoreJournal::TPhase phase)
{
    return phase == TFirebirdRestoreJournal::TPhase::Replacing ? QStringLiteral("replacing") : QStringLiteral("checking");
}

} // namespace

QString TFirebirdRestoreJournal::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/restore-safety");
}

// Writes no record and takes no lock yet: the caller fills in scratch and audit first, then calls
// save().
TFirebirdRestoreJournal TFirebirdRestoreJournal::start(const QString &database, const QString &user,
                                                       const QString &password)
{
    // The safety backups hold the whole database: this user's folder alone.
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A fresh UUID for each restore keeps two restores of the same database from sharing files.
    const QString base = folder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    TFirebirdRestoreJournal journal;
    journal.database = database;
    journal.user = user;
    journal.password = password;
    journal.safetyFile = base + QStringLiteral(".fbk");
    journal.logFile = base + QStringLiteral(".log");
    journal.file = base + kSuffix;
    return journal;
}

QList<TFirebirdRestoreJournal> TFirebirdRestoreJournal::pending()
{
    QList<TFirebirdRestoreJournal> found;
    const QDir dir(folder());
    // Compared by hand: a name filter would compile a regular expression at every start.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(kSuffix))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Text that does not parse gives an empty object, so the database name stays empty and the
        // record is passed over below, before its lock is tried.
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        TFirebirdRestoreJournal journal;
        journal.database = o.value(QStringLiteral("database")).toString();
        journal.user = o.value(QStringLiteral("user")).toString();
        // Written by an older version; a record holds no password now.
        journal.password = o.value(QStringLiteral("password")).toString();
        journal.scratch = o.value(QStringLiteral("scratch")).toString();
        journal.safetyFile = o.value(QStringLiteral("safetyFile")).toString();
        journal.logFile = o.value(QStringLiteral("logFile")).toString();
        journal.created = o.value(QStringLiteral("created")).toString();
        for (const QJsonValue &table : o.value(QStringLiteral("tables")).toArray())
            journal.tables << table.toString();
        // A missing or unknown word counts as Checking.
        journal.phase = o.value(QStringLiteral("phase")).toString() == phaseName(TPhase::Replacing) ? TPhase::Replacing
                                                                                                    : TPhase::Checking;
        journal.audit = o.value(QStringLiteral("audit")).toObject();
        journal.file = file.fileName();
        if (journal.database.isEmpty())
            continue;
        // A lock this program cannot take belongs to a restore that runs.
        std::shared_ptr<QLockFile> lock = lockOf(journal.file);
        // Does not wait. A lock taken here stays with the journal and its copies, so another copy
        // of the program sees the record as running while this one recovers it.
        if (lock->tryLock(0))
            journal.lock = std::move(lock);
        else
            journal.running = true;
        found << journal;
    }
    return found;
}

void TFirebirdRestoreJournal::save()
{
    // The lock comes before the record, so no other copy can find the record of a live restore
    // unlocked. The second save() keeps the lock it has.
    if (!lock) {
        std::shared_ptr<QLockFile> own = lockOf(file);
        if (!own->tryLock(0))
            throw EFirebirdBackupError(
                QStringLiteral("Záznam o obnově databáze nelze zapsat do souboru: \"%1\" !").arg(lockFileOf(file)));
        lock = std::move(own);
    }
    QJsonObject o;
    o.insert(QStringLiteral("database"), database);
    o.insert(QStringLiteral("user"), user);
    o.insert(QStringLiteral("scratch"), scratch);
    o.insert(QStringLiteral("safetyFile"), safetyFile);
    o.insert(QStringLiteral("logFile"), logFile);
    o.insert(QStringLiteral("created"), created);
    o.insert(QStringLiteral("tables"), QJsonArray::fromStringList(tables));
    o.insert(QStringLiteral("phase"), phaseName(phase));
    o.insert(QStringLiteral("audit"), audit);
    // It names the database and its safety backup: this user's eyes only.
    QSaveFile out(file);
    // The first step to fail ends the chain. QSaveFile leaves the earlier record in place until
    // the commit, and the permissions are narrowed before any content is written.
    const QString failure = !out.open(QIODevice::WriteOnly) ||
                                    !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                                    out.write(QJsonDocument(o).toJson()) < 0
                                ? out.errorString()
                                : commitWhole(out);
    if (!failure.isEmpty())
        throw EFirebirdBackupError(
            QStringLiteral("Záznam o obnově databáze nelze zapsat do souboru: \"%1\" !\r").arg(file) + failure);
}

// The safety backup goes too, so call this only when the database is whole or was never touched.
// The record is deleted after the files it names: killed in between, the next start still finds
// it. The lock is released last.
void TFirebirdRestoreJournal::remove() const
{
    QFile::remove(safetyFile);
    QFile::remove(logFile);
    QFile::remove(file);
    if (lock)
        lock->unlock();
}
