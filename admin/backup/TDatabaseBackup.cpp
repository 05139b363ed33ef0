/*
 * Backs up the host's database and restores it, by one of two routes chosen from the platform. A
 * file database (SQLite or Firebird) is copied or exported into a private folder and packed by the
 * compression manager; its restore unpacks, asks for confirmation, closes the connection, replaces
 * the database and opens it again. SQL Server does both through statements on the open connection.
 * Both entry points store the medium first, because the later steps read it from the member. A
 * cancel travels as EAbort and is kept apart from real failures, which get a text saying what
 * became of the data.
 */
#include "TDatabaseBackup.h"

#include "ArchiveProgress.h"
#include "BackupRecords.h"
#include "DBPlatform.h"
#include "FirebirdBackup.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "MediumVolumes.h"
#include "RestoreSteps.h"
#include "SQLServerBackupStatements.h"
#include "SQLiteDatabaseFile.h"
#include "BesideWindows.h"
#include "TCompressionJob.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "THeadlessProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// Set for every file backup, but MultiVolume is switched on for removable media only.
constexpr quint32 kBackupVolumeSize = 1457500;

QString databasePathOf(TConnection &connection)
{
    return connection.parsedConnectionString().value(QStringLiteral("Data Source")).trimmed();
}

// The connection closed for the time of a replacement and opened again
// afterwards, with the data sets it had open.
class TConnectionPause {
public:
    // The connection's state is noted before anything is closed, so one that was closed beforehand
    // stays closed afterwards. The data sets go first, while their connection is still open.
    explicit TConnectionPause(TBackupHost &host) : m_host(host)
    {
        m_wasConnected = host.connection().connected();
        host.temporaryCloseAllDataSets();
        if (m_wasConnected)
            host.connection().close();
    }
    // Opens the connection again (also after a failure); the data sets
    // follow in reopenDataSets() or in the destructor.
    void reopenConnection()
    {
        // The flag is set before the call: when open() throws, the destructor does not try the
        // same open a second time.
        if (m_wasConnected && !m_reopened) {
            m_reopened = true;
            m_host.connection().open();
        }
    }
    void reopenDataSets()
    {
        // Runs once, whether called directly or by the destructor, so data sets reopened in the
        // normal course are left alone when the scope ends.
        if (!m_dataSetsReopened) {
            m_dataSetsReopened = true;
            m_host.openAllTemporaryClosedDataSets();
        }
    }
    ~TConnectionPause()
    {
        // This may run while another exception is passing through, and one that left a destructor
        // would end the program. When the connection cannot be opened, the jump to the handler
        // also skips the data sets, which could not open without it.
        try {
            reopenConnection();
            reopenDataSets();
        } catch (const TGException &) {
            // The original failure is the one to report.
        }
    }

private:
    TBackupHost &m_host;
    bool m_wasConnected = false;
    bool m_reopened = false;
    bool m_dataSetsReopened = false;
};

// What a failed backup did not change. On removable media each volume is
// put in place before the next medium is asked for: the older archive may
// have lost its first volumes there.
QString backupNotMade(const QString &archive, bool hadArchive, bool removable)
{
    if (removable)
        return QStringLiteral("Záloha nebyla dokončena.");
    return hadArchive ? QStringLiteral("Záloha nebyla vytvořena, předchozí archív: \"%1\" zůstal beze změny.").arg(archive)
                      : QStringLiteral("Záloha nebyla vytvořena.");
}

} // namespace

void pauseKeepingWindowsLive(int milliseconds)
{
    // On the application's own thread a local event loop runs for the time, so windows repaint and
    // also take input: callers must expect other handlers to run during the wait. Any other
    // thread, or a program without an application object, simply sleeps.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        QThread::msleep(ulong(milliseconds));
    }
}

// The defaults let the work run without the dialogs: the waiting window is an empty pointer, and
// the pause really waits. confirmReplacement gets no default here, and while it is unset a restore
// replaces the database without asking.
TDatabaseBackup::TDatabaseBackup(TBackupHost &host, TCompressionManager &manager)
    : progressFactory([](const QString &caption, int bars) { return std::make_unique<THeadlessProgress>(caption, bars); }),
      waitingWindow([](const QString &) { return std::shared_ptr<void>(); }), pause(pauseKeepingWindowsLive),
      m_host(host), m_manager(manager)
{
}

