#include "TDataModuleBackupHost.h"

#include "DBSecurity.h"
#include "EventLog.h"
#include "LogTableWriter.h"
#include "TComputerRoster.h"
#include "TConnection.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"

TDataModuleBackupHost::TDataModuleBackupHost(TQORAbstractDataModule &dataModule) : m_module(dataModule) {}

TConnection &TDataModuleBackupHost::connection()
{
    return m_module.connection();
}

QString TDataModuleBackupHost::applicationID() const
{
    return TAbstractDataModule::getApplicationID();
}

QString TDataModuleBackupHost::userName() const
{
    return m_module.security() ? m_module.security()->userName() : QStringLiteral("¤");
}

void TDataModuleBackupHost::addRecordToLog(const QString &description, const QString &category,
                                           const QString &comment)
{
    m_module.addRecordToLog(description, category, comment);
}

void TDataModuleBackupHost::deleteOldLogRecords()
{
    DB_DeleteOldLogRecords(&m_module.connection(), applicationID(), userName());
}

void TDataModuleBackupHost::temporaryCloseAllDataSets()
{
    m_module.temporaryCloseAllDataSets();
}

void TDataModuleBackupHost::openAllTemporaryClosedDataSets()
{
    m_module.openAllTemporaryClosedDataSets();
}

QStringList TDataModuleBackupHost::otherConnectedComputers(const QString &connectionString)
{
    TConnection &own = m_module.connection();
    if (!own.connected() || connectionString != own.connectionString())
        return {};
    const TGConfigurationContainer descriptions;
    QStringList others;
    const QString self = LogTable::computerName();
    for (const TConnectedComputer &c : ComputerRoster::list(own, descriptions))
        if (c.computer.compare(self, Qt::CaseInsensitive) != 0 || !c.pid.isEmpty())
            others << c.computer;
    return others;
}

void TDataModuleBackupHost::upgradeRestoredDatabase(TConnection &connection)
{
    if (TDBStructure *structure = m_module.structure()) {
        structure->restructureDatabase(&connection, userName(), 2, true, true, true);
        structure->restoreReportsAndScripts(&connection, userName(), false);
    }
}

QList<TListedDatabase> TDataModuleBackupHost::listedDatabases()
{
    QList<TListedDatabase> firms;
    TGConfigurationContainer *list = m_module.databaseList().currentFindElement(QStringLiteral("Databases"));
    if (!list)
        return firms;
    for (int i = 0; i < list->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *firm = list->currentGetElement(i);
        if (!firm)
            continue;
        firms << TListedDatabase{list->currentGetNameOfElement(i), TMainDataModule::listedDatabasePath(firm),
                                 TMainDataModule::listedConnectionString(firm)};
    }
    return firms;
}
