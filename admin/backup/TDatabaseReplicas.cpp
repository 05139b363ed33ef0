/*
 * Makes a replica of the open SQLite database, either as a database file or packed into an
 * archive, and merges such a replica back into the database. Both public operations first require
 * a file database, work under a waiting cursor and window, and write to the log and report to the
 * user only once the work has succeeded. The archive path runs through a private temporary folder:
 * the replica is created or unpacked there, so the folder must live until packing or
 * synchronisation ends. Packing and unpacking share one compression manager, whose settings and
 * handlers are set anew before each run. The replica's file name travels in the archive's comment,
 * which unpacking needs to find the file again.
 */
#include "TDatabaseReplicas.h"

#include "ArchiveProgress.h"
#include "BesideWindows.h"
#include "DBMaintenance.h"
#include "GFileUti.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "MediumVolumes.h"
#include "RestoreSteps.h"
#include "TCompressionJob.h"
#include "TConnection.h"
#include "THeadlessProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

const QString kLogCategory = QStringLiteral("Replikace/Synchronizace");
const QString kConflictsCaption = QStringLiteral("Seznam konfliktů symchronizace databáze");
constexpr quint32 kReplicaVolumeSize = 1457500;
// Passed to setSQLiteReplicaKind; a kind of 0 read from the database means it cannot be replicated
// yet.
constexpr int kDesignMaster = 1;

} // namespace

// The defaults need no windows: progress goes to a headless object and the waiting window is an
// empty handle. A caller with a user interface replaces both before starting an operation.
TDatabaseReplicas::TDatabaseReplicas(TBackupHost &host, TCompressionManager &manager)
    : progressFactory([](const QString &caption, int bars) { return std::make_unique<THeadlessProgress>(caption, bars); }),
      waitingWindow([](const QString &) { return std::shared_ptr<void>(); }), m_host(host), m_manager(manager)
{
}

// Forces the .db extension by dropping whatever follows the last dot: " D:/data/branch.mdb " gives
// "D:/data/branch.db", and "a.b.mdb" gives "a.b.db". A bare "branch" becomes "./branch.db",
// relative to the current directory.
QString TDatabaseReplicas::replicaFileName(const QString &typed)
{
    const QFileInfo info(typed.trimmed());
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".db");
}

QString TDatabaseReplicas::syncTypeText(TSyncType type)
{
    // There is no default label, so a compiler can warn when a new type is not handled.
    // ImportExport leaves the switch for the return below, which also gives any unexpected value a
    // text.
    switch (type) {
    case TSyncType::Export: return QStringLiteral("Export");
    case TSyncType::Import: return QStringLiteral("Import");
    case TSyncType::ImportExport: break;
    }
    return QStringLiteral("Import / Export");
}

void TDatabaseReplicas::requireFileDatabase() const
{
    if (!m_host.connection().isSQLite())
        throw ECompressionManagerError(
            QStringLiteral("Repliky lze vytvářet a synchronizovat jen u databáze uložené v souboru (SQLite)!"));
}

// Reads the path from the connection string on each call, so it follows the connection that is
// open now.
QString TDatabaseReplicas::databasePath() const
{
    return m_host.connection().parsedConnectionString().value(QStringLiteral("Data Source")).trimmed();
}

// Creates the replica at target, first turning the database into a design master if it is not
// replicable yet. Raises ECompressionManagerError when the target is refused or the user declines
// that change, and EAbort when the user keeps an existing target.
void TDatabaseReplicas::createReplicaFile(const QString &target, const QString &description)
{
    const QString database = databasePath();
    // The refusal comes before any question or change, and is raised again as the exception type
    // that the other refusals here use.
    try {
        refuseReplicaOverDatabase(database, target);
    } catch (const ESQLiteFileError &e) {
        throw ECompressionManagerError(e.message());
    }
    if (getJetReplicaType(m_host.connection()) == 0) {
        // A design master is never restructured again: the user hears it first.
        if (!QuestMsg(QStringLiteral("Akt. databáze není replikovatelná. Má být nastavena jako replikovatelná "
                                     "(DesignMaster)?\r\nPozor: databázi, která je řídícím vzorem replik, již nelze "
                                     "restrukturalizovat, ani při přechodu na novou verzi programu!"),
                      false))
            throw ECompressionManagerError(
                QStringLiteral("Akt. databázi nelze replikovat, protože není nastavena jako replikovatelná!"));
        // This changes the open database itself, before the question about an existing target.
        // Answering no to that later question does not take the change back.
        setSQLiteReplicaKind(database, kDesignMaster);
    }
    if (QFileInfo::exists(target)) {
        if (!QuestMsg(QStringLiteral("Cílová databáze: \"%1\" již existuje.\r\nMá být tato databáze zrušena?").arg(target),
                      false))
            throw EAbort(QString());
        // It is replaced only by a replica made whole.
    }
    runBesideWindows([&] { createSQLiteReplica(database, target, description); });
}

