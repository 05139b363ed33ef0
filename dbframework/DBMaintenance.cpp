#include "DBMaintenance.h"

#include "FirebirdDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

void createMDBDatabase(const QString &fileName, const QString &, bool)
{
    if (QFileInfo::exists(fileName))
        throw EDBMaintenanceError(QStringLiteral("Database already exists: %1").arg(fileName));
    const QString name = QStringLiteral("kvorix-create-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open())
            error = db.lastError().text();
        else {
            QSqlQuery q(db);
            // Writing the journal mode makes the file and keeps it in WAL mode.
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw EDBMaintenanceError(error);
}

void compactMDBDatabase(const QString &fileName, const QString &, bool, bool)
{
    const QFileInfo info(fileName);
    const QString tempName = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".tmp");
    if (QFileInfo::exists(tempName))
        QFile::remove(tempName);
    if (!info.exists())
        throw EDBMaintenanceError(QStringLiteral("Database does not exist: %1").arg(fileName));

    const QString name = QStringLiteral("kvorix-compact-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            QString target = tempName;
            target.replace(QLatin1String("'"), QLatin1String("''"));
            if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
                || !q.exec(QStringLiteral("VACUUM INTO '%1'").arg(target)))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (error.isEmpty() && QFileInfo::exists(fileName + QStringLiteral("-wal")))
        error = QStringLiteral("The database is open through another connection.");
    if (!error.isEmpty()) {
        QFile::remove(tempName);
        throw EDBMaintenanceError(error);
    }
    // One rename replaces the file: the original stays whole until the new one is complete.
    if (std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString systemMessage = QString::fromLocal8Bit(std::strerror(errno));
        throw EDBMaintenanceError(QStringLiteral("Chyba při přepisu souboru databáze: \"%1\" dočasně vytvořeným souborem: \"%2\" !")
                                      .arg(fileName, tempName)
                                  + QLatin1Char('\r') + systemMessage + QLatin1Char('\r')
                                  + QStringLiteral("Databázi nelze vyčistit!"));
    }
}

void createMDWFile(const QString &)
{
}

QString shrinkSQLServerDatabaseSQL(const QString &connectionString)
{
    const QString catalog = TConnectionString(connectionString).value(QStringLiteral("Initial Catalog"));
    return QStringLiteral("DBCC SHRINKDATABASE (") + catalog + QLatin1Char(')');
}

// The name as it is given: callers pass owner-qualified names too.
QString reindexSQLServerTableSQL(const QString &tableName)
{
    return QStringLiteral("DBCC DBREINDEX (") + tableName + QLatin1Char(')');
}

void shrinkSQLServerDatabase(TConnection &connection)
{
    connection.execute(shrinkSQLServerDatabaseSQL(connection.connectionString()));
}

void reindexSQLServerTable(TConnection &connection, const QString &tableName)
{
    connection.execute(reindexSQLServerTableSQL(tableName));
}

qint32 getJetReplicaType(TConnection &)
{
    // SQLite and the server databases have no replicas of the Jet kind.
    return 0;
}

void refreshJetCache(TConnection &)
{
    // SQLite connections see what others committed at once.
}

void createFirebirdDatabaseFile(const QString &databaseName, const QString &user, const QString &password)
{
    createFirebirdDatabase(databaseName, user, password);
}
