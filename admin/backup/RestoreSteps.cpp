#include "RestoreSteps.h"

#include "BackupRecords.h"
#include "BesideWindows.h"
#include "Compress.h"
#include "SQLiteDatabaseFile.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TerminationSignal.h"
#include "WaitCursor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <unistd.h>

const QString kBackupLogCategory = QStringLiteral("Zálohování/obn. databáze");
const QString kCannotRestore = QStringLiteral("\rDatabázi nelze z archívu obnovit!");

namespace {

// "kvorix-backup-<pid>-XXXXXX": the process that works in the folder.
const QString kFolderPrefix = QStringLiteral("kvorix-backup-");

bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

} // namespace

void removeStaleBackupFolders()
{
    const QDir temp(QDir::tempPath());
    // The names are compared here, not by a name filter: the filter is a
    // regular expression compiled and run on every name of the temporary
    // folder, at every start of the program.
    for (const QFileInfo &entry : temp.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (!entry.fileName().startsWith(kFolderPrefix) || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        const QString rest = entry.fileName().mid(kFolderPrefix.size());
        bool isNumber = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        // A folder of the older form names no process: it is stale once a day old.
        const bool stale = isNumber && rest.contains(QLatin1Char('-'))
                               ? !processRuns(pid)
                               : entry.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600;
        if (stale)
            QDir(entry.filePath()).removeRecursively();
    }
}

std::unique_ptr<QTemporaryDir> privateBackupFolder()
{
    removeStaleBackupFolders();
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix +
                                                  QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!folder->isValid())
        throw ECompressionManagerError(QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r%2")
                                           .arg(QDir::tempPath(), folder->errorString()));
    return folder;
}

QString fileNamePart(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList applicationTables()
{
    return {SystemTableNames::SYS_DDEF, SystemTableNames::SYS_USR};
}

void checkUnpackedDatabase(const QString &unpacked)
{
    try {
        checkSQLiteDatabase(unpacked, applicationTables());
    } catch (const ESQLiteFileError &e) {
        throw ECompressionManagerError(e.message() + kCannotRestore);
    }
}

void refuseWhenOthersConnected(TBackupHost &host, const QString &connectionString)
{
    const QStringList others = host.otherConnectedComputers(connectionString);
    if (!others.isEmpty())
        throw ECompressionManagerError(
            QStringLiteral("K databázi jsou připojeny další počítače: %1\rDatabázi nelze obnovit, dokud jsou připojeny!")
                .arg(others.join(QStringLiteral(", "))));
}

TUnpackedDatabase unpackDatabaseForRestore(TBackupHost &host, TCompressionManager &manager,
                                           const TRestoreArchive &archive, const std::function<void()> &unpack)
{
    TUnpackedDatabase unpacked{privateBackupFolder(), QString()};
    manager.ArchiveFileName = archive.archive;
    manager.Directory = unpacked.folder->path();
    manager.RestorePaths = false;
    manager.OverwriteWithoutAsking = true;
    unpack();

    // Nothing is touched before the archive has given a sound database of
    // this application and nobody else works with the database.
    TWaitCursorScope waitCursor;
    if (manager.Comment.isEmpty())
        throw ECompressionManagerError(archive.noNameText.arg(archive.archive) + kCannotRestore);
    const QString name = fileNamePart(manager.Comment);
    if (!archive.requiredName.isEmpty() && name != archive.requiredName)
        throw ECompressionManagerError(archive.otherNameRefusal(manager.Comment) + kCannotRestore);
    unpacked.file = unpacked.folder->filePath(name);
    if (name.isEmpty() || name == QLatin1String("..") || !QFileInfo(unpacked.file).isFile())
        throw ECompressionManagerError(
            QStringLiteral("Ze zdrojového archívu: \"%1\" nebyl rozbalen předpokládaný soubor databáze: \"%2\" !")
                .arg(archive.archive, manager.Comment) +
            kCannotRestore);
    if (archive.sqliteFile) {
        if (archive.checking)
            archive.checking();
        runBesideWindows([&] { checkUnpackedDatabase(unpacked.file); });
    }
    refuseWhenOthersConnected(host, archive.connectionString);
    // A program asked to end (SIGTERM) meanwhile replaces nothing.
    if (terminationRequested())
        throw EAbort(QString());
    return unpacked;
}

QString restoreDoneText(int replicaKind, const QString &database, const QString &archive)
{
    return (replicaKind >= 2 ? QStringLiteral("Provedena obnova repliky databáze (\"%1\") ze zálohy (\"%2\")")
                             : QStringLiteral("Provedena obnova databáze (\"%1\") ze zálohy (\"%2\")"))
        .arg(database, archive);
}

int replaceDatabaseFile(TBackupHost &host, const QString &unpacked, const QString &database, const QString &archive,
                        const TBackupRecordsCarry *openDatabaseRecords)
{
    if (terminationRequested())
        throw EAbort(QString());
    const int kind = sqliteReplicaKind(unpacked);
    runBesideWindows([&] {
        if (openDatabaseRecords)
            recordRestoreInFile(host, unpacked, *openDatabaseRecords, restoreDoneText(kind, database, archive));
        try {
            replaceSQLiteDatabase(unpacked, database);
        } catch (const ESQLiteFileError &e) {
            throw ECompressionManagerError(
                QStringLiteral("Chyba při přepisu původního souboru databáze: \"%1\" rozbaleným souborem: \"%2\" !\r")
                    .arg(database, QFileInfo(unpacked).fileName()) +
                e.message() + QStringLiteral("\rPůvodní databáze zůstala beze změny.") + kCannotRestore);
        }
    });
    return kind;
}

void finishRestoredDatabase(TBackupHost &host, const QString &connectionString, const QString &database,
                            const QString &archive, int replicaKind, bool recordedInDatabase)
{
    const QString done = restoreDoneText(replicaKind, database, archive);
    if (recordedInDatabase)
        recordInOwnLogOf(host, done);
    else
        recordBackupEvent(host, done);
    // Replicas and their design master are never restructured.
    if (replicaKind == 0) {
        TConnection restored(connectionString);
        restored.open();
        host.upgradeRestoredDatabase(restored);
        restored.close();
    }
}

void refuseArchiveOverDatabase(const QString &archive, const QString &database)
{
    const QString target = QFileInfo(archive).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(database).canonicalFilePath())
        throw ECompressionManagerError(
            QStringLiteral("Cílový soubor zálohy: \"%1\" je soubor zálohované databáze!\rZáloha nebyla vytvořena.").arg(archive));
}

