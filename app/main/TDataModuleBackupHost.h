#pragma once
// The backup, restore and replica dialogs over the program's data module: its
// connection, user and event log, its shared data sets, the computers
// connected to the database, the upgrade of a restored database by the
// structure definition, and the firms of the database list.

#include "TBackupHost.h"

class TQORAbstractDataModule;

class TDataModuleBackupHost : public TBackupHost {
public:
    explicit TDataModuleBackupHost(TQORAbstractDataModule &dataModule);

    TConnection &connection() override;
    QString applicationID() const override;
    QString userName() const override;
    void addRecordToLog(const QString &description, const QString &category, const QString &comment) override;
    void deleteOldLogRecords() override;
    void temporaryCloseAllDataSets() override;
    void openAllTemporaryClosedDataSets() override;
    // The other computers of the program's own database; other databases are
    // not looked into (none listed).
    QStringList otherConnectedComputers(const QString &connectionString) override;
    void upgradeRestoredDatabase(TConnection &connection) override;
    QList<TListedDatabase> listedDatabases() override;

private:
    TQORAbstractDataModule &m_module;
};
