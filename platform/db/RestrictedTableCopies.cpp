#include "RestrictedTableCopies.h"

#include "TDbTypes.h"
#include "TSQLiteStatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace {

// What stands in a connection's temporary database: by table (upper case),
// the columns and rows of the copy and the database's data version it was
// made at.
struct RestrictedCopy {
    QString columns, rows;
    qint64 version = 0;
};

std::mutex g_copiesMutex;
std::map<sqlite3 *, QHash<QString, RestrictedCopy>> g_copies;

QString quotedTableName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

const TRestrictedTable *findRestrictedTable(const TRestrictedTables &tables, const QString &name)
{
    for (const TRestrictedTable &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Runs statements of our own (no rows) on the connection.
void runOwnStatement(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw EDatabaseError(text);
    }
}

qint64 pragmaValue(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// A connection that may change nothing ("PRAGMA query_only", which the
// connection's file opened read-only backs) writes its copies meanwhile.
class CopiesWritable {
public:
    explicit CopiesWritable(sqlite3 *db) : m_db(db), m_queryOnly(pragmaValue(db, "PRAGMA query_only") == 1)
    {
        if (m_queryOnly)
            sqlite3_exec(m_db, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
    }
    ~CopiesWritable()
    {
        if (m_queryOnly)
            sqlite3_exec(m_db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    CopiesWritable(const CopiesWritable &) = delete;
    CopiesWritable &operator=(const CopiesWritable &) = delete;

private:
    sqlite3 *m_db;
    bool m_queryOnly;
};

qint64 databaseDataVersion(sqlite3 *db)
{
    return pragmaValue(db, "PRAGMA main.data_version");
}

bool restrictedCopyExists(sqlite3 *db, const QString &table)
{
    return sqlite3_table_column_metadata(db, "temp", table.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr)
        == SQLITE_OK;
}

// The copy's columns as the table declares them (type, NOT NULL, collation,
// primary key, AUTOINCREMENT), so that its columns tell the same as the
// table's; no default, check or reference (the copy is only read). Only the
// values of the columns the reader may read and of the key are copied (their
// names, quoted, in *names); the other columns stand empty, so that a
// statement that names one still runs.
QString restrictedCopyColumns(sqlite3 *db, const TRestrictedTable &table, QStringList *names)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA main.table_info(%1)").arg(quotedTableName(table.name)).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    QStringList columns;
    std::map<int, QString> key;
    bool autoIncrement = false;
    bool any = false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        any = true;
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        const int position = sqlite3_column_int(statement, 5);
        const bool readable =
            position > 0 || table.columns.isEmpty() || table.columns.contains(name, Qt::CaseInsensitive);
        QString column = quotedTableName(name) + u' ' + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)));
        const char *collation = nullptr;
        int notNull = 0, primary = 0, autoInc = 0;
        sqlite3_table_column_metadata(db, "main", table.name.toUtf8().constData(), name.toUtf8().constData(), nullptr,
                                      &collation, &notNull, &primary, &autoInc);
        if (notNull && readable)
            column += QStringLiteral(" NOT NULL");
        if (collation && qstricmp(collation, "BINARY") != 0)
            column += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
        if (position > 0)
            key[position] = quotedTableName(name);
        autoIncrement = autoIncrement || autoInc;
        columns << column;
        if (readable)
            *names << quotedTableName(name);
    }
    sqlite3_finalize(statement);
    if (!any)
        throw EDatabaseError(QStringLiteral("no such table: %1").arg(table.name));
    if (key.size() == 1 && autoIncrement) {
        for (QString &column : columns)
            if (column.startsWith(key.begin()->second + u' ')) {
                column += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
                break;
            }
    } else if (!key.empty()) {
        QStringList keyNames;
        for (const auto &[position, name] : key)
            keyNames << name;
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keyNames.join(QStringLiteral(", ")));
    }
    return columns.join(QStringLiteral(", "));
}

// The restricted tables the statement reads, as SQLite resolves it.
struct RestrictedReads {
    const TRestrictedTables *tables;
    QSet<QString> found; // upper case
};

int recordRestrictedRead(void *self, int action, const char *table, const char *, const char *, const char *)
{
    auto *reads = static_cast<RestrictedReads *>(self);
    if (action == SQLITE_READ && table)
        if (const TRestrictedTable *t = findRestrictedTable(*reads->tables, QString::fromUtf8(table)))
            reads->found.insert(t->name.toUpper());
    return SQLITE_OK;
}

