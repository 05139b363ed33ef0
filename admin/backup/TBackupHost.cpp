/*
 * Serves the backup code from a bare connection: log calls are forwarded with the stored
 * application and user, and the data sets closed for a replacement are remembered so that just
 * those are opened again. The roster stays empty and the upgrade does nothing.
 */
#include "TBackupHost.h"

#include "EventLog.h"
#include "TConnection.h"
#include "TDataSet.h"

TConnectionBackupHost::TConnectionBackupHost(TConnection &connection, QString applicationID, QString userName)
    : m_connection(connection), m_applicationID(std::move(applicationID)), m_userName(std::move(userName))
{
}

void TConnectionBackupHost::addRecordToLog(const QString &description, const QString &category, const QString &comment)
{
    DB_AddRecordToLog(&m_connection, m_applicationID, m_userName, description, category, comment);
}

void TConnectionBackupHost::deleteOldLogRecords()
{
    DB_DeleteOldLogRecords(&m_connection, m_applicationID, m_userName);
}

void TConnectionBackupHost::temporaryCloseAllDataSets()
{
    m_closed.clear();
    for (TDataSet *dataSet : m_connection.dataSets())
        if (dataSet->active()) {
            dataSet->close();
            m_closed << dataSet;
        }
}

void TConnectionBackupHost::openAllTemporaryClosedDataSets()
{
    // The list is emptied before the first open, so a second call, even after an open that threw,
    // starts with nothing.
    const QList<TDataSet *> closed = std::exchange(m_closed, {});
    for (TDataSet *dataSet : closed)
        dataSet->open();
}

QStringList TConnectionBackupHost::otherConnectedComputers(const QString &)
{
    return {};
}

void TConnectionBackupHost::upgradeRestoredDatabase(TConnection &)
{
}

