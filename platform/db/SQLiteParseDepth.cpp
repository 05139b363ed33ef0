#include "SQLiteParseDepth.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>

bool sqliteReadsNestedExpression(const QString &expression)
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return true;
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close);
    // As a count over a list whose WHERE tests the condition only inside the
    // row restriction and its joins (filterUnderRestriction), within a union's
    // derived table, and a few levels more to spare.
    const QString statement =
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM (SELECT 1 WHERE (1) AND ((1) AND (CASE WHEN (1) AND "
                       "(CASE WHEN NOT (1) THEN 0 ELSE 1 END = 1) THEN CASE WHEN ((((((((")
        + expression + QStringLiteral("\n)))))))) THEN 1 END END = 1)))) x) y");
    const QByteArray utf8 = statement.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(db.get(), utf8.constData(), int(utf8.size()), &prepared, nullptr);
    sqlite3_finalize(prepared);
    return rc == SQLITE_OK || std::strstr(sqlite3_errmsg(db.get()), "parser stack overflow") == nullptr;
}