QSet<QString> restrictedTablesRead(sqlite3 *db, const QString &statement, const TRestrictedTables &tables)
{
    RestrictedReads reads{&tables, {}};
    sqlite3_set_authorizer(db, &recordRestrictedRead, &reads);
    sqlite3_stmt *prepared = nullptr;
    sqlite3_prepare16_v2(db, statement.utf16(), int(statement.size() * sizeof(char16_t)), &prepared, nullptr);
    sqlite3_finalize(prepared);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    return reads.found;
}

} // namespace

QSet<QString> prepareRestrictedCopies(const QSqlDatabase &database, const QString &statement,
                                      const TRestrictedTables &tables)
{
    sqlite3 *db = sqliteConnectionOf(database);
    if (!db || tables.isEmpty())
        return {};
    const QSet<QString> needed = restrictedTablesRead(db, statement, tables);
    if (needed.isEmpty())
        return {};
    const qint64 version = databaseDataVersion(db);
    std::optional<CopiesWritable> writable;
    for (const QString &upper : needed) {
        const TRestrictedTable &table = *findRestrictedTable(tables, upper);
        QStringList names;
        const RestrictedCopy wanted{restrictedCopyColumns(db, table, &names),
                          table.rowCondition.trimmed().isEmpty() ? QStringLiteral("1 = 1") : table.rowCondition, version};
        RestrictedCopy kept;
        {
            std::lock_guard lock(g_copiesMutex);
            // Connections closed meanwhile leave their entries behind: past a
            // few, the others' go (a copy without one is only made again).
            if (g_copies.size() > 64)
                std::erase_if(g_copies, [db](const auto &entry) { return entry.first != db; });
            kept = g_copies[db].take(upper);
        }
        const bool exists = restrictedCopyExists(db, table.name);
        if (exists && kept.columns == wanted.columns && kept.rows == wanted.rows && kept.version == wanted.version) {
            std::lock_guard lock(g_copiesMutex);
            g_copies[db].insert(upper, kept);
            continue;
        }
        // A copy of the same columns is filled anew (a statement of the
        // connection may still read it); other columns make a new copy.
        const QString name = quotedTableName(table.name);
        if (!writable)
            writable.emplace(db);
        if (exists && kept.columns == wanted.columns) {
            runOwnStatement(db, QStringLiteral("DELETE FROM temp.%1").arg(name));
        } else {
            runOwnStatement(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(name));
            runOwnStatement(db, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(name, wanted.columns));
        }
        runOwnStatement(db, QStringLiteral("INSERT INTO temp.%1 (%2) SELECT %2 FROM main.%1 WHERE %3")
                                .arg(name, names.join(QStringLiteral(", ")), wanted.rows));
        std::lock_guard lock(g_copiesMutex);
        g_copies[db].insert(upper, wanted);
    }
    return needed;
}

bool readsPastRestrictedCopy(const TRestrictedTables &tables, const QSet<QString> &copies, const char *table,
                             const char *database)
{
    if (!table)
        return false;
    // The statistics of the database's pages tell how many rows each table
    // holds, a restricted one's too.
    if (!tables.isEmpty() && qstricmp(table, "dbstat") == 0)
        return true;
    const TRestrictedTable *restricted = findRestrictedTable(tables, QString::fromUtf8(table));
    if (!restricted)
        return false;
    // A name without a database is the temporary one's where that stands.
    if (!database)
        return !copies.contains(restricted->name.toUpper());
    return qstricmp(database, "temp") != 0;
}

QString restrictedTableReadMessage(const QString &table)
{
    return QStringLiteral("Dotaz čte tabulku \"%1\" tak, že na ni nelze použít omezení řádků, které pro vás platí "
                          "(pohledem, jménem s databází nebo pod jiným jménem), a ukázal by vám i řádky, na které "
                          "nemáte právo. Požádejte správce o úpravu dotazu.")
        .arg(table);
}

QString restrictedStatementText(const QString &statement, const TRestrictedTables &tables)
{
    if (!tables.readThrough)
        throw EDatabaseError(QStringLiteral("Dotaz nelze číst pod omezením řádků, které pro vás platí: tato databáze "
                                            "pro něj nemá pravidla. Požádejte správce o pomoc."));
    return tables.readThrough(statement, tables);
}