namespace {

// The key of an attendance row, the same text for the same row of two
// databases of one platform.
size_t attendanceKey(const QSqlQuery &q)
{
    QString key;
    for (int column = 0; column < 4; ++column) {
        const QVariant v = q.value(column);
        key += v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs) : v.toString();
        key += QChar(0x1f);
    }
    return qHash(key, 0x6b766f72);
}

QDateTime punchMoment(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : TConnection::parseDateTimeText(v.toString());
}

const QString kAttendanceKeys =
    QStringLiteral("select RC, OsobniCislo, DatumNastupu, DatumCasOperace from PuvodniDochazka");

} // namespace

std::optional<TAttendanceLoss> attendanceDroppedByRestore(const QString &database, const QString &restored)
{
    std::optional<TAttendanceLoss> loss;
    runBesideWindows([&] {
        try {
            // The rows of the restored database, by key: 8 bytes a row (two
            // different rows that share a key's hash are one chance in 2^64).
            std::vector<size_t> kept;
            {
                TConnection connection(restored);
                connection.open();
                {
                    QSqlQuery q(connection.database());
                    q.setForwardOnly(true);
                    if (!q.exec(kAttendanceKeys))
                        return;
                    while (q.next())
                        kept.push_back(attendanceKey(q));
                }
                connection.close();
            }
            std::sort(kept.begin(), kept.end());
            TAttendanceLoss found;
            TConnection connection(database);
            connection.open();
            {
                QSqlQuery q(connection.database());
                q.setForwardOnly(true);
                if (!q.exec(kAttendanceKeys + QStringLiteral(" where VlozenoManualne = 0")))
                    return;
                while (q.next()) {
                    if (std::binary_search(kept.begin(), kept.end(), attendanceKey(q)))
                        continue;
                    const QDateTime moment = punchMoment(q.value(3));
                    ++found.count;
                    if (!found.first.isValid() || moment < found.first)
                        found.first = moment;
                    if (!found.last.isValid() || moment > found.last)
                        found.last = moment;
                }
            }
            connection.close();
            loss = found;
        } catch (const TGException &) {
            // Not known: the question goes without the count.
        }
    });
    return loss;
}

QString attendanceLostText(const std::optional<TAttendanceLoss> &loss, const QDateTime &backupMade)
{
    if (!loss)
        return {};
    const QLocale locale;
    const QString made = backupMade.isValid()
                             ? QStringLiteral(" (%1)").arg(locale.toString(backupMade, QLocale::ShortFormat))
                             : QString();
    if (loss->count == 0)
        return QStringLiteral("Od vytvoření zálohy%1 nebyly z terminálů načteny žádné záznamy docházky.").arg(made);
    return QStringLiteral("Ztraceny budou záznamy docházky načtené z terminálů od vytvoření zálohy%1: %2, "
                          "z doby od %3 do %4. Terminály je znovu nevydají.")
        .arg(made)
        .arg(loss->count)
        .arg(locale.toString(loss->first, QLocale::ShortFormat), locale.toString(loss->last, QLocale::ShortFormat));
}
