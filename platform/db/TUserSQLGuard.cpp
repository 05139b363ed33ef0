#include "TUserSQLGuard.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

TSQLiteReadLimit::TSQLiteReadLimit(const QSqlDatabase &database, const TUserSQLGuard &guard)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    m_db = *static_cast<sqlite3 *const *>(handle.data());
    if (!m_db)
        return;
    // The tables the own statement reads, as SQLite itself resolves them
    // (through views, WITH and derived tables alike).
    sqlite3_set_authorizer(m_db, &TSQLiteReadLimit::record, this);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare16_v2(m_db, guard.ownStatement.utf16(), int(guard.ownStatement.size() * sizeof(char16_t)),
                         &statement, nullptr);
    sqlite3_finalize(statement);
    sqlite3_set_authorizer(m_db, &TSQLiteReadLimit::limit, this);
}

TSQLiteReadLimit::~TSQLiteReadLimit()
{
    if (m_db)
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int TSQLiteReadLimit::record(void *self, int action, const char *table, const char *, const char *, const char *)
{
    auto *limit = static_cast<TSQLiteReadLimit *>(self);
    if (action == SQLITE_READ && table) {
        const QString name = QString::fromUtf8(table);
        if (!limit->m_tables.contains(name, Qt::CaseInsensitive))
            limit->m_tables << name;
    }
    return SQLITE_OK;
}

int TSQLiteReadLimit::limit(void *self, int action, const char *table, const char *, const char *, const char *)
{
    if (action != SQLITE_READ)
        return SQLITE_OK;
    const auto *limit = static_cast<const TSQLiteReadLimit *>(self);
    return table && limit->m_tables.contains(QString::fromUtf8(table), Qt::CaseInsensitive) ? SQLITE_OK : SQLITE_DENY;
}
