#include "RestoreSteps.h"

#include "BackupRecords.h"
#include "BesideWindows.h"
#include "Compress.h"
#include "SQLiteDatabaseFile.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TUserSQLGuard.h"
#include "TerminationSignal.h"
#include "WaitCursor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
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

void checkUnpackedDatabase(const QString &unpacked, const std::function<bool()> &stop)
{
    try {
        checkSQLiteDatabase(unpacked, applicationTables(), stop);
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
        runBesideWindows([&] { checkUnpackedDatabase(unpacked.file, archive.stopRequested); });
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

// A row's key (the columns the statement reads), the same for the same row of
// two databases of one platform.
size_t rowKey(const QSqlQuery &q, int columns)
{
    QString key;
    for (int column = 0; column < columns; ++column) {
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

// What the restore drops that terminals gave: punches, and passages of cards
// the database knew no one by (a passage of a known card is a punch too). Each
// is keyed by its first columns; the last one is the moment.
struct TDroppedKind {
    QString table;
    QString keys;      // the columns that key a row, the moment last
    int columns;
    QString ownRows;   // which rows of the database count
};
const TDroppedKind kPunches{QStringLiteral("PuvodniDochazka"),
                            QStringLiteral("RC, OsobniCislo, DatumNastupu, DatumCasOperace"), 4,
                            QStringLiteral("VlozenoManualne = 0")};
const TDroppedKind kUnknownPassages{QStringLiteral("HistoriePruchodu"),
                                    QStringLiteral("Terminal, Karta, DatumCasPruchodu"), 3,
                                    QStringLiteral("VlozenoManualne = 0 and RC is null")};

// The most rows read of a table (8 bytes each kept): past it the loss is not known.
constexpr qint64 kMostRows = 10'000'000;

// Whether a trigger of its own hangs on the table. The program makes none on
// the attendance tables read here (name keys and their TK_… triggers are the
// persons' alone): a trigger of that name on them is another's all the same.
bool foreignTriggerOn(TConnection &connection, const QString &table)
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (connection.isFirebird()) {
        q.prepare(QStringLiteral("select count(*) from rdb$triggers where rdb$relation_name = ? "
                                 "and coalesce(rdb$system_flag, 0) = 0"));
        q.addBindValue(table.toUpper());
    } else {
        q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'trigger' and tbl_name = ? "
                                 "collate nocase"));
        q.addBindValue(table);
    }
    // A catalogue that cannot be read is no database of the program's.
    return !q.exec() || !q.next() || q.value(0).toInt() > 0;
}

// A table of the name is there, and it is a plain table: a view, a virtual
// table or a table computed from others in its place could make a read of it
// endless. In a restored database (foreign) that refuses the restore, and so
// does a trigger on it, which would run foreign work at each punch the
// program then writes; in the database itself it leaves the loss unknown.
// False when there is none of the name.
bool plainTableThere(TConnection &connection, const QString &table, bool foreign)
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    bool plain = true;
    if (connection.isFirebird()) {
        q.prepare(QStringLiteral("select r.rdb$view_blr, r.rdb$relation_type, "
                                 "(select count(*) from rdb$relation_fields f join rdb$fields d "
                                 "on d.rdb$field_name = f.rdb$field_source "
                                 "where f.rdb$relation_name = r.rdb$relation_name and d.rdb$computed_blr is not null) "
                                 "from rdb$relations r where r.rdb$relation_name = ?"));
        q.addBindValue(table.toUpper());
        if (!q.exec() || !q.next())
            return false;
        plain = q.isNull(0) && q.value(1).toInt() == 0 && q.value(2).toInt() == 0;
    } else {
        q.prepare(QStringLiteral("select type, lower(coalesce(sql, '')) from sqlite_master "
                                 "where type in ('table', 'view') and name = ? collate nocase"));
        q.addBindValue(table);
        if (!q.exec() || !q.next())
            return false;
        plain = q.value(0).toString() == QLatin1String("table") &&
                !q.value(1).toString().simplified().startsWith(QLatin1String("create virtual"));
    }
    q.finish();
    if (!foreign)
        return plain;
    if (!plain)
        throw ECompressionManagerError(
            QStringLiteral("Databáze v archívu nemá tabulku %1: na jejím místě je pohled nebo jiný objekt, jehož "
                           "čtení nemusí skončit. Taková databáze není databází programu.")
                .arg(table) +
            kCannotRestore);
    if (foreignTriggerOn(connection, table))
        throw ECompressionManagerError(
            QStringLiteral("Databáze v archívu má u tabulky %1 spoušť (trigger), jakou program nezakládá: spouštěla "
                           "by cizí příkazy při každém zápisu do tabulky. Taková databáze není databází programu.")
                .arg(table) +
            kCannotRestore);
    return true;
}