// Packs the whole folder in which the replica lies, so the replica must be alone there with the
// files that belong to it.
void TDatabaseReplicas::packReplica(const QString &replica, const TBackupMedium &medium)
{
    QString archive;
    if (medium.removable) {
        archive = AddBackslash(medium.mediumPath) + m_host.applicationID() + QStringLiteral("_MDB.CAR");
    } else {
        archive = medium.file.trimmed();
        // Only a name without an extension is completed: "D:/zal/replika" becomes
        // "D:/zal/replika.CAR", while "D:/zal/replika.zip" stays as typed.
        if (QFileInfo(archive).suffix().isEmpty())
            archive += QStringLiteral(".CAR");
        const QString folder = QFileInfo(archive).path();
        // A bare file name has no folder to create, so it skips the question.
        if (archive.contains(QLatin1Char('/')) && !QFileInfo(folder).isDir()) {
            if (!QuestMsg(QStringLiteral("Cílový adresář: \"%1\" neexistuje!\r\nMá být vytvořen?").arg(folder), true))
                throw ECompressionManagerError(QStringLiteral("Zálohování přerušeno!"));
            QDir().mkpath(folder);
        }
        // Checked after the extension is added, so that the name compared is the one that will be
        // written.
        refuseArchiveOverDatabase(archive, databasePath());
    }
    m_manager.ArchiveFileName = archive;
    // unpackReplica builds the path of the unpacked replica from this name and refuses an archive
    // without it.
    m_manager.Comment = QFileInfo(replica).fileName();
    // The mask is the folder, not the replica file, so that the base beside the replica is packed
    // too.
    m_manager.FileMasks = QFileInfo(replica).path() + QLatin1Char('/');
    m_manager.IncludeSubdirectories = false;
    m_manager.OverwriteWithoutAsking = false;
    m_manager.MultiVolume = medium.removable;
    m_manager.VolumeSize = kReplicaVolumeSize;
    m_manager.OnQuestion = [](const QString &text, bool yesIsDefault) { return QuestMsg(text, yesIsDefault); };

    std::unique_ptr<TAbstractProgress> progress = progressFactory(QStringLiteral("Zálohování databáze"), 2);
    TArchiveProgress handlers(*progress, QStringLiteral("Opravdu si přejete přerušit zálohování?"),
                              TArchiveProgress::volumeLabel, TArchiveProgress::filePathLabel);
    handlers.attach(m_manager);
    TMediumVolumes volumes(media);
    volumes.mediumPath = medium.mediumPath;
    volumes.request = [&](int counter, const QString &) {
        return QStringLiteral("Vložte výměnné médium č.%1 do %2 !").arg(counter).arg(medium.mediumPath);
    };
    // The handler refers to locals of this call, so it is set or cleared on each run; one left
    // from an earlier run must not be called.
    if (medium.removable)
        m_manager.OnBeforeVolume = [&](TCompressionManager &m, const QString &v, bool &go) {
            volumes.beforePackedVolume(m, v, go);
        };
    else
        m_manager.OnBeforeVolume = nullptr;
    progress->Show();
    TCompressionJob::compress(m_manager);
    progress->Hide();
}

