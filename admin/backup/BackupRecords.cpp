/*
 * Keeps account of how backups and restores ended, in the database's event log and in the user's
 * own log. Failures of the database are swallowed, and the own log is written outside the guarded
 * part, so that it does not depend on the database. A restore takes the old rows into memory,
 * passes them on directly or as JSON in an audit, and adds those the target lacks. A backup holds
 * a locked file while it runs; a later scan settles the files whose lock is free by comparing the
 * archive's identity before and after.
 */
#include "BackupRecords.h"

#include "EventLog.h"
#include "OwnLog.h"
#include "RestoreSteps.h"
#include "SystemTableNames.h"
#include "TBackupHost.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TSystemTables.h"
#include "TerminationSignal.h"

#include "CarArchiveFormat.h"
#include "CarVolumeSet.h"
#include "WholeSaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <sys/stat.h>

namespace {

// A column's position here is its index in each carried row: 0 to 3 together identify a record, 1
// is a date and 2 a number on the way through JSON. Reordering the list breaks putInto(), toJson()
// and fromJson(); another column also needs the nines and the question marks changed.
const QString kColumns = QStringLiteral(
    "applicationID, GTimeStamp, GTimeStampAddValue, UserName, GComputerName, GNetUser, GCategory, GDecription, GComment");

} // namespace

QString backupFailedText(const QString &database, const QString &archive)
{
    // Both names go in with one arg() call, which replaces the marks in a single pass: a database
    // path that itself contains "%2" stays as it is.
    return QStringLiteral("Zálohování databáze se nezdařilo: (%1) --> %2").arg(database, archive);
}

QString firmBackupFailedText(const QString &firm)
{
    return QStringLiteral("Zálohování databáze firmy se nezdařilo: %1").arg(firm);
}

QString restoreNotDoneText(const QString &database, const QString &archive, bool replaced)
{
    return (replaced ? QStringLiteral("Obnova databáze nebyla dokončena: (\"%1\") ze zálohy (\"%2\")")
                     : QStringLiteral("Obnova databáze nebyla provedena: (\"%1\") ze zálohy (\"%2\")"))
        .arg(database, archive);
}

void recordBackupEvent(TBackupHost &host, const QString &description, const QString &comment)
{
    // A failure of the event log ends here, so that the line below still reaches the user's own
    // log.
    try {
        host.addRecordToLog(description, kBackupLogCategory, comment);
    } catch (...) {
    }
    appendToOwnLog(host.applicationID(), host.userName(), description, comment);
}

void recordInOwnBackupLog(const QString &description, const QString &comment)
{
    appendToOwnLog(QString(), QString(), description, comment);
}

void recordRestoreInFile(TBackupHost &host, const QString &file, const TBackupRecordsCarry &records,
                         const QString &description)
{
    // The carried rows go in before the event. Whatever fails is dropped, and the caller gets no
    // sign that the file lacks them.
    try {
        TConnectionString cs;
        cs.setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        cs.setValue(QStringLiteral("Data Source"), file);
        TConnection connection(cs.toString());
        connection.open();
        records.putInto(connection);
        DB_AddRecordToLog(&connection, host.applicationID(), host.userName(), description, kBackupLogCategory);
        connection.close();
    } catch (...) {
    }
}

void recordInOwnLogOf(TBackupHost &host, const QString &description)
{
    appendToOwnLog(host.applicationID(), host.userName(), description, QString());
}

void recordingFailure(TBackupHost &host, const std::function<QString()> &failure, const std::function<void()> &work)
{
    // EAbort has its own handler because a stop gets a fixed comment, chosen by whether the
    // program's end was requested by then. Both handlers rethrow with a bare throw, which keeps
    // the exception's type for the caller. An exception of another kind passes through without a
    // record.
    try {
        work();
    } catch (const EAbort &) {
        recordBackupEvent(host, failure(),
                          terminationRequested() ? QStringLiteral("Přerušeno ukončením programu.")
                                                 : QStringLiteral("Přerušeno uživatelem."));
        throw;
    } catch (const TGException &e) {
        recordBackupEvent(host, failure(), e.message());
        throw;
    }
}

