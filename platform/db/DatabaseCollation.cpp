#include "DatabaseCollation.h"

#include "CzechOrderKey.h"

#include "NameCollation.h"
#include "TConnection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace {

constexpr char kName[] = "CZECH";

int compareUtf8Names(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    // SQLite compares two texts only: values of other kinds never get here.
    return compareNames(QString::fromUtf8(static_cast<const char *>(a), lengthA),
                        QString::fromUtf8(static_cast<const char *>(b), lengthB));
}

} // namespace

void registerNameCollation(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_create_collation(sqlite, kName, SQLITE_UTF8, nullptr, compareUtf8Names);
}

QString nameCollationClause(TConnection &connection)
{
    return connection.isSQLite() ? QStringLiteral(" COLLATE ") + QLatin1String(kName) : QString();
}

QString nameOrderItem(TConnection &connection, const QString &column)
{
    if (connection.isFirebird())
        return czechOrderKeySQL(column);
    return column + nameCollationClause(connection);
}