void TDatabaseReplicas::createReplica(const TReplicaTarget &target)
{
    requireFileDatabase();
    // Held in an optional so that it can be ended before the closing message; an exception ends it
    // as well.
    std::optional<TWaitCursorScope> waitCursor(std::in_place);
    {
        const std::shared_ptr<void> window = waitingWindow(QStringLiteral("Probíhá replikace databáze..."));
        if (target.asDatabase) {
            createReplicaFile(replicaFileName(target.databaseFile), target.description);
        } else {
            // The replica is made in a folder of this user alone and packed with its base.
            std::unique_ptr<QTemporaryDir> folder = privateBackupFolder();
            const QString replica = GetFreeFileName(folder->path(), QStringLiteral("TVRepl%d.db"), true);
            createReplicaFile(replica, target.description);
            packReplica(replica, target.archive);
        }
    }
    waitCursor.reset();
    if (target.asDatabase) {
        // Derived by the same function as the file created above, so the log and the message name
        // the real file and not the typed text.
        const QString file = replicaFileName(target.databaseFile);
        m_host.addRecordToLog(QStringLiteral("Vytvořena replika databáze."), kLogCategory,
                              QStringLiteral("Cílová databáze") + QStringLiteral(": ") + file);
        InfoMsg(QStringLiteral("Replikace databáze proběhla v pořádku.") + QStringLiteral("\r") +
                QStringLiteral("Cílová databáze") + QStringLiteral(": ") + QStringLiteral("\"%1\"").arg(file) +
                QStringLiteral(" ."));
    } else {
        if (target.archive.removable)
            m_host.addRecordToLog(QStringLiteral("Vytvořena replika databáze jako záloha na výměnné médium."), kLogCategory,
                                  QStringLiteral("Cílové médium: %1 .").arg(target.archive.mediumPath));
        else
            m_host.addRecordToLog(QStringLiteral("Vytvořena replika databáze jako záloha."), kLogCategory,
                                  QStringLiteral("Cílový soubor: \"%1\" .").arg(target.archive.file));
        InfoMsg(QStringLiteral("Replikace databáze jako záloha proběhla v pořádku."));
    }
}

// Unpacks the archive into folder and returns the path of the replica in it. The folder belongs to
// the caller, who must keep it until the replica has been used.
QString TDatabaseReplicas::unpackReplica(const TBackupMedium &medium, const QString &folder)
{
    const QString archive = medium.removable
                                ? AddBackslash(medium.mediumPath) + m_host.applicationID() + QStringLiteral("_MDB.CAR")
                                : medium.file.trimmed();
    m_manager.ArchiveFileName = archive;
    m_manager.Directory = folder;
    // Stored paths are ignored, so the files land directly in the folder, where the returned path
    // expects them.
    m_manager.RestorePaths = false;
    m_manager.OverwriteWithoutAsking = true;
    m_manager.OnQuestion = [](const QString &text, bool yesIsDefault) { return QuestMsg(text, yesIsDefault); };
    std::unique_ptr<TAbstractProgress> progress = progressFactory(QStringLiteral("Obnova repliky databáze"), 2);
    TArchiveProgress handlers(*progress,
                              QStringLiteral("Opravdu si přejete přerušit obnovu repliky databáze pro synchronizaci?"),
                              TArchiveProgress::volumeLabel, TArchiveProgress::fileNameLabel);
    handlers.attach(m_manager);
    TMediumVolumes volumes(media);
    volumes.mediumPath = medium.mediumPath;
    volumes.request = [](int counter, const QString &volume) {
        return QStringLiteral("Vložte výměnné médium č.%1 se souborem: \"%2\" !").arg(counter).arg(volume);
    };
    if (medium.removable)
        m_manager.OnBeforeVolume = [&](TCompressionManager &m, const QString &v, bool &go) {
            volumes.beforeUnpackedVolume(m, v, go);
        };
    else
        m_manager.OnBeforeVolume = nullptr;
    progress->Show();
    TCompressionJob::decompress(m_manager);
    progress->Hide();
    if (m_manager.Comment.isEmpty())
        throw ECompressionManagerError(QStringLiteral("Zdrojový archív: \"%1\" nemá připojen původní název databáze. "
                                                      "Repliku databáze z tohoto archívu nelze obnovit!")
                                           .arg(archive));
    // Only the file name part of the comment is used, so a comment such as "D:/data/x.db" still
    // gives "x.db" inside the folder.
    return folder + QLatin1Char('/') + fileNamePart(m_manager.Comment);
}

