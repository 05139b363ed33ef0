#include "DBMaintenance.h"

#include "DatabaseErrors.h"
#include "FirebirdDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "SystemErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>


void createMDBDatabase(const QString &fileName, const QString &, bool)
{
    if (QFileInfo::exists(fileName))
        throw EDBMaintenanceError(QStringLiteral("Database already exists: %1").arg(fileName));
    // The database holds the users' password hashes and the persons' birth
    // numbers: this user's eyes only. SQLite gives its -wal and -shm files
    // the mode of the database file.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EDBMaintenanceError(QStringLiteral("%1: %2").arg(fileName, getSystemErrorMessage(errno)));
    ::close(fd);
    const QString name = QStringLiteral("kvorix-create-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open())
            error = databaseErrorMessage(db, db.lastError());
        else {
            QSqlQuery q(db);
            // Writing the journal mode makes the file and keeps it in WAL mode.
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                error = databaseErrorMessage(db, q.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty()) {
        QFile::remove(fileName);
        throw EDBMaintenanceError(error);
    }
}

namespace {
// How long a compaction waits for another program's transaction before it gives up.
constexpr int kCompactBusyTimeoutMs = 5000;
} // namespace

void compactMDBDatabase(const QString &fileName, const QString &, bool, bool)
{
    compactSQLiteDatabase(fileName, kCompactBusyTimeoutMs);
}

// A swapped file can never be safe: a program that opened the old one keeps
// writing into it. VACUUM rewrites the same file through the journal instead.
void compactSQLiteDatabase(const QString &fileName, int busyTimeoutMs)
{
    if (!QFileInfo(fileName).isFile())
        throw EDBMaintenanceError(QStringLiteral("Database does not exist: %1").arg(fileName));

    const QString name = QStringLiteral("kvorix-compact-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open()) {
            error = databaseErrorMessage(db, db.lastError());
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("VACUUM")))
                error = databaseErrorMessage(db, q.lastError());
            else
                // Gives the freed pages back now; a reader still in the journal only
                // postpones that to a later checkpoint, which is no failure.
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw EDBMaintenanceError(error);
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

qint32 getJetReplicaType(TConnection &connection)
{
    if (!connection.isSQLite())
        return 0;
    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return 0;
    const int kind = q.value(0).toInt();
    return kind == 1 || kind == 2 ? kind : 0;
}

void refreshJetCache(TConnection &)
{
    // SQLite connections see what others committed at once.
}

void createFirebirdDatabaseFile(const QString &databaseName, const QString &user, const QString &password)
{
    createFirebirdDatabase(databaseName, user, password);
}