void TBackupRecordsCarry::take(TConnection &connection)
{
    // Starts from nothing, so a second call replaces the rows of the first. A query that cannot be
    // prepared or run leaves the set empty and is no error for the caller.
    m_rows.clear();
    try {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select %1 from %2 where GCategory = ?").arg(kColumns, SystemTableNames::SYS_LOG)))
            return;
        q.addBindValue(kBackupLogCategory);
        if (!q.exec())
            return;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < 9; ++i)
                row << q.value(i);
            m_rows << row;
        }
    } catch (...) {
        // A reading broken off halfway is dropped, not carried as if it were whole.
        m_rows.clear();
    }
}

void TBackupRecordsCarry::putInto(TConnection &connection) const
{
    if (m_rows.isEmpty())
        return;
    try {
        QSqlQuery present(connection.database());
        QSqlQuery insert(connection.database());
        // A row with the same application, time, added value and user counts as already there,
        // which lets a next start repeat a copy that a kill cut short.
        if (!present.prepare(QStringLiteral("select count(*) from %1 where applicationID = ? and GTimeStamp = ? and "
                                            "GTimeStampAddValue = ? and UserName = ?")
                                 .arg(SystemTableNames::SYS_LOG)) ||
            !insert.prepare(QStringLiteral("insert into %1 (%2) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                .arg(SystemTableNames::SYS_LOG, kColumns)))
            return;
        for (const QVariantList &row : m_rows) {
            for (int i = 0; i < 4; ++i)
                present.bindValue(i, row[i]);
            // A check that fails is treated like a row found: the row is left out rather than
            // risked twice.
            if (!present.exec() || !present.next() || present.value(0).toInt() != 0)
                continue;
            present.finish();
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row[i]);
            // A row the database refuses is left out; the others still go.
            insert.exec();
        }
    } catch (...) {
    }
}

QJsonArray TBackupRecordsCarry::toJson() const
{
    QJsonArray rows;
    for (const QVariantList &row : m_rows) {
        QJsonArray values;
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &v = row[i];
            // Nulls stay apart from empty texts, so that fromJson() can restore them as nulls.
            if (v.isNull())
                values << QJsonValue();
            else if (i == 1)
                values << TConnection::sqliteDateTimeText(v.toDateTime());
            else if (i == 2)
                values << v.toInt();
            else
                values << v.toString();
        }
        rows << values;
    }
    return rows;
}

TBackupRecordsCarry TBackupRecordsCarry::fromJson(const QJsonArray &rows)
{
    TBackupRecordsCarry carry;
    for (const QJsonValue &r : rows) {
        const QJsonArray values = r.toArray();
        // putInto() binds by position to nine marks, so a row of any other length is dropped.
        if (values.size() != 9)
            continue;
        QVariantList row;
        for (int i = 0; i < values.size(); ++i) {
            const QJsonValue v = values[i];
            // The null keeps its column's type: a date at position 1, an integer at 2, a string
            // elsewhere.
            if (v.isNull())
                row << QVariant(QMetaType(i == 2 ? QMetaType::Int : i == 1 ? QMetaType::QDateTime : QMetaType::QString));
            else if (i == 1)
                row << TConnection::parseDateTimeText(v.toString());
            else if (i == 2)
                row << v.toInt();
            else
                row << v.toString();
        }
        carry.m_rows << row;
    }
    return carry;
}

namespace {

// Whether the database holds the event of a restore that went well since the
// audit was made: the restore wrote it before a kill took its journal away.
bool finishedRestoreRecorded(TConnection &connection, const QJsonObject &audit)
{
    const QDateTime started = TConnection::parseDateTimeText(audit.value(QStringLiteral("started")).toString());
    if (!started.isValid())
        return false;
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select count(*) from %1 where GCategory = ? and GTimeStamp >= ? and GDecription like ?")
                       .arg(SystemTableNames::SYS_LOG)))
        return false;
    q.addBindValue(kBackupLogCategory);
    // SQLite has no date type, so the start is bound there as text in the form
    // sqliteDateTimeText() gives; other databases get a real date and time.
    q.addBindValue(connection.isSQLite() ? QVariant(TConnection::sqliteDateTimeText(started)) : QVariant(started));
    // The last percent sign is LIKE's wildcard: a finished restore since the start counts whatever
    // database and archive it names. The texts of unfinished ones begin with "Obnova" and do not
    // match.
    q.addBindValue(QStringLiteral("Provedena obnova databáze (%"));
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

QString finishedRestoreDescription(const QJsonObject &audit)
{
    return QStringLiteral("Provedena obnova databáze (\"%1\") ze zálohy (\"%2\")")
        .arg(audit.value(QStringLiteral("database")).toString(), audit.value(QStringLiteral("archive")).toString());
}

} // namespace