QString TDatabaseBackup::mediumArchiveName(const QString &mediumPath) const
{
    // The name depends on the folder and the application alone, so backup and restore arrive at
    // the same file without asking. With the application ID "APP", both "/media/usb" and
    // "/media/usb/" give "/media/usb/APP_MDB.CAR".
    QString folder = mediumPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + m_host.applicationID() + QStringLiteral("_MDB") + QStringLiteral(".CAR");
}

void TDatabaseBackup::backup(const TBackupMedium &medium)
{
    // Must precede the switch: archiveName(), runManager() and the SQL Server branch take the
    // medium from this member, not from a parameter.
    m_medium = medium;
    switch (getDBPlatform(TDBConnectionInfo(m_host.connection()))) {
    case dbpSQLite:
    case dbpInterBase: backupFileDatabase(); break;
    case dbpSQLServer: backupSQLServer(); break;
    default: break;
    }
}

void TDatabaseBackup::restore(const TBackupMedium &medium)
{
    m_medium = medium;
    switch (getDBPlatform(TDBConnectionInfo(m_host.connection()))) {
    case dbpSQLite:
    case dbpInterBase: restoreFileDatabase(); break;
    case dbpSQLServer: restoreSQLServer(); break;
    default: break;
    }
}

QString TDatabaseBackup::archiveName(bool create)
{
    // On removable media the file typed by the user is ignored. Otherwise a backup (create)
    // completes the name, so "/data/zaloha" becomes "/data/zaloha.CAR" while "/data/zaloha.old"
    // stays, and a restore takes the name just as given.
    if (m_medium.removable)
        return mediumArchiveName(m_medium.mediumPath);
    QString name = m_medium.file.trimmed();
    if (create && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".CAR");
    const QString folder = QFileInfo(name).path();
    // A bare file name has no folder part to create, so the question is left out for it. Declining
    // raises EAbort; backupFileDatabase() calls this before recordingFailure(), so a refusal here
    // does not pass through the failure record.
    if (create && name.contains(QLatin1Char('/')) && !QFileInfo(folder).isDir()) {
        if (!QuestMsg(QStringLiteral("Cílový adresář: \"%1\" neexistuje!\r\nMá být vytvořen?").arg(folder), true))
            throw EAbort(QString());
        QDir().mkpath(folder);
    }
    return name;
}

void TDatabaseBackup::runManager(TAbstractProgress &progress, bool compress, const QString &cancelQuestion,
                                 bool fileNameOnly)
{
    // The handlers and the volumes are locals that the manager's callbacks refer to, so they have
    // to live until the compression call at the end returns.
    TArchiveProgress handlers(progress, cancelQuestion, TArchiveProgress::volumeLabel,
                              fileNameOnly ? TArchiveProgress::fileNameLabel : TArchiveProgress::filePathLabel);
    handlers.attach(m_manager);
    TMediumVolumes volumes(media);
    volumes.mediumPath = m_medium.mediumPath;
    if (m_medium.removable) {
        if (compress) {
            // Packing can go on with whichever medium comes next, so its prompt gives the number
            // and the drive; unpacking needs one particular volume, so its prompt names the file.
            volumes.request = [&](int counter, const QString &) {
                return QStringLiteral("Vložte výměnné médium č.%1 do %2 !").arg(counter).arg(m_medium.mediumPath);
            };
            m_manager.OnBeforeVolume = [&](TCompressionManager &m, const QString &v, bool &go) {
                volumes.beforePackedVolume(m, v, go);
            };
        } else {
            volumes.request = [](int counter, const QString &volume) {
                return QStringLiteral("Vložte výměnné médium č.%1 se souborem: \"%2\" !").arg(counter).arg(volume);
            };
            m_manager.OnBeforeVolume = [&](TCompressionManager &m, const QString &v, bool &go) {
                volumes.beforeUnpackedVolume(m, v, go);
            };
        }
    } else {
        // The manager outlives this call. A handler left from an earlier run with removable media
        // would refer to that run's destroyed locals.
        m_manager.OnBeforeVolume = nullptr;
    }
    m_manager.OnQuestion = [](const QString &text, bool yesIsDefault) { return QuestMsg(text, yesIsDefault); };
    progress.Show();
    if (compress)
        TCompressionJob::compress(m_manager);
    else
        TCompressionJob::decompress(m_manager);
}

