/*
 * Backs up and restores the SQLite files of the firms in the host's database list, one archive per
 * firm. Both directions look a ticked name up in the list, check that the entry is a file database
 * with a path, and then work through the one shared compression manager, whose callbacks are set
 * again for each archive. A backup copies the database into a private folder and packs that copy.
 * A restore unpacks the archive, asks with the attendance losses in view, and only then replaces
 * the file, with the host's data sets closed around the whole run. Each firm's steps run inside
 * recordingFailure, while a declined question comes back as false.
 */
#include "TListedDatabasesBackup.h"

#include "ArchiveProgress.h"
#include "BackupRecords.h"
#include "BesideWindows.h"
#include "DBPlatform.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "MediumVolumes.h"
#include "RestoreSteps.h"
#include "SQLiteDatabaseFile.h"
#include "TCompressionJob.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "SystemErrorText.h"
#include "THeadlessProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>

namespace {

// Handed to the manager for each firm; MultiVolume, set beside it, is on only for a removable
// medium.
constexpr quint32 kListedBackupVolumeSize = 1440000;

// A filled databasePath decides alone, and the connection string is looked at only without one. A
// string whose platform cannot be told counts as no file database, so the callers raise their own
// message instead of the parser's.
bool isFileDatabase(const TListedDatabase &d)
{
    if (!d.databasePath.isEmpty())
        return true;
    try {
        return getDBPlatformFromConnectionString(d.connectionString, QString()) == dbpSQLite;
    } catch (const TGException &) {
        return false;
    }
}

// Takes the path from the same place isFileDatabase decided by. The result can still be empty: a
// databasePath of blanks passes isFileDatabase but is trimmed to nothing here, and a connection
// string may lack "Data Source". The callers therefore test for an empty path separately.
QString pathOf(const TListedDatabase &d)
{
    if (!d.databasePath.isEmpty())
        return d.databasePath.trimmed();
    return getConnectionStringParameter(d.connectionString, QStringLiteral("Data Source")).trimmed();
}

// Compares the files, not the spelling: links and relative parts are resolved first. The canonical
// path of a missing file is empty, so two missing files never count as the same one.
bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

} // namespace

// The default progress has no window, so the class runs without a user interface until a caller
// sets another factory. Host and manager are held by reference and must outlive this object.
TListedDatabasesBackup::TListedDatabasesBackup(TBackupHost &host, TCompressionManager &manager)
    : progressFactory([](const QString &caption, int bars) { return std::make_unique<THeadlessProgress>(caption, bars); }),
      m_host(host), m_manager(manager)
{
}

QStringList TListedDatabasesBackup::firms() const
{
    QStringList names;
    for (const TListedDatabase &d : m_host.listedDatabases())
        names << d.firm;
    return names;
}

