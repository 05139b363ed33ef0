#pragma once
// Backup and restore of the databases of the database list (one SQLite file
// per firm), as the data backup and restore dialogs run them, without their
// windows. Each ticked firm's database is copied through SQLite's online
// backup and packed into "<folder>/<firm>.CAR" (the firm's name in a form fit
// for a file name); a restore puts an archive back only over the firm it was
// made for (the file named by its comment), after the checks of the restore
// of the open database.

#include "Compress.h"
#include "RemovableMedia.h"
#include "TAbstractProgress.h"
#include "TBackupHost.h"

#include <functional>
#include <memory>

struct TFirmsMedium {
    bool removable = false;
    QString mediumPath; // the removable medium's mount point
    QString folder;     // the folder on the hard disk
    bool overwriteAutomatically = false;
};

class TListedDatabasesBackup {
public:
    using TProgressFactory = std::function<std::unique_ptr<TAbstractProgress>(const QString &caption, int bars)>;

    TListedDatabasesBackup(TBackupHost &host, TCompressionManager &manager);

    // The firms of the database list, in its order.
    QStringList firms() const;
    // Backs up the ticked firms; true when it ran and was reported as done.
    bool backup(const QStringList &tickedFirms, const TFirmsMedium &medium);

    // The archives of a folder, by name without ".CAR" (further volumes are
    // not listed). Raises when the folder is there but cannot be read.
    static QStringList archives(const QString &folder);
    // Restores the ticked archives of the folder in order; a declined one
    // stops the rest. True when the last one was restored.
    bool restore(const QStringList &tickedArchives, const TFirmsMedium &medium);

    // The firm's name as a file name: no folder separators, control or
    // reserved characters, no leading dot.
    static QString safeFileName(const QString &firm);

    TProgressFactory progressFactory;
    TMediaAccess media;

private:
    void backupFirm(const TListedDatabase &firm, const QString &folder, const TFirmsMedium &medium,
                    TAbstractProgress &progress);
    void backupFirmInto(const TListedDatabase &firm, const QString &database, const QString &archive,
                        const TFirmsMedium &medium, TAbstractProgress &progress);
    bool restoreArchive(const QString &archive, const TFirmsMedium &medium, TAbstractProgress &progress);
    // The restore once its first question was answered: the archive unpacked
    // and checked, then the warning with the attendance records the restore
    // takes back (false when it is declined, nothing changed), then the
    // replacement; replaced tells, when it fails, whether the database was
    // replaced.
    bool restoreFirm(const TListedDatabase &firm, const QString &database, const QString &archive,
                     const TFirmsMedium &medium, TAbstractProgress &progress, bool &replaced);
    const TListedDatabase *findFirm(const QString &name, const QList<TListedDatabase> &list) const;
    QString targetFolder(const TFirmsMedium &medium) const;

    TBackupHost &m_host;
    TCompressionManager &m_manager;
};