std::unique_ptr<TAbstractProgress> TDatabaseBackup::showProgress(const QString &caption)
{
    // Two bars, each running from 0 to 1000; the detail labels set elsewhere use the same indexes
    // 0 and 1.
    std::unique_ptr<TAbstractProgress> progress = progressFactory(caption, 2);
    progress->SetOneMaxValue(0, 1000);
    progress->SetOneMaxValue(1, 1000);
    progress->Show();
    return progress;
}

TGbakWatch TDatabaseBackup::gbakWatch(TAbstractProgress &progress, const QString &step, const QString &cancelQuestion)
{
    // The second label is emptied so that no text of the previous step stays under the new one.
    // The returned watch refers to the progress object, which must outlive it, but holds its own
    // copy of the question.
    progress.SetOneDetailLabelCaption(0, step);
    progress.SetOneDetailLabelCaption(1, QString());
    TGbakWatch watch;
    watch.stopRequested = [&progress, cancelQuestion] {
        // The bar is set for the sake of the answer: only when the call returns true is the user
        // asked, with "no" as the default. Refusing the question lets the work go on.
        return progress.SetOneBarPosition(0, 0) && QuestMsg(cancelQuestion, false);
    };
    watch.tell = [&progress](const QString &text) {
        // What the work tells cannot be stopped (a database being put back).
        progress.setCancelOffered(false);
        // A carriage return separates the two labels: "A\rB" shows A above B, and a text without
        // one leaves the second label empty, because value(1) gives an empty string past the end.
        const QStringList lines = text.split(QLatin1Char('\r'));
        progress.SetOneDetailLabelCaption(0, lines.value(0));
        progress.SetOneDetailLabelCaption(1, lines.value(1));
    };
    return watch;
}

void TDatabaseBackup::backupFileDatabase()
{
    TConnection &connection = m_host.connection();
    const bool firebird = connection.isFirebird();
    const QString database = firebird ? TFirebirdDatabase::fromConnectionString(connection.connectionString()).name
                                      : databasePathOf(connection);
    // Done before the copy is made, so the packed database is taken after the purge.
    m_host.deleteOldLogRecords();
    const QString archive = archiveName(true);
    recordingFailure(
        m_host, [&] { return backupFailedText(database, archive); },
        [&] { backupFileDatabaseInto(database, archive); });
    InfoMsg(QStringLiteral("Zálohování databáze proběhlo úspěšně."));
}

