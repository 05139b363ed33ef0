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