void recordFinishedRestoreIn(const QJsonObject &audit, const QString &connectionString, const QString &comment)
{
    if (audit.isEmpty())
        return;
    try {
        TConnection connection(connectionString);
        connection.open();
        // The restored database would go back in time without the records
        // of the backups before it.
        TBackupRecordsCarry::fromJson(audit.value(QStringLiteral("records")).toArray()).putInto(connection);
        // A lookup that fails counts as not found, so a doubtful case gives a second event rather
        // than none.
        if (!finishedRestoreRecorded(connection, audit))
            DB_AddRecordToLog(&connection, audit.value(QStringLiteral("applicationID")).toString(),
                              audit.value(QStringLiteral("userName")).toString(), finishedRestoreDescription(audit),
                              kBackupLogCategory, comment);
        connection.close();
    } catch (...) {
    }
}

QJsonObject restoreAudit(TBackupHost &host, const QString &database, const QString &archive,
                         const TBackupRecordsCarry &records)
{
    QJsonObject audit;
    // This time is the lower bound finishedRestoreRecorded() uses: with an audit made at 10:05,
    // the event of a restore finished at 10:00 does not count.
    audit.insert(QStringLiteral("started"), TConnection::sqliteDateTimeText(QDateTime::currentDateTime()));
    audit.insert(QStringLiteral("applicationID"), host.applicationID());
    audit.insert(QStringLiteral("userName"), host.userName());
    audit.insert(QStringLiteral("database"), database);
    audit.insert(QStringLiteral("archive"), archive);
    audit.insert(QStringLiteral("records"), records.toJson());
    return audit;
}

void recordRecoveredRestore(const QJsonObject &audit, const QString &connectionString, TRecoveredRestore outcome,
                            const QString &message)
{
    if (audit.isEmpty()) {
        recordInOwnBackupLog(message);
        return;
    }
    const QString applicationID = audit.value(QStringLiteral("applicationID")).toString();
    const QString userName = audit.value(QStringLiteral("userName")).toString();
    if (outcome == TRecoveredRestore::Finished) {
        recordFinishedRestoreIn(audit, connectionString, message);
        appendToOwnLog(applicationID, userName, finishedRestoreDescription(audit), message);
        return;
    }
    // Untouched gives "nebyla provedena" (not carried out); PutBack and Broken both give "nebyla
    // dokončena" (not completed).
    const QString description =
        restoreNotDoneText(audit.value(QStringLiteral("database")).toString(),
                           audit.value(QStringLiteral("archive")).toString(), outcome != TRecoveredRestore::Untouched);
    try {
        TConnection connection(connectionString);
        connection.open();
        DB_AddRecordToLog(&connection, applicationID, userName, description, kBackupLogCategory, message);
        connection.close();
    } catch (...) {
        // The database cannot be reached: the user's own log has it.
    }
    appendToOwnLog(applicationID, userName, description, message);
}