void TDatabaseBackup::backupFileDatabaseInto(const QString &database, const QString &archive)
{
    TConnection &connection = m_host.connection();
    const bool firebird = connection.isFirebird();
    const QString cancelQuestion = QStringLiteral("Opravdu si přejete přerušit zálohování?");
    // A name on removable media is built from the application ID rather than typed, and a Firebird
    // database is packed from its export, so the check is made for a typed SQLite archive only.
    if (!firebird && !m_medium.removable)
        refuseArchiveOverDatabase(archive, database);
    // Has to be read before packing starts, since afterwards the first volume may be this run's
    // own. It decides whether a failure text may say that the previous archive was kept.
    const bool hadArchive = QFileInfo::exists(car::volumeFileName(archive, 0));

    std::unique_ptr<TAbstractProgress> progress = showProgress(QStringLiteral("Zálohování databáze"));
    try {
        // What is packed is a copy made for the purpose, in a folder of this
        // user alone: the database itself is neither closed nor changed.
        std::unique_ptr<QTemporaryDir> folder = privateBackupFolder();
        QString copy;
        if (firebird) {
            const TFirebirdDatabase fb = TFirebirdDatabase::fromConnectionString(connection.connectionString());
            // A database that an interrupted restore left incomplete is never backed up.
            refuseWhileRestoreUnfinished(fb);
            // Only the last suffix is dropped: "firma.2024.fdb" is exported as "firma.2024.fbk". A
            // name with nothing before its suffix falls back to "database.fbk".
            const QString name = QFileInfo(fb.fileName()).completeBaseName();
            copy = folder->filePath((name.isEmpty() ? QStringLiteral("database") : name) + QStringLiteral(".fbk"));
            firebirdBackup(fb, copy, gbakWatch(*progress, QStringLiteral("Probíhá záloha databáze programem gbak..."),
                                               cancelQuestion));
        } else {
            // The copy keeps the database's own file name, which is also what goes into the
            // archive's comment below.
            copy = folder->filePath(QFileInfo(database).fileName());
            progress->SetOneDetailLabelCaption(0, QStringLiteral("Probíhá kopie databáze..."));
            runBesideWindows([&] { copySQLiteDatabase(database, copy); });
        }

        m_manager.Comment = QFileInfo(copy).fileName();
        // The whole private folder is packed, and it holds just the copy made above; anything else
        // written there would end up in the archive.
        m_manager.FileMasks = folder->path() + QLatin1Char('/');
        m_manager.IncludeSubdirectories = false;
        m_manager.OverwriteWithoutAsking = false;
        m_manager.MultiVolume = m_medium.removable;
        m_manager.VolumeSize = kBackupVolumeSize;
        m_manager.ArchiveFileName = archive;
        // Recorded once the archive is in place: a declined, failed or killed
        // backup has no row that reads as a backup made. Killed right after,
        // the next start records it.
        const QString made = QStringLiteral("Zálohování databáze") + QStringLiteral(" (") + database +
                             QStringLiteral(") --> ") + archive;
        // A named object, so that it lives until the end of the try block: it exists before
        // packing starts and is still there when the finished backup is recorded after it.
        const TPendingBackupRecord pending(
            m_host, made, backupFailedText(database, archive), archive);
        runManager(*progress, true, cancelQuestion, false);
        recordBackupEvent(m_host, made);
    } catch (const EAbort &) {
        // Caught ahead of TGException so that a cancel goes on unchanged, without the failure text
        // added below.
        throw;
    } catch (const TGException &e) {
        throw ECompressionManagerError(e.message() + QLatin1Char('\r') + backupNotMade(archive, hadArchive, m_medium.removable));
    }
    progress->Hide();
}

void TDatabaseBackup::restoreFileDatabase()
{
    TConnection &connection = m_host.connection();
    const bool firebird = connection.isFirebird();
    const QString database = firebird ? TFirebirdDatabase::fromConnectionString(connection.connectionString()).name
                                      : databasePathOf(connection);
    const QString archive = archiveName(false);
    // Captured by reference: the failure text is built only when it is needed and then sees
    // whether the database had already been replaced.
    bool replaced = false;
    bool replica = false;
    recordingFailure(
        m_host,
        [&] { return restoreNotDoneText(database, archive, replaced); },
        [&] { replica = restoreFileDatabaseFrom(database, archive, replaced); });
    InfoMsg(QStringLiteral("Obnova databáze proběhla úspěšně.") +
            (replica ? QStringLiteral("\rDatabáze nebyla restrukturalizována protože je replikou databáze.") : QString()));
}

