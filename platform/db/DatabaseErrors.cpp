#include "DatabaseErrors.h"

#include <QSqlError>

bool isKeyViolation(const QString &message)
{
    // SQLite; Firebird (a key constraint, a unique index); SQL Server (a key
    // constraint and a unique index alike).
    return message.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("attempt to store duplicate value"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("Cannot insert duplicate key"), Qt::CaseInsensitive);
}

bool isKeyViolation(const QSqlError &error)
{
    return isKeyViolation(error.databaseText()) || isKeyViolation(error.driverText());
}

bool isDatabaseUnavailable(const QString &message)
{
    static const char *const texts[] = {
        // SQLite
        "database is locked", "database table is locked", "disk I/O error", "database or disk is full",
        "unable to open database file", "attempt to write a readonly database",
        // Firebird
        "lock conflict", "deadlock", "update conflicts with concurrent update", "connection shutdown",
        "connection lost", "Error reading data from the connection", "Error writing data to the connection",
        "Unable to complete network request", "Killed by database administrator", "database shutdown",
        "I/O error during",
    };
    for (const char *text : texts)
        if (message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}