namespace {

const QString kPendingSuffix = QStringLiteral(".backup");

QString withoutPasswords(const QString &connectionString)
{
    const TConnectionString given(connectionString);
    TConnectionString kept;
    for (const QString &key : given.keys())
        if (!TConnectionString::isPasswordKey(key))
            kept.setValue(key, given.value(key));
    return kept.toString();
}

QString pendingLockOf(const QString &recordFile)
{
    // The lock lies beside its record under the same stem: "4f2a.backup" has "4f2a.lock". The name
    // must end in kPendingSuffix, since its length is cut off unchecked.
    return recordFile.left(recordFile.size() - kPendingSuffix.size()) + QStringLiteral(".lock");
}

// Whether the database holds the event since the backup began: the backup
// wrote it before a kill took its file away.
// What tells a file from another of the same name ("" when there is none).
QString fileIdentity(const QString &path)
{
    // The text joins device, inode, modification time and size, as in
    // "2049:131:1700000000.25:4096", where 25 is nanoseconds; it is only compared for equality, so
    // they need no padding. A folder under the name counts as no file.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1:%2:%3.%4:%5")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_size));
}

// Looks for the exact description at or after the start, so that an earlier backup with the same
// names does not stand for this one: for a start at 22:00 today, yesterday's event is passed over.
// A query that fails answers false, and the caller then writes the event.
bool backupRecorded(TConnection &connection, const QDateTime &started, const QString &description)
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select count(*) from %1 where GCategory = ? and GTimeStamp >= ? and GDecription = ?")
                       .arg(SystemTableNames::SYS_LOG)))
        return false;
    q.addBindValue(kBackupLogCategory);
    q.addBindValue(connection.isSQLite() ? QVariant(TConnection::sqliteDateTimeText(started)) : QVariant(started));
    // As the event log stores it, cut to its column.
    q.addBindValue(TSystemTables::clipToColumn(SystemTableNames::SYS_LOG, QStringLiteral("GDecription"), description));
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

} // namespace

QString TPendingBackupRecord::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/backup-records");
}

// The lock is taken before the file exists, so that a scan by another copy of the program does not
// find a running backup's file unlocked. The members are set last: an early return leaves m_file
// empty, which tells the destructor that there is nothing to remove.
TPendingBackupRecord::TPendingBackupRecord(TBackupHost &host, const QString &made, const QString &notMade,
                                           const QString &archive)
{
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString file = folder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128) + kPendingSuffix;
    auto lock = std::make_unique<QLockFile>(pendingLockOf(file));
    // Zero turns off expiry by age; by default QLockFile treats a lock older than 30 seconds as
    // stale, and a backup may run longer. A lock whose process has died can still be taken, which
    // the next start relies on.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return;
    QJsonObject o;
    o.insert(QStringLiteral("started"), TConnection::sqliteDateTimeText(QDateTime::currentDateTime()));
    // The archive there before: a packing puts a new file in its place.
    o.insert(QStringLiteral("previousArchive"), fileIdentity(car::volumeFileName(archive, 0)));
    // The database by its name and server, never its password (read again
    // where the program keeps it when the record is used).
    o.insert(QStringLiteral("connectionString"), withoutPasswords(host.connection().connectionString()));
    o.insert(QStringLiteral("applicationID"), host.applicationID());
    o.insert(QStringLiteral("userName"), host.userName());
    o.insert(QStringLiteral("made"), made);
    o.insert(QStringLiteral("notMade"), notMade);
    o.insert(QStringLiteral("archive"), car::volumeFileName(archive, 0));
    QSaveFile out(file);
    // The permissions are narrowed before the contents are written. An empty answer from
    // commitWhole() means success; after anything else the lock is given back and the object holds
    // no record.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(QJsonDocument(o).toJson()) < 0 || !commitWhole(out).isEmpty()) {
        lock->unlock();
        return;
    }
    m_file = file;
    m_lock = std::move(lock);
}

