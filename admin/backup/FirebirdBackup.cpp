#include "FirebirdBackup.h"

#include "FirebirdDatabase.h"
#include "ProcessRunner.h"
#include "TConnection.h"
#include "TConnectionString.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

TFirebirdDatabase TFirebirdDatabase::fromConnectionString(const QString &connectionString)
{
    const TConnectionString cs(connectionString);
    const QString source = cs.value(QStringLiteral("Data Source"));
    const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
    TFirebirdDatabase d;
    d.name = catalog.isEmpty() ? source : source + QLatin1Char(':') + catalog;
    d.user = cs.contains(QStringLiteral("User ID")) ? cs.value(QStringLiteral("User ID")) : cs.value(QStringLiteral("UID"));
    d.password = cs.contains(QStringLiteral("Password")) ? cs.value(QStringLiteral("Password")) : cs.value(QStringLiteral("PWD"));
    return d;
}

QString TFirebirdDatabase::fileName() const
{
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), std::max(name.lastIndexOf(QLatin1Char('\\')),
                                                                          name.lastIndexOf(QLatin1Char(':'))));
    return name.mid(cut + 1);
}

TFirebirdDatabase TFirebirdDatabase::sibling(const QString &file) const
{
    TFirebirdDatabase d = *this;
    d.name = name.left(name.size() - fileName().size()) + file;
    return d;
}

namespace {

void runGbak(const QStringList &arguments, const TFirebirdDatabase &login)
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        throw EFirebirdBackupError(QStringLiteral("Program gbak (nástroj serveru Firebird) nebyl nalezen!"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), login.user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    const TProcessResult result = runProcess(gbak, arguments, environment);
    if (!result.succeeded())
        throw EFirebirdBackupError(result.output.trimmed().isEmpty() ? QStringLiteral("gbak: %1").arg(result.exitCode)
                                                                     : result.output.trimmed());
}

QString connectionStringOf(const TFirebirdDatabase &d)
{
    TConnectionString cs;
    cs.setValue(QStringLiteral("Provider"), QStringLiteral("Firebird"));
    cs.setValue(QStringLiteral("Data Source"), d.name);
    cs.setValue(QStringLiteral("User ID"), d.user);
    cs.setValue(QStringLiteral("Password"), d.password);
    return cs.toString();
}

} // namespace

void firebirdBackup(const TFirebirdDatabase &database, const QString &backupFile)
{
    runGbak({QStringLiteral("-b"), QStringLiteral("-g"), database.name, backupFile}, database);
    if (!QFileInfo(backupFile).isFile())
        throw EFirebirdBackupError(QStringLiteral("gbak: %1").arg(backupFile));
}

void firebirdRestoreNew(const QString &backupFile, const TFirebirdDatabase &database)
{
    runGbak({QStringLiteral("-c"), backupFile, database.name}, database);
}

QStringList firebirdMissingTables(const TFirebirdDatabase &database, const QStringList &requiredTables)
{
    QStringList present;
    {
        TConnection connection(connectionStringOf(database));
        connection.open();
        QSqlQuery q(connection.database());
        if (!q.exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0")))
            TConnection::raise(q.lastError());
        while (q.next())
            present << q.value(0).toString().toUpper();
        q.finish();
        connection.close();
    }
    QStringList missing;
    for (const QString &table : requiredTables)
        if (!present.contains(table.toUpper()))
            missing << table;
    return missing;
}

void firebirdRestoreReplacing(const QString &backupFile, const TFirebirdDatabase &database,
                              const QStringList &requiredTables)
{
    const TFirebirdDatabase scratch =
        database.sibling(QStringLiteral("restore-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QStringList missing;
    try {
        firebirdRestoreNew(backupFile, scratch);
        missing = firebirdMissingTables(scratch, requiredTables);
    } catch (...) {
        try {
            dropFirebirdDatabase(scratch.name, scratch.user, scratch.password);
        } catch (const TGException &) {
        }
        throw;
    }
    dropFirebirdDatabase(scratch.name, scratch.user, scratch.password);
    if (!missing.isEmpty())
        throw EFirebirdBackupError(QStringLiteral("Záloha: \"%1\" není zálohou databáze této aplikace, chybí v ní tabulky: %2")
                                       .arg(backupFile, missing.join(QStringLiteral(", "))));
    runGbak({QStringLiteral("-rep"), backupFile, database.name}, database);
}
