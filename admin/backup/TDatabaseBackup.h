#pragma once
// Backup and restore of the open database, as the backup and restore dialogs
// run them, without their windows.
//
// SQLite: the backup packs a consistent copy made by SQLite's online backup
// into a private folder (the live file is never closed, compacted or
// otherwise changed); the restore unpacks into a private folder, takes only
// the file name of the archive's comment, checks the file (integrity and the
// application's tables), refuses while other computers or programs are
// connected, and only then puts it in place of the database with every
// connection closed, followed by the upgrade of its structure and reports.
// Firebird: the same around gbak (a backup file in the archive). SQL Server:
// the server's own statements with a file on the server.

#include "Compress.h"
#include "FirebirdBackup.h"
#include "RemovableMedia.h"
#include "TAbstractProgress.h"
#include "TBackupHost.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Where an archive goes to or comes from.
struct TBackupMedium {
    bool removable = false; // a removable medium in place of diskettes
    QString mediumPath;     // its mount point
    QString file;           // the archive file on the hard disk
};

class TDatabaseBackup {
public:
    using TProgressFactory = std::function<std::unique_ptr<TAbstractProgress>(const QString &caption, int bars)>;

    TDatabaseBackup(TBackupHost &host, TCompressionManager &manager);

    // Runs the platform's backup or restore; nothing on other platforms.
    // Raises on failure, EAbort when the user stopped it.
    void backup(const TBackupMedium &medium);
    void restore(const TBackupMedium &medium);

    // The archive on a removable medium: "<medium>/<application id>_MDB.CAR".
    QString mediumArchiveName(const QString &mediumPath) const;

    // Injected: the progress window, the waiting window shown while a
    // database server works (closed when the handle goes), the media, the
    // pause before a SQL Server restore (120 s that keep the windows live).
    TProgressFactory progressFactory;
    std::function<std::shared_ptr<void>(const QString &message)> waitingWindow;
    TMediaAccess media;
    std::function<void(int milliseconds)> pause;
    // Asked once the archive has given a sound database and before anything
    // is replaced (SQLite and Firebird), with the attendance records the
    // restore takes back in a sentence (attendanceLostText); false stops the
    // restore (EAbort), the database unchanged. Without it nobody is asked.
    std::function<bool(const QString &attendanceLost)> confirmReplacement;

private:
    void backupFileDatabase();
    void backupFileDatabaseInto(const QString &database, const QString &archive);
    void restoreFileDatabase();
    // Answers whether the restored database is a replica; replaced tells
    // whether the database was replaced when it fails.
    bool restoreFileDatabaseFrom(const QString &database, const QString &archive, bool &replaced);
    void backupSQLServer();
    void restoreSQLServer();
    QString archiveName(bool create);
    // The progress window of the operation, shown.
    std::unique_ptr<TAbstractProgress> showProgress(const QString &caption);
    void runManager(TAbstractProgress &progress, bool compress, const QString &cancelQuestion, bool fileNameOnly);
    // gbak watched through the progress window's Storno.
    static TGbakWatch gbakWatch(TAbstractProgress &progress, const QString &step, const QString &cancelQuestion);

    TBackupHost &m_host;
    TCompressionManager &m_manager;
    TBackupMedium m_medium;
};

// Waits the time while the application handles its events.
void pauseKeepingWindowsLive(int milliseconds);
