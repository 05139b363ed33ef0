/*
 * Builds a label for the connected database engine from a display name and the version the engine
 * itself reports, and is empty without a live connection.
 */
#include "DatabaseLibraryVersion.h"

#include "TConnection.h"

#include <QSqlQuery>
#include <QVariant>

QString databaseLibraryVersion(TConnection *connection)
{
    if (!connection || !connection->connected())
        return QString();
    const QString driver = connection->driverName();
    QString name = driver, statement;
    if (driver == QLatin1String("QSQLITE")) {
        name = QStringLiteral("SQLite");
        statement = QStringLiteral("SELECT sqlite_version()");
    } else if (driver == QLatin1String("QIBASE")) {
        name = QStringLiteral("Firebird");
        statement = QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database");
    }
    // An unrecognised driver has no version query, so its own driver name is returned.
    if (statement.isEmpty())
        return name;
    try {
        QSqlQuery query(connection->database());
        // A failed or empty query falls through to the bare name, as an exception does.
        if (query.exec(statement) && query.next())
            return name + u' ' + query.value(0).toString().trimmed();
    } catch (const std::exception &) {
    }
    return name;
}
