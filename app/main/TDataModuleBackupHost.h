#pragma once
// The backup, restore and replica dialogs over the program's data module: its
// connection, user and event log, its shared data sets, the computers
// connected to the database, the upgrade of a restored database by the
// structure definition, and the firms of the database list.
//
// Before a database is put back from a backup every connection of the
// program lets go of it (the data module's data sets and connection, and the
// report session's read-only connection with its data sets), and a restore
// is refused while the program talks to its terminals; they all come back
// afterwards.

#include "TBackupHost.h"

#include <QList>
#include <QPointer>

class TDataSet;
class TMainDataModule;

class TDataModuleBackupHost : public TBackupHost {
public:
    explicit TDataModuleBackupHost(TMainDataModule &dataModule);

    TConnection &connection() override;
    QString applicationID() const override;
    QString userName() const override;
    void addRecordToLog(const QString &description, const QString &category, const QString &comment) override;
    void deleteOldLogRecords() override;
    // Closes the data sets of the program's connections and its other
    // connections to the database; opens them again.
    void temporaryCloseAllDataSets() override;
    void openAllTemporaryClosedDataSets() override;
    // The other computers and other copies of the program connected to the
    // database of the connection string (the program's own database or
    // another listed one); stale rows of copies that ended on this computer
    // do not count. Raises while a terminal task runs.
    QStringList otherConnectedComputers(const QString &connectionString) override;
    // The upgrade, after the connection rows of the moment of the backup are
    // taken away (but this copy's own).
    void upgradeRestoredDatabase(TConnection &connection) override;
    // The firms of the database list, then the open database file when no
    // entry of the list names it (under its file's name).
    QList<TListedDatabase> listedDatabases() override;

private:
    // Whether the connection string names the database the program has open.
    bool isOwnDatabase(const QString &connectionString) const;

    TMainDataModule &m_module;
    QList<QPointer<TDataSet>> m_reportDataSets;
};