void TDatabaseReplicas::synchronize(const TReplicaSource &source)
{
    requireFileDatabase();
    // A replica from an archive is only imported: it is unpacked into a temporary folder that is
    // deleted afterwards, so changes exported to it would be lost.
    const TSyncType type = source.fromDatabase ? source.type : TSyncType::Import;
    QStringList conflicts;
    {
        TWaitCursorScope waitCursor;
        const std::shared_ptr<void> window = waitingWindow(QStringLiteral("Probíhá synchronizace databáze..."));
        // Each way out of the block below must reopen the data sets, which is why the failure
        // branch does so before passing the exception on.
        m_host.temporaryCloseAllDataSets();
        try {
            // The synchronisation runs beside the windows, under the waiting window.
            const QString database = databasePath();
            if (source.fromDatabase) {
                const QString replica = source.databaseFile.trimmed();
                runBesideWindows([&] { conflicts = synchronizeSQLiteReplica(database, replica, type); });
            } else {
                // Declared outside the call that synchronises, so the unpacked files exist until
                // it has returned.
                std::unique_ptr<QTemporaryDir> folder = privateBackupFolder();
                const QString replica = unpackReplica(source.archive, folder->path());
                runBesideWindows([&] { conflicts = synchronizeSQLiteReplica(database, replica, type); });
            }
        } catch (...) {
            m_host.openAllTemporaryClosedDataSets();
            throw;
        }
        m_host.openAllTemporaryClosedDataSets();
    }

    QString description, message, sourceLine;
    if (source.fromDatabase) {
        description = QStringLiteral("Synchronizace databáze s replikou.");
        message = QStringLiteral("Synchronizace databáze proběhla v pořádku.");
        sourceLine = QStringLiteral("Zdrojová replika") + QStringLiteral(": ") + source.databaseFile;
    } else if (!source.archive.removable) {
        description = QStringLiteral("Synchronizace databáze ze zálohy repliky.");
        message = QStringLiteral("Synchronizace databáze ze zálohy repliky databáze proběhla v pořádku.");
        sourceLine = QStringLiteral("Zdrojový soubor") + QStringLiteral(": ") + source.archive.file;
    } else {
        description = QStringLiteral("Synchronizace databáze ze zálohy repliky z výměnného média.");
        message = QStringLiteral("Synchronizace databáze ze zálohy repliky databáze proběhla v pořádku.");
        sourceLine = QStringLiteral("Zdrojové médium") + QStringLiteral(": ") + source.archive.mediumPath;
    }
    QString comment = QStringLiteral("Typ") + QStringLiteral(": ") + syncTypeText(type) + QStringLiteral("\r") + sourceLine;
    if (!conflicts.isEmpty()) {
        // Drops the closing full stop, which the appended text brings back: "Synchronizace
        // databáze s replikou." becomes "Synchronizace databáze s replikou. (Vyskytly se
        // konflikty)".
        description.chop(1);
        description += QStringLiteral(". (Vyskytly se konflikty)");
        comment += QStringLiteral("\r\r") + kConflictsCaption + QStringLiteral(":") + QStringLiteral("\r\r") +
                   conflicts.join(QLatin1Char('\r'));
    }
    // Logged before any message, so the record exists whatever the user answers below.
    m_host.addRecordToLog(description, kLogCategory, comment);

    if (conflicts.isEmpty()) {
        InfoMsg(message);
        return;
    }
    if (WarnQuestMsg(QStringLiteral("Synchronizace databáze proběhla s konflikty.\r\nPřejete si zobrazit seznam konfliktů?"),
                     true)) {
        // The list is read from the database, not from the conflicts returned above, so it can
        // also hold earlier ones not yet cleared.
        TReplicaConflictList list(databasePath());
        if (showConflicts)
            showConflicts(kConflictsCaption, list.lines());
        // The conflicts stay listed until the user has dealt with them.
        if (QuestMsg(QStringLiteral("Jsou všechny konflikty v seznamu vyřešeny?\r\nVyřešené konflikty budou ze seznamu "
                                    "odstraněny."),
                     false))
            list.clear();
    }
}