// The mapping goes one way: "A/B: C" becomes "A_B_ C", ".firma" becomes "_firma", and a blank name
// becomes "_". An archive's name therefore cannot be turned back into the firm's name, and
// findFirm applies this function to the list's firms instead.
QString TListedDatabasesBackup::safeFileName(const QString &firm)
{
    QString name;
    for (const QChar c : firm.trimmed())
        name += c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c) ? QLatin1Char('_') : c;
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// The result ends with a slash in either case, because the callers append the file name directly.
QString TListedDatabasesBackup::targetFolder(const TFirmsMedium &medium) const
{
    QString folder = medium.removable ? medium.mediumPath : medium.folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The exact name is tried over the whole list before the file-name form, so for "A_B" a firm
// really called that wins over "A/B" standing earlier. The first pass serves the ticked firms of a
// backup, the second the names read off archives. The pointer leads into the caller's list, which
// must stay alive and unchanged while it is used; null means no such firm.
const TListedDatabase *TListedDatabasesBackup::findFirm(const QString &name, const QList<TListedDatabase> &list) const
{
    for (const TListedDatabase &d : list)
        if (d.firm == name)
            return &d;
    for (const TListedDatabase &d : list)
        if (safeFileName(d.firm) == name)
            return &d;
    return nullptr;
}

bool TListedDatabasesBackup::backup(const QStringList &tickedFirms, const TFirmsMedium &medium)
{
    // Nothing ticked is nothing done, and is not reported as done.
    if (tickedFirms.isEmpty()) {
        WarnInfoMsg(QStringLiteral("Není zvolena žádná firma k zálohování!"));
        return false;
    }
    // Runs before the question, so the old log records are dealt with even when the backup is then
    // declined.
    m_host.deleteOldLogRecords();
    std::unique_ptr<TAbstractProgress> progress = progressFactory(QStringLiteral("Zálohování databáze"), 2);
    // Asked once for all ticked firms; the restore asks for each archive separately.
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zálohovat všechny databáze označených firem?"), true))
        return false;
    // One copy of the list serves the whole run, and the pointers from findFirm lead into it.
    const QList<TListedDatabase> list = m_host.listedDatabases();
    for (const QString &name : tickedFirms) {
        // The checks of the list entry lie inside the recorded step too, so a wrong name or a
        // missing path is handled like a failure of the copying itself.
        recordingFailure(
            m_host, [&] { return firmBackupFailedText(name); },
            [&] {
                const TListedDatabase *firm = findFirm(name, list);
                if (!firm)
                    throw ECompressionManagerError(QStringLiteral("Chyba při zálohování databáze firmy: \"%1\" !\r"
                                                                  "Firma tohoto jména není v seznamu databází uvedena.")
                                                       .arg(name));
                if (!isFileDatabase(*firm))
                    throw ECompressionManagerError(QStringLiteral("Zálohování dat firem lze provádět jen pokud databázi "
                                                                 "firmy tvoří soubor databáze SQLite (*.db) !"));
                if (pathOf(*firm).isEmpty())
                    throw ECompressionManagerError(
                        QStringLiteral("Chyba při zálohování databáze firmy: \"%1\" !\r"
                                       "V seznamu databází nemá firma uvedenu cestu k souboru databáze.")
                            .arg(name));
                backupFirm(*firm, targetFolder(medium), medium, *progress);
            });
    }
    InfoMsg(QStringLiteral("Zálohování databáze proběhlo úspěšně."));
    return true;
}

// Checks the paths, runs the backup and, when it fails, adds to the message what became of the
// archive. The folder is checked only on the hard disk; a removable medium is left to the volume
// handling in backupFirmInto.
void TListedDatabasesBackup::backupFirm(const TListedDatabase &firm, const QString &folder, const TFirmsMedium &medium,
                                        TAbstractProgress &progress)
{
    const QString database = pathOf(firm);
    if (!QFileInfo(database).isFile())
        throw ECompressionManagerError(QStringLiteral("Chyba při zálohování databáze firmy: \"%1\" !\r"
                                                      "Cesta k souboru databáze v seznamu databází je chybná, soubor: "
                                                      "\"%2\" neexistuje!")
                                           .arg(firm.firm, database));
    if (!medium.removable && !QFileInfo(folder).isDir())
        throw ECompressionManagerError(QStringLiteral("Cílový adresář: \"%1\" neexistuje!").arg(folder));
    const QString archive = folder + safeFileName(firm.firm) + QStringLiteral(".CAR");
    // Must be read before packing starts: afterwards, a file of this name would not tell whether
    // an earlier archive had been there.
    const bool hadArchive = QFileInfo::exists(archive);
    try {
        backupFirmInto(firm, database, archive, medium, progress);
    } catch (const EAbort &) {
        // An EAbort goes on unchanged, without the sentence about the archive that other failures
        // get.
        progress.Hide();
        throw;
    } catch (const TGException &e) {
        progress.Hide();
        // One of three endings is chosen: not finished for a removable medium, the earlier archive
        // unchanged where one was found, and otherwise not created. The new exception keeps the
        // first message but not its type.
        throw ECompressionManagerError(
            e.message() + QLatin1Char('\r') +
            (medium.removable ? QStringLiteral("Záloha firmy: \"%1\" nebyla dokončena.").arg(firm.firm)
             : hadArchive
                 ? QStringLiteral("Záloha firmy: \"%1\" nebyla vytvořena, předchozí archív: \"%2\" zůstal beze změny.")
                       .arg(firm.firm, archive)
                 : QStringLiteral("Záloha firmy: \"%1\" nebyla vytvořena.").arg(firm.firm)));
    }
    progress.Hide();
}

void TListedDatabasesBackup::backupFirmInto(const TListedDatabase &firm, const QString &database, const QString &archive,
                                            const TFirmsMedium &medium, TAbstractProgress &progress)
{
    progress.SetOneBarPosition(0, 0);
    progress.SetOneBarPosition(1, 0);
    progress.SetOneDetailLabelCaption(0, QStringLiteral("Probíhá kopie databáze..."));
    progress.SetProgressFormCaption(QStringLiteral("Zálohování databáze firmy: %1").arg(firm.firm));
    // The window is up (and the dialog under it disabled) while the copy is made beside it.
    progress.Show();
    // Owns the folder for the length of this function, so the copy is removed on success and on
    // failure alike. It must stay alive until the packing is over.
    std::unique_ptr<QTemporaryDir> copyFolder = privateBackupFolder();
    // The copy keeps the database's own file name, so the packed file is named like the original.
    const QString copy = copyFolder->filePath(QFileInfo(database).fileName());
    runBesideWindows([&] { copySQLiteDatabase(database, copy); });

    // The whole folder is the mask; the copy is the one file put into it.
    m_manager.FileMasks = copyFolder->path() + QLatin1Char('/');
    // restoreFirm demands this name as its requiredName: a backup of "/data/firma.db" carries
    // "firma.db" and goes back only over a file of that name.
    m_manager.Comment = QFileInfo(database).fileName();
    m_manager.ArchiveFileName = archive;
    m_manager.IncludeSubdirectories = false;
    m_manager.MultiVolume = medium.removable;
    m_manager.VolumeSize = kListedBackupVolumeSize;
    m_manager.OverwriteWithoutAsking = medium.overwriteAutomatically;
    m_manager.OnQuestion = [](const QString &text, bool yesIsDefault) { return QuestMsg(text, yesIsDefault); };

    progress.SetOneDetailLabelCaption(0, QString());
    TArchiveProgress handlers(progress, QStringLiteral("Opravdu si přejete přerušit zálohování?"),
                              TArchiveProgress::volumeLabel, [](const QString &path) { return QFileInfo(path).fileName(); });
    // The manager reports to this local object while packing, so handlers has to live until
    // compress returns.
    handlers.attach(m_manager);
    TMediumVolumes volumes(media);
    volumes.mediumPath = medium.mediumPath;
    // The last two values go in with a single arg call, so a mount point that contains "%3" is not
    // itself filled in. The volume is named by its base name: "Firma.CAR" is asked for as "Firma".
    volumes.request = [&](int counter, const QString &volume) {
        return QStringLiteral("Vložte prosím výměnné médium č.%1 do %2,\r\npro zálohování databáze firmy \"%3\" !")
            .arg(counter)
            .arg(medium.mediumPath, QFileInfo(volume).completeBaseName());
    };
    // The handler refers to locals of this function, while the manager lives on. Each run
    // therefore has to set it again, and a backup to the hard disk clears the one an earlier run
    // left.
    if (medium.removable)
        m_manager.OnBeforeVolume = [&](TCompressionManager &m, const QString &v, bool &go) {
            volumes.beforePackedVolume(m, v, go);
        };
    else
        m_manager.OnBeforeVolume = nullptr;

    // Killed once the archive is in place, the next start records the backup.
    const QString made = QStringLiteral("Zálohování databáze (%1) firmy: %2 do: \"%3\"").arg(database, firm.firm, archive);
    const TPendingBackupRecord pending(
        m_host, made, firmBackupFailedText(firm.firm), archive);
    // The event is recorded only when packing has not thrown. The pending record, declared before,
    // covers both calls and carries the same text.
    TCompressionJob::compress(m_manager);
    recordBackupEvent(m_host, made);
}

// A folder that does not exist gives an empty list; other failures to open it raise with the
// system's reason.
QStringList TListedDatabasesBackup::archives(const QString &folder)
{
    // A folder the user may not read would show as one without archives.
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData()))
        ::closedir(listing);
    else if (errno != ENOENT)
        throw TGException(QStringLiteral("Složku: \"%1\" nelze číst: %2").arg(folder, systemErrorInWords(errno)));
    QStringList names;
    const QFileInfoList found =
        QDir(folder).entryInfoList({QStringLiteral("*.CAR")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // Only the last suffix is cut off, so a firm's name may contain dots: "Alfa s.r.o..CAR" gives
    // "Alfa s.r.o.", and restore gets the same file back by appending ".CAR".
    for (const QFileInfo &f : found)
        names << f.completeBaseName();
    return names;
}

bool TListedDatabasesBackup::restore(const QStringList &tickedArchives, const TFirmsMedium &medium)
{
    if (tickedArchives.isEmpty()) {
        WarnInfoMsg(QStringLiteral("Není zvolena žázná položka pro obnovu!"));
        return false;
    }
    std::unique_ptr<TAbstractProgress> progress = progressFactory(QStringLiteral("Obnova databáze"), 2);
    // Closed once for all archives; each way out below, by result or by exception, has to open
    // them again.
    m_host.temporaryCloseAllDataSets();
    bool done = false;
    try {
        for (const QString &item : tickedArchives) {
            // Holds the answer for the latest archive. A declined one ends the loop with false, so
            // no success is reported, though the archives before it stay restored.
            done = restoreArchive(targetFolder(medium) + item + QStringLiteral(".CAR"), medium, *progress);
            if (!done)
                break;
        }
    } catch (...) {
        m_host.openAllTemporaryClosedDataSets();
        throw;
    }
    m_host.openAllTemporaryClosedDataSets();
    if (done)
        InfoMsg(QStringLiteral("Obnova databáze proběhla úspěšně."));
    return done;
}

// Finds the firm by the archive's file name and lets restoreFirm do the work. The result is false
// only when one of the two questions is declined; failures leave as exceptions.
bool TListedDatabasesBackup::restoreArchive(const QString &archive, const TFirmsMedium &medium,
                                            TAbstractProgress &progress)
{
    const QString firmName = QFileInfo(archive).completeBaseName();
    if (!QuestMsg(QStringLiteral("Opravdu si přejete obnovit databázi firmy: \"%1\" ?").arg(firmName), false))
        return false;

    // This and replaced are captured by reference because the failure text is put together only
    // when needed: it names the firm until the path is known, then the database, and says whether
    // that was already replaced.
    QString database; // known once the firm is found
    bool replaced = false;
    bool confirmed = true;
    recordingFailure(
        m_host,
        [&] {
            return restoreNotDoneText(database.isEmpty() ? firmName : database, archive, replaced);
        },
        [&] {
            const QList<TListedDatabase> list = m_host.listedDatabases();
            const TListedDatabase *firm = findFirm(firmName, list);
            if (!firm)
                throw ECompressionManagerError(QStringLiteral("Chyba při obnově databáze firmy: \"%1\" !\r"
                                                              "Firma tohoto jména není v seznamu databází uvedena.")
                                                   .arg(firmName));
            if (!isFileDatabase(*firm))
                throw ECompressionManagerError(QStringLiteral(
                    "Obnovu dat firem lze provádět jen pokud databázi firmy tvoří soubor databáze SQLite (*.db) !"));
            database = pathOf(*firm);
            if (database.isEmpty())
                throw ECompressionManagerError(QStringLiteral("Chyba při obnově databáze firmy: \"%1\" !\r"
                                                              "V seznamu databází nemá firma uvedenu cestu k souboru databáze.")
                                                   .arg(firm->firm));
            // A restore replaces an existing database and does not create one, so the path must
            // lead to a file.
            if (!QFileInfo(database).isFile())
                throw ECompressionManagerError(QStringLiteral("Chyba při obnově databáze!\rCesta k databázi firmy \"%1\" v "
                                                              "seznamu databází je chybná.\rSoubor: \"%2\" neexistuje!")
                                                   .arg(firm->firm, database));
            confirmed = restoreFirm(*firm, database, archive, medium, progress, replaced);
        });
    return confirmed;
}

bool TListedDatabasesBackup::restoreFirm(const TListedDatabase &firmEntry, const QString &database,
                                         const QString &archive, const TFirmsMedium &medium,
                                         TAbstractProgress &progress, bool &replaced)
{
    const TListedDatabase *firm = &firmEntry;
    // An entry with only a path gets a connection string made here, since the unpacking, the
    // comparison and the finishing all need one.
    const QString connectionString =
        firm->connectionString.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=") + database : firm->connectionString;
    TRestoreArchive source;
    source.archive = archive;
    source.connectionString = connectionString;
    source.noNameText = QStringLiteral("Zdrojový archív: \"%1\" nemá připojen původní název databáze!");
    // An archive goes back only over the firm whose database file it holds.
    source.requiredName = QFileInfo(database).fileName();
    source.stopRequested = [&progress] { return progress.cancelPending(); };
    source.otherNameRefusal = [&](const QString &comment) {
        return QStringLiteral("Archív: \"%1\" obsahuje databázi: \"%2\", firma: \"%3\" však má databázi: \"%4\"!")
            .arg(archive, comment, firm->firm, database);
    };
    // The progress window stays up (the dialog under it disabled) while the
    // database is checked and replaced beside the windows.
    const TUnpackedDatabase restored = unpackDatabaseForRestore(m_host, m_manager, source, [&] {
        // The manager's callbacks are set inside this step, which unpackDatabaseForRestore is
        // given to run, so that they are in place before decompress.
        m_manager.OnQuestion = [](const QString &text, bool yesIsDefault) { return QuestMsg(text, yesIsDefault); };
        progress.SetOneBarPosition(0, 0);
        progress.SetOneBarPosition(1, 0);
        progress.SetOneDetailLabelCaption(0, QString());
        progress.SetProgressFormCaption(QStringLiteral("Obnova databáze firmy: %1").arg(firm->firm));
        TArchiveProgress handlers(
            progress, QStringLiteral("Opravdu si přejete přerušit obnovu databáze?"),
            [](const QString &volume) { return QStringLiteral("Archívní soubor: %1").arg(QFileInfo(volume).fileName()); },
            [](const QString &path) { return fileNamePart(path); });
        handlers.attach(m_manager);
        if (medium.removable)
            m_manager.OnBeforeVolume = [](TCompressionManager &, const QString &volume, bool &) {
                // The volume ending in ".CAR" is the archive the user ticked, so its medium needs
                // no request; volumes with other suffixes are asked for.
                if (QFileInfo(volume).suffix().compare(QLatin1String("CAR"), Qt::CaseInsensitive) != 0)
                    InfoMsg(QStringLiteral("Vložte prosím další výměnné médium se souborem: \"%1\" !").arg(volume));
            };
        else
            m_manager.OnBeforeVolume = nullptr;

        // On success the window stays up past this step, so the later ways out have to hide it
        // themselves.
        progress.Show();
        try {
            TCompressionJob::decompress(m_manager);
        } catch (...) {
            progress.Hide();
            throw;
        }
    });
    // A reference into restored, which has to stay in scope until the file has been put in place.
    const QString &unpacked = restored.file;
    {
        // The warning names what the restore really takes back: the firm's
        // records its archive lacks.
        TConnectionString file;
        file.setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        file.setValue(QStringLiteral("Data Source"), unpacked);
        progress.SetOneDetailLabelCaption(0, QStringLiteral("Probíhá porovnání záznamů docházky se zálohou..."));
        std::optional<TAttendanceLoss> loss;
        try {
            // Has to run before the replacement: it compares the live database with the unpacked
            // one, and the records to be lost exist only in the live one.
            loss = attendanceDroppedByRestore(connectionString, file.toString(),
                                              [&progress] { return progress.cancelPending(); });
        } catch (...) {
            progress.Hide();
            throw;
        }
        QString lost = attendanceLostText(loss, QFileInfo(unpacked).lastModified());
        progress.SetOneDetailLabelCaption(0, QString());
        if (!lost.isEmpty())
            lost = QLatin1Char('\r') + lost;
        // The last point at which a refusal leaves the firm's database untouched, so No is the
        // default answer.
        if (!QuestMsg(QStringLiteral("Současná data firmy: \"%1\" budou ztracena!").arg(firm->firm) + lost +
                          QStringLiteral("\rOpravdu si přejete obnovit databázi?"),
                      false)) {
            progress.Hide();
            return false;
        }
    }
    TWaitCursorScope waitCursor;

    TConnection &main = m_host.connection();
    // The program's own connection is closed only when it has this very file open. Restoring
    // another firm leaves it connected.
    const bool closeMain = main.connected() && main.isSQLite() &&
                           samePath(main.parsedConnectionString().value(QStringLiteral("Data Source")), database);
    // The event log lies in the database being replaced: the records of
    // earlier backups and restores go over into the restored one.
    TBackupRecordsCarry records;
    if (closeMain) {
        // The records are read through the open connection, so they must be taken before it is
        // closed.
        records.take(main);
        main.close();
    }
    try {
        // The carried records are passed on only when the main database is the one replaced;
        // otherwise none were taken and the argument is null.
        const int kind = replaceDatabaseFile(m_host, unpacked, database, archive, closeMain ? &records : nullptr);
        // Set directly after the replacement, so that a failure in reopening or finishing is
        // reported as one with the database already replaced.
        replaced = true;
        if (closeMain)
            main.open();
        finishRestoredDatabase(m_host, connectionString, database, archive, kind, closeMain);
    } catch (...) {
        // Whichever file is now in place, the program should get its connection back before the
        // failure goes on. A second failure here is swallowed, and the throw below passes on the
        // first.
        if (closeMain && !main.connected()) {
            try {
                main.open();
            } catch (const TGException &) {
                // The failure to report is the first one.
            }
        }
        throw;
    }
    progress.Hide();
    return true;
}
