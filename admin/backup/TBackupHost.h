#pragma once
// What the backup, restore and replica dialogs use of the program around
// them: the main connection, the application and the user, the event log,
// the data sets that must let go of the database while it is replaced, the
// roster of connected computers, the upgrade of a restored database, and the
// database list of the firms. TConnectionBackupHost serves them from a bare
// connection (tests, tools); the program passes its data module's.

#include <QString>
#include <QStringList>

class TConnection;

// A firm of the database list with its database: a SQLite file, or the
// connection string of a server database.
struct TListedDatabase {
    QString firm;
    QString databasePath;
    QString connectionString;
};

class TBackupHost {
public:
    virtual ~TBackupHost() = default;

    virtual TConnection &connection() = 0;
    virtual QString applicationID() const = 0;
    virtual QString userName() const = 0;
    // One event-log row of this application and user; never fails.
    virtual void addRecordToLog(const QString &description, const QString &category, const QString &comment) = 0;
    // Purges old event-log rows.
    virtual void deleteOldLogRecords() = 0;

    // Closes the open data sets of the connection and reopens them.
    virtual void temporaryCloseAllDataSets() = 0;
    virtual void openAllTemporaryClosedDataSets() = 0;

    // The computers and programs other than this one that are connected to
    // the database of the connection string (empty when none).
    virtual QStringList otherConnectedComputers(const QString &connectionString) = 0;
    // Brings a restored database up to the program's structure and restores
    // the shipped reports and scripts, on the connection given.
    virtual void upgradeRestoredDatabase(TConnection &connection) = 0;

    // The firms of the database list, in its order (empty without a list).
    virtual QList<TListedDatabase> listedDatabases() = 0;
};

// The same on a bare connection: the log through the event-log routine, the
// connection's own data sets, no roster and no database list.
class TConnectionBackupHost : public TBackupHost {
public:
    TConnectionBackupHost(TConnection &connection, QString applicationID, QString userName);

    TConnection &connection() override { return m_connection; }
    QString applicationID() const override { return m_applicationID; }
    QString userName() const override { return m_userName; }
    void addRecordToLog(const QString &description, const QString &category, const QString &comment) override;
    void deleteOldLogRecords() override;
    void temporaryCloseAllDataSets() override;
    void openAllTemporaryClosedDataSets() override;
    QStringList otherConnectedComputers(const QString &connectionString) override;
    void upgradeRestoredDatabase(TConnection &connection) override;
    QList<TListedDatabase> listedDatabases() override { return databases; }

    QList<TListedDatabase> databases;

private:
    TConnection &m_connection;
    QString m_applicationID;
    QString m_userName;
    QList<class TDataSet *> m_closed;
};