bool TDatabaseBackup::restoreFileDatabaseFrom(const QString &database, const QString &archive, bool &replaced)
{
    TConnection &connection = m_host.connection();
    const bool firebird = connection.isFirebird();
    std::optional<TWaitCursorScope> waitCursor(std::in_place);
    const QString cancelQuestion = QStringLiteral("Opravdu si přejete přerušit obnovu databáze?");
    std::unique_ptr<TAbstractProgress> progress = showProgress(QStringLiteral("Obnova databáze"));
    TRestoreArchive source;
    source.archive = archive;
    source.connectionString = connection.connectionString();
    source.noNameText = QStringLiteral("Zdrojový archív: \"%1\" nemá připojen původní název databáze !");
    source.sqliteFile = !firebird;
    // The progress window stays up (the dialog under it disabled) while the
    // work goes on beside the windows.
    source.checking = [&] {
        progress->SetOneDetailLabelCaption(0, QStringLiteral("Probíhá kontrola obnovované databáze..."));
    };
    source.stopRequested = [&progress] { return progress->cancelPending(); };
    const TUnpackedDatabase restored = unpackDatabaseForRestore(m_host, m_manager, source, [&] {
        try {
            runManager(*progress, false, cancelQuestion, true);
        } catch (const EAbort &) {
            throw;
        } catch (const TGException &e) {
            // Unpacking comes before the connection is closed and before any replacement, so this
            // promise holds for each failure reported here.
            throw ECompressionManagerError(e.message() + QStringLiteral("\rDatabáze nebyla změněna."));
        }
    });
    // A reference into the result, which therefore has to stay alive until the replacement is
    // done.
    const QString &unpacked = restored.file;
    // The backup's moment is its file's, as packed.
    const QDateTime backupMade = QFileInfo(unpacked).lastModified();
    const QString gbakStep = QStringLiteral("Probíhá obnova databáze programem gbak...");
    // Shows what attendance records the restore would lose and asks whether to go on. SQLite calls
    // it below on the unpacked file; for Firebird it is handed to firebirdRestoreReplacing(),
    // because an export cannot be opened until gbak has made a database of it.
    const auto confirm = [&](const QString &restoredConnection) {
        if (!confirmReplacement)
            return;
        progress->SetOneDetailLabelCaption(0, QStringLiteral("Probíhá porovnání záznamů docházky se zálohou..."));
        const QString lost = attendanceLostText(
            attendanceDroppedByRestore(connection.connectionString(), restoredConnection,
                                       [&progress] { return progress->cancelPending(); }),
            backupMade);
        // For SQLite this abort comes before the connection is paused, so a refusal leaves the
        // open data sets untouched.
        if (!confirmReplacement(lost))
            throw EAbort(QString());
        // The comparison has overwritten the label. Firebird work goes on under its gbak step,
        // while SQLite sets its next text just before the replacement.
        progress->SetOneDetailLabelCaption(0, firebird ? gbakStep : QString());
    };
    if (!firebird) {
        // The unpacked SQLite file is a database already, so a connection string naming it is
        // enough for the comparison.
        TConnectionString file;
        file.setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        file.setValue(QStringLiteral("Data Source"), unpacked);
        confirm(file.toString());
    }

    int kind = 0; // the restored database's replica kind; Firebird has none
    // The records of earlier backups and restores go over into the restored database.
    TBackupRecordsCarry records;
    // Read while the connection is still open, since the pause below closes it, and before the
    // replacement takes the old database's rows away.
    records.take(connection);
    {
        // The block bounds the pause: on any exception inside it, the destructor opens the
        // connection and the data sets again before the error reaches the caller.
        TConnectionPause pause(m_host);
        if (firebird) {
            try {
                firebirdRestoreReplacing(unpacked, TFirebirdDatabase::fromConnectionString(connection.connectionString()),
                                         applicationTables(),
                                         gbakWatch(*progress, gbakStep, cancelQuestion),
                                         restoreAudit(m_host, database, archive, records), confirm);
            } catch (const EAbort &) {
                throw;
            } catch (const TGException &e) {
                // A refusal of the archive's database says it already.
                const QString cause = e.message();
                throw ECompressionManagerError(
                    QStringLiteral("Chyba při přepisu původní databáze: \"%1\" zálohou: \"%2\" !\r")
                        .arg(database, QFileInfo(unpacked).fileName()) +
                    cause + (cause.contains(kCannotRestore) ? QString() : kCannotRestore));
            }
        } else {
            progress->SetOneDetailLabelCaption(0, QStringLiteral("Probíhá přepis databáze..."));
            kind = replaceDatabaseFile(m_host, unpacked, database, archive, &records);
        }
        // Set straight after the replacement and before the steps that can still fail, so an error
        // in reopening or finishing is reported as one of a database already replaced.
        replaced = true;
        progress->Hide();
        // Finishing works on the connection and needs it open, but the data sets wait until it is
        // done, so none of them is open on the tables meanwhile.
        pause.reopenConnection();
        // The restored database came with its records (a file) or got them
        // before the restore's journal went (Firebird).
        finishRestoredDatabase(m_host, connection.connectionString(), database, archive, kind, true);
        pause.reopenDataSets();
    }
    // A replica carries kind 2, the value createSQLiteReplica() writes, so 2 answers true and 0 or
    // 1 false. The caller then adds that the database was not restructured.
    return kind >= 2;
}

