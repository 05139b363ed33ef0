#include "TDataModuleBackupHost.h"

#include "ConnectionRows.h"
#include "DBSecurity.h"
#include "EventLog.h"
#include "TComputerRoster.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"
#include "TReportSession.h"

#include <QFileInfo>

namespace {

QString sqliteFileOf(const QString &connectionString)
{
    const TConnectionString parsed(connectionString);
    return parsed.driverName() == QLatin1String("QSQLITE") ? parsed.value(QStringLiteral("Data Source")).trimmed()
                                                            : QString();
}

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString shownConnection(const TConnectedComputer &c)
{
    return c.pid.isEmpty() ? c.computer : QStringLiteral("%1 (PID %2)").arg(c.computer, c.pid);
}

// The roster without the rows that copies on this computer left behind.
QStringList othersOn(TConnection &connection)
{
    QStringList names;
    const bool rows = connection.isSQLite();
    for (const TConnectedComputer &c : ComputerRoster::others(connection))
        if (!rows || !ConnectionRows::isStaleRowOfThisComputer(ConnectionRows::parseName(c.connection)))
            names << shownConnection(c);
    return names;
}

} // namespace

TDataModuleBackupHost::TDataModuleBackupHost(TMainDataModule &dataModule) : m_module(dataModule) {}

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
    // The reports read through a connection of their own, which would keep
    // the database file (or a Firebird attachment) open.
    m_reportDataSets.clear();
    if (!TReportSession::installed())
        return;
    TConnection &readOnly = TReportSession::current().readOnlyConnection();
    for (TDataSet *dataSet : readOnly.dataSets())
        if (dataSet->active()) {
            m_reportDataSets << dataSet;
            dataSet->close();
        }
    readOnly.close();
}

void TDataModuleBackupHost::openAllTemporaryClosedDataSets()
{
    // The read-only connection opens again at its first use.
    const QList<QPointer<TDataSet>> closed = std::exchange(m_reportDataSets, {});
    m_module.openAllTemporaryClosedDataSets();
    for (const QPointer<TDataSet> &dataSet : closed)
        if (dataSet && dataSet->connection())
            dataSet->open();
}

bool TDataModuleBackupHost::isOwnDatabase(const QString &connectionString) const
{
    const TConnection &own = m_module.connection();
    if (connectionString == own.connectionString())
        return true;
    const QString file = sqliteFileOf(connectionString);
    return !file.isEmpty() && sameFile(file, sqliteFileOf(own.connectionString()));
}

QStringList TDataModuleBackupHost::otherConnectedComputers(const QString &connectionString)
{
    if (m_module.terminalTaskRunning())
        throw TGException(QStringLiteral("Databázi nelze obnovit, dokud program komunikuje s terminály!"));
    if (isOwnDatabase(connectionString) && m_module.connection().connected())
        return othersOn(m_module.connection());
    // Another database of the list: looked at through a connection of its own
    // that changes nothing.
    const QString file = sqliteFileOf(connectionString);
    if (!file.isEmpty() && !QFileInfo(file).isFile())
        return {};
    TConnection other(TConnection::readOnlyConnectionString(connectionString));
    other.open();
    QStringList names;
    try {
        names = othersOn(other);
    } catch (const TGException &) {
        // A database without the rows (not one of this application) has nobody listed.
    }
    other.close();
    return names;
}

void TDataModuleBackupHost::upgradeRestoredDatabase(TConnection &connection)
{
    // Whoever was connected when the backup was made is gone now.
    try {
        ConnectionRows::removeAllButOwn(connection, QString());
    } catch (const TGException &) {
        // A database the upgrade is yet to give the rows' table.
    }
    if (TDBStructure *structure = m_module.structure()) {
        structure->restructureDatabase(&connection, userName(), 2, true, true, true);
        structure->restoreReportsAndScripts(&connection, userName(), false);
    }
}

QList<TListedDatabase> TDataModuleBackupHost::listedDatabases()
{
    QList<TListedDatabase> firms;
    const TGConfigurationContainer *list =
        m_module.databaseList().currentFindElement(QStringLiteral("ListOfDatabases"));
    const QString openFile = sqliteFileOf(m_module.connection().connectionString());
    bool openListed = openFile.isEmpty();
    for (int i = 0; list && list->isContainer() && i < list->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *firm = list->currentGetElement(i);
        if (!firm || !firm->isContainer())
            continue;
        const TListedDatabase listed{list->currentGetNameOfElement(i), TMainDataModule::listedDatabasePath(firm),
                                     TMainDataModule::listedConnectionString(firm)};
        const QString file = listed.databasePath.isEmpty() ? sqliteFileOf(listed.connectionString) : listed.databasePath;
        openListed = openListed || sameFile(file, openFile);
        firms << listed;
    }
    if (!openListed) {
        // The database of a first start (data.db) or of the path command: it
        // has no name in the list, and is offered under its file's.
        QString name = QFileInfo(openFile).completeBaseName();
        for (const TListedDatabase &firm : std::as_const(firms))
            if (firm.firm.compare(name, Qt::CaseInsensitive) == 0)
                name = QFileInfo(openFile).fileName();
        firms << TListedDatabase{name, openFile, m_module.connection().connectionString()};
    }
    return firms;
}
