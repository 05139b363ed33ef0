#include "SQLiteFileState.h"

#include "DatabaseErrors.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

sqlite3 *handleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

bool sqliteOpenedReadOnly(const QSqlDatabase &database)
{
    sqlite3 *sqlite = handleOf(database);
    return sqlite && sqlite3_db_readonly(sqlite, "main") == 1;
}

QString sqliteUnreadableReason(const QSqlDatabase &database)
{
    if (!handleOf(database))
        return {};
    // SQLite reads a file first when a statement needs it: the schema's
    // count reads its header and its first page.
    QSqlQuery q(database);
    if (q.exec(QStringLiteral("select count(*) from sqlite_master")) && q.next())
        return {};
    return databaseErrorMessage(database, q.lastError());
}