// Reads the keys of a table's rows within the bound of foreign statements
// (time, the Storno and SIGTERM through the thread's TStatementStop), each to
// found; false when they could not all be read (the loss is then not known).
// Raises EAbort when the reading was stopped.
bool readKeys(TConnection &connection, const QString &statement, int columns,
              const std::function<void(const QSqlQuery &, size_t key)> &found)
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    TGuardedWorkTime time;
    qint64 rows = 0;
    bool whole = true;
    {
        TGuardedWork work(connection.database(), time);
        if (q.exec(statement)) {
            while (q.next()) {
                if (++rows > kMostRows) {
                    whole = false;
                    break;
                }
                found(q, rowKey(q, columns));
            }
        }
        whole = whole && !q.lastError().isValid();
    }
    if (TStatementStop::current()->stopped())
        throw EAbort(QString());
    return whole;
}

} // namespace

std::optional<TAttendanceLoss> attendanceDroppedByRestore(const QString &database, const QString &restored,
                                                          const std::function<bool()> &stopRequested)
{
    std::optional<TAttendanceLoss> loss;
    runBesideWindows([&] {
        // Every statement on either database is bounded and ends at the
        // Storno or when the program is asked to end.
        const TStatementStop stop([&stopRequested] {
            return terminationRequested() || (stopRequested && stopRequested());
        });
        try {
            TAttendanceLoss found;
            TConnection restoredConnection(restored);
            restoredConnection.open();
            TConnection connection(database);
            connection.open();
            for (const TDroppedKind *kind : {&kPunches, &kUnknownPassages}) {
                const int columns = kind->columns;
                // Only plain tables are read. Without punches the loss is not
                // known; passages only later versions keep.
                if (!plainTableThere(restoredConnection, kind->table, true) ||
                    !plainTableThere(connection, kind->table, false)) {
                    if (kind == &kPunches)
                        return;
                    continue;
                }
                const QString select = QStringLiteral("select %1 from %2").arg(kind->keys, kind->table);
                // The rows of the restored database, by key: 8 bytes a row
                // (two different rows that share a key's hash are one chance
                // in 2^64).
                std::vector<size_t> kept;
                if (!readKeys(restoredConnection, select, columns,
                              [&kept](const QSqlQuery &, size_t key) { kept.push_back(key); }))
                    return;
                std::sort(kept.begin(), kept.end());
                const bool whole = readKeys(
                    connection, select + QStringLiteral(" where ") + kind->ownRows, columns,
                    [&](const QSqlQuery &q, size_t key) {
                        if (std::binary_search(kept.begin(), kept.end(), key))
                            return;
                        if (kind != &kPunches) {
                            ++found.unknownPassages;
                            return;
                        }
                        const QDateTime moment = punchMoment(q.value(columns - 1));
                        ++found.count;
                        if (!found.first.isValid() || moment < found.first)
                            found.first = moment;
                        if (!found.last.isValid() || moment > found.last)
                            found.last = moment;
                    });
                if (!whole)
                    return;
            }
            loss = found;
        } catch (const ECompressionManagerError &) {
            throw;
        } catch (const EAbort &) {
            throw;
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
    const QString passages =
        loss->unknownPassages == 0
            ? QString()
            : QStringLiteral(" Ztraceny budou také průchody neznámých karet načtené z terminálů: %1.")
                  .arg(loss->unknownPassages);
    if (loss->count == 0)
        return (loss->unknownPassages == 0
                    ? QStringLiteral("Od vytvoření zálohy%1 nebyly z terminálů načteny žádné záznamy docházky.")
                          .arg(made)
                    : QStringLiteral("Od vytvoření zálohy%1 nebyly z terminálů načteny žádné záznamy docházky.%2 "
                                     "Terminály je znovu nevydají.")
                          .arg(made, passages));
    return QStringLiteral("Ztraceny budou záznamy docházky načtené z terminálů od vytvoření zálohy%1: %2, "
                          "z doby od %3 do %4.%5 Terminály je znovu nevydají.")
        .arg(made)
        .arg(loss->count)
        .arg(locale.toString(loss->first, QLocale::ShortFormat), locale.toString(loss->last, QLocale::ShortFormat),
             passages);
}
