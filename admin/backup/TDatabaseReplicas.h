#pragma once
// Creating a replica of the open database and synchronising it with a
// replica, as the replica dialogs run them, without their windows. Replicas
// exist only for a database in a file (SQLite): on other platforms both are
// refused before anything happens. Making the database the design master of
// its replicas is asked first, with the warning that a design master can no
// longer be upgraded. A replica can also be made as a backup archive (the
// replica with its base) and synchronised from such an archive (always as an
// import). The conflicts of a synchronisation stay in the conflict list until
// the user marks them resolved.

#include "Compress.h"
#include "RemovableMedia.h"
#include "SQLiteReplica.h"
#include "TAbstractProgress.h"
#include "TBackupHost.h"
#include "TDatabaseBackup.h"

#include <functional>
#include <memory>

struct TReplicaTarget {
    bool asDatabase = true; // a replica file, else a backup archive of one
    QString databaseFile;   // the replica file
    TBackupMedium archive;  // the archive's medium and file
    QString description;
};

struct TReplicaSource {
    bool fromDatabase = true; // a replica file, else a backup archive of one
    QString databaseFile;
    TBackupMedium archive;
    TSyncType type = TSyncType::Export;
};

class TDatabaseReplicas {
public:
    TDatabaseReplicas(TBackupHost &host, TCompressionManager &manager);

    // Raises when the open database cannot have replicas.
    void requireFileDatabase() const;
    void createReplica(const TReplicaTarget &target);
    void synchronize(const TReplicaSource &source);

    // The replica file as the dialog takes it: with the extension ".db".
    static QString replicaFileName(const QString &typed);
    // "Export", "Import", "Import / Export".
    static QString syncTypeText(TSyncType type);

    TDatabaseBackup::TProgressFactory progressFactory;
    std::function<std::shared_ptr<void>(const QString &message)> waitingWindow;
    // Shows the conflict list (caption, lines).
    std::function<void(const QString &caption, const QStringList &lines)> showConflicts;
    TMediaAccess media;

private:
    QString databasePath() const;
    void createReplicaFile(const QString &target, const QString &description);
    void packReplica(const QString &replica, const TBackupMedium &medium);
    QString unpackReplica(const TBackupMedium &medium, const QString &folder);

    TBackupHost &m_host;
    TCompressionManager &m_manager;
};