void TDatabaseBackup::backupSQLServer()
{
    TConnection &connection = m_host.connection();
    const QString database = connection.parsedConnectionString().value(QStringLiteral("Initial Catalog"));
    // The server itself writes this file, so the path is meant as the server sees it. It does not
    // go through archiveName(), whose folder question would look at this computer's disks.
    const QString file = m_medium.file.trimmed();
    recordingFailure(
        m_host, [&] { return backupFailedText(database, file); },
        [&] {
            // Held only for its lifetime: the window goes when the pointer leaves the lambda, also
            // when the statement throws.
            const std::shared_ptr<void> window = waitingWindow(QStringLiteral("Zálohování SQL databáze..."));
            connection.executeDirect(sqlServerBackupStatement(database, file));
        });
    recordBackupEvent(m_host, QStringLiteral("Zálohování databáze") + QStringLiteral(" (") + database +
                                  QStringLiteral(") --> ") + file);
    InfoMsg(QStringLiteral("Zálohování databáze proběhlo úspěšně."));
}

void TDatabaseBackup::restoreSQLServer()
{
    TConnection &connection = m_host.connection();
    const QString database = connection.parsedConnectionString().value(QStringLiteral("Initial Catalog"));
    const QString file = m_medium.file.trimmed();
    bool replaced = false;
    recordingFailure(
        m_host,
        [&] { return restoreNotDoneText(database, file, replaced); },
        [&] {
            QStringList current;
            QVector<TSqlServerBackupFile> inBackup;
            {
                // sp_helpfile reports on the connection's current database, so it has to run
                // before the switch to master. The block ends the query object, leaving no result
                // open on the connection when the restore starts.
                QSqlQuery q(connection.database());
                if (!q.exec(QStringLiteral("exec sp_helpfile")))
                    TConnection::raise(q.lastError());
                while (q.next())
                    current << q.value(QStringLiteral("filename")).toString();
                if (!q.exec(sqlServerFileListStatement(file)))
                    TConnection::raise(q.lastError());
                while (q.next())
                    inBackup.push_back(
                        {q.value(QStringLiteral("Type")).toString(), q.value(QStringLiteral("LogicalName")).toString()});
            }
            // Built before the connection is switched, so a failure here or in the queries above
            // leaves it in its own database.
            const QString restore = sqlServerRestoreStatement(database, file, current, inBackup);
            TBackupRecordsCarry records;
            records.take(connection);
            std::shared_ptr<void> window = waitingWindow(QStringLiteral("Obnova SQL databáze..."));
            TWaitCursorScope waitCursor;
            // SQL Server does not restore over a database in use, and this connection's own
            // session would count as a user of it.
            connection.executeDirect(QStringLiteral("use master"));
            try {
                // Waits 120000 ms, two minutes, before the restore statement. The wait stands
                // inside the try so that an exception from it, too, takes the connection back to
                // the database.
                pause(120000);
                connection.executeDirect(restore);
            } catch (...) {
                // The host goes on using this connection after a failure, so it must not be left
                // in master.
                connection.executeDirect(sqlServerUseStatement(database));
                throw;
            }
            // The restore statement has succeeded by now; anything that fails from here on
            // concerns a database already replaced, and the failure text has to say so.
            replaced = true;
            connection.executeDirect(sqlServerUseStatement(database));
            // Only after the switch back, since the rows would otherwise be written while master
            // is current. The carried records go in first, then this restore's own event, and the
            // upgrade works on the database last.
            records.putInto(connection);
            recordBackupEvent(m_host, QStringLiteral("Provedena obnova databáze (\"%1\") ze zálohy (\"%2\")").arg(database, file));
            m_host.upgradeRestoredDatabase(connection);
        });
    InfoMsg(QStringLiteral("Obnova databáze proběhla úspěšně."));
}