TPendingBackupRecord::~TPendingBackupRecord()
{
    if (m_file.isEmpty())
        return;
    // Removed while the lock is still held: if it were unlocked first, a program starting just
    // then could take the file and record an ended backup as interrupted.
    QFile::remove(m_file);
    m_lock->unlock();
    // No empty folder stays behind (another backup's record keeps it).
    QDir().rmdir(folder());
}

// Each record is settled in a fixed order: lock, finish or clear the packing, compare the archive,
// write the event, delete the file. A kill on the way leaves the file for another run, and
// backupRecorded() then keeps the database from getting the event twice.
QStringList recordInterruptedBackups(const std::function<QString(const QString &)> &withPassword)
{
    QStringList messages;
    const QDir dir(TPendingBackupRecord::folder());
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(kPendingSuffix))
            continue;
        const QString file = dir.filePath(name);
        QLockFile lock(pendingLockOf(file));
        lock.setStaleLockTime(0);
        // A lock this program cannot take belongs to a backup that runs.
        if (!lock.tryLock(0))
            continue;
        QFile in(file);
        // A record that cannot be read or parsed gives an empty object: no archive folder is
        // touched, the empty description keeps anything from being recorded, and the file is still
        // deleted.
        const QJsonObject o =
            in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.readAll()).object() : QJsonObject();
        in.close();
        const QDateTime started = TConnection::parseDateTimeText(o.value(QStringLiteral("started")).toString());
        const QString archivePath = o.value(QStringLiteral("archive")).toString();
        // Killed as its volumes were put in place: they go in place now (or
        // only the empty hidden folder they were put in place from goes).
        // Killed while it wrote them: the partial volumes go, with those of
        // any other archive's killed packing in the folder.
        if (!archivePath.isEmpty()) {
            const QString archiveFolder = QFileInfo(archivePath).absolutePath();
            try {
                finishInterruptedVolumeSwitches(archiveFolder);
            } catch (const TGException &) {
                // The next packing in the folder tries again.
            }
            removeStaleVolumeSets(archiveFolder);
        }
        // Read only after the step above, which may just have put the new volume in place. No file
        // before and one now means made, as does a changed identity; the same identity, or no file
        // now, means not made.
        const QString archive = fileIdentity(archivePath);
        const bool made = started.isValid() && !archive.isEmpty() &&
                          archive != o.value(QStringLiteral("previousArchive")).toString();
        const QString description = o.value(made ? QStringLiteral("made") : QStringLiteral("notMade")).toString();
        const QString comment = made ? QStringLiteral("Zaznamenáno při dalším spuštění programu, který byl ukončen "
                                                      "po uložení archívu.")
                                     : QStringLiteral("Program byl ukončen dříve, než archív uložil.");
        if (!description.isEmpty()) {
            const QString applicationID = o.value(QStringLiteral("applicationID")).toString();
            const QString userName = o.value(QStringLiteral("userName")).toString();
            try {
                const QString kept = o.value(QStringLiteral("connectionString")).toString();
                TConnection connection(withPassword ? withPassword(kept) : kept);
                connection.open();
                if (!backupRecorded(connection, started, description))
                    DB_AddRecordToLog(&connection, applicationID, userName, description, kBackupLogCategory, comment);
                connection.close();
            } catch (...) {
                // The database cannot be reached: the user's own log has it.
            }
            appendToOwnLog(applicationID, userName, description, comment);
            messages << description + QLatin1Char('\r') + comment;
        }
        // The record goes even when the database could not be reached, so its event log is not
        // tried again at a later start.
        QFile::remove(file);
        lock.unlock();
    }
    QDir().rmdir(TPendingBackupRecord::folder());
    return messages;
}
