/*
 * Describes the result columns of a query: their names, types, sizes and the table columns they
 * come from. For a query with a record, describeColumns starts from what Qt reports and lets the
 * engine's own description overwrite it; describePreparedColumns has only the engine's statement
 * to build from. Both try SQLite first, then Firebird, telling them apart by the statement handle,
 * and turn types still unknown into text at the very end.
 */
#include "TColumnMetadata.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include "FirebirdClient.h"
#include "FirebirdExactNumbers.h"
#include "SQLiteComputedColumns.h"
#include "StoredNumber.h"
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

static TFieldType typeFromMeta(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: return TFieldType::Integer;
    case QMetaType::Short: case QMetaType::UShort: return TFieldType::SmallInt;
    case QMetaType::LongLong: case QMetaType::ULongLong: return TFieldType::LargeInt;
    case QMetaType::Double: case QMetaType::Float: return TFieldType::Float;
    case QMetaType::Bool: return TFieldType::Boolean;
    case QMetaType::QDate: return TFieldType::Date;
    case QMetaType::QTime: return TFieldType::Time;
    case QMetaType::QDateTime: return TFieldType::DateTime;
    case QMetaType::QByteArray: return TFieldType::Blob;
    case QMetaType::QString: return TFieldType::WideString;
    default: return TFieldType::Unknown;
    }
}

// The size and scale are written only when the declaration has parentheses, so the caller must set
// both to 0 beforehand; the CHAR rule reads the size back. The type is found by substrings, which
// makes the order of the tests part of the rules.
TFieldType typeFromDeclaredType(const QString &declared, int *size, int *scale)
{
    const QString d = declared.toUpper();
    const int paren = d.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        // "NUMERIC(12,2)" gives size 12 and scale 2; "VARCHAR(40)" has no second part, which
        // converts to scale 0.
        const QString inside = d.mid(paren + 1).section(QLatin1Char(')'), 0, 0);
        *size = inside.section(QLatin1Char(','), 0, 0).trimmed().toInt();
        *scale = inside.section(QLatin1Char(','), 1, 1).trimmed().toInt();
    }
    auto has = [&](const char *s) { return d.contains(QLatin1String(s)); };
    // Must precede the DATE and TIME tests, as both of these names contain one of those words.
    if (has("TIMESTAMP") || has("DATETIME")) return TFieldType::DateTime;
    if (has("DATE")) return TFieldType::Date;
    if (has("TIME")) return TFieldType::Time;
    if (has("BOOL") || has("BIT")) return TFieldType::Boolean;
    // BIGINT, SMALLINT and TINYINT contain INT, so they are tested before it.
    if (has("BIGINT")) return TFieldType::LargeInt;
    if (has("SMALLINT") || has("TINYINT")) return TFieldType::SmallInt;
    if (has("INT") || has("COUNTER") || has("AUTOINC")) return TFieldType::Integer;
    if (has("CURRENCY") || has("MONEY")) return TFieldType::Currency;
    if (has("NUMERIC") || has("DECIMAL")) return TFieldType::BCD;
    if (has("REAL") || has("FLOA") || has("DOUB")) return TFieldType::Float;
    if (has("BLOB") || has("BINARY") || has("IMAGE")) return TFieldType::Blob;
    if (has("MEMO") || has("TEXT") || has("CLOB")) return TFieldType::WideMemo;
    // "CHAR(10)" and a bare "VARCHAR" are strings; a bare "CHAR" has no length to bound it and
    // becomes a memo.
    if (has("CHAR") || has("STRING")) return *size > 0 || has("VAR") ? TFieldType::WideString : TFieldType::WideMemo;
    return TFieldType::Unknown;
}

static sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    // A handle of another type gives nullptr, by which the callers know that the query is not
    // SQLite's.
    const QVariant h = query.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

static bool describeSQLite(const QSqlQuery &query, QVector<TColumnInfo> &cols)
{
    sqlite3_stmt *stmt = sqliteStatement(query);
    if (!stmt)
        return false;
    sqlite3 *db = sqlite3_db_handle(stmt);
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n && i < cols.size(); ++i) {
        TColumnInfo &c = cols[i];
        // SQLite has no declared type for an expression; such a column keeps its earlier type
        // until typeComputedColumns.
        if (const char *decl = sqlite3_column_decltype(stmt, i)) {
            int size = 0, scale = 0;
            const TFieldType t = typeFromDeclaredType(QString::fromUtf8(decl), &size, &scale);
            if (t != TFieldType::Unknown) {
                c.type = t;
                c.size = size;
                // For an exact number the declared size is its precision: NUMERIC(12,2) gets
                // precision 12 and scale 2, while VARCHAR(40) keeps only size 40.
                c.scale = t == TFieldType::BCD ? scale : 0;
                c.precision = t == TFieldType::BCD ? size : 0;
            }
        }
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *column = sqlite3_column_origin_name(stmt, i);
        const char *schema = sqlite3_column_database_name(stmt, i);
        // The names are null for a column that is no plain table column, such as an expression; it
        // then gets no base table and no key flags.
        if (table && column) {
            c.baseTable = QString::fromUtf8(table);
            c.baseColumn = QString::fromUtf8(column);
            const char *declType = nullptr, *coll = nullptr;
            int notNull = 0, pk = 0, autoInc = 0;
            if (sqlite3_table_column_metadata(db, schema, table, column, &declType, &coll, &notNull, &pk, &autoInc)
                == SQLITE_OK) {
                c.primaryKey = pk != 0;
                // An INTEGER PRIMARY KEY is the row id: the engine numbers it.
                const bool rowid = pk && declType && QString::fromUtf8(declType).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
                c.autoIncrement = autoInc != 0 || rowid;
                // A column the engine numbers may be left out of an insert, so it is not reported
                // as requiring a value.
                c.notNull = notNull != 0 && !c.autoIncrement;
            }
        }
    }
    // Follows the loop so that it receives the columns with their declared types and base tables
    // already filled in.
    typeComputedColumns(stmt, cols);
    return true;
}

// The columns of a statement SQLite has prepared but not run, named as Qt's
// driver names them when it runs (without double quotes).
static bool describePreparedSQLite(const QSqlQuery &query, QVector<TColumnInfo> &cols)
{
    sqlite3_stmt *stmt = sqliteStatement(query);
    if (!stmt)
        return false;
    // A statement that returns no rows has zero columns, and describePreparedColumns then answers
    // with nothing.
    cols.resize(sqlite3_column_count(stmt));
    for (int i = 0; i < cols.size(); ++i)
        cols[i].name = QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(QLatin1Char('"'));
    return describeSQLite(query, cols);
}

// The output columns of a prepared Firebird statement as the client library
// keeps them since the statement was prepared (no trip to the server); with
// `named`, cols is made anew from them. Each is named as the server names it.
static bool describeFirebird(const QSqlQuery &query, QVector<TColumnInfo> &cols, bool named)
{
    isc_stmt_handle stmt = firebirdStatementOf(query);
    if (!stmt || (!named && cols.isEmpty()))
        return false;
    int n = named ? 16 : int(cols.size());
    std::vector<char> buffer;
    XSQLDA *sqlda = nullptr;
    // The server's column count is known only after a describe. With 40 columns the first pass has
    // room for 16, reads 40 from sqld and goes round once more with enough room. Without `named`
    // the room is the size of cols and one pass is enough.
    for (;;) {
        buffer.assign(XSQLDA_LENGTH(n), 0);
        // Taken anew in each pass, because the assign above may have moved the buffer.
        sqlda = reinterpret_cast<XSQLDA *>(buffer.data());
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = short(n);
        ISC_STATUS_ARRAY status;
        if (fbclient::isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, sqlda) != 0)
            return false;
        if (!named || sqlda->sqld <= n)
            break;
        n = sqlda->sqld;
    }
    if (named) {
        cols.resize(sqlda->sqld);
        // The length in bytes for now; text columns replace it below with a count of characters.
        for (int i = 0; i < cols.size(); ++i)
            cols[i].size = sqlda->sqlvar[i].sqllen;
    }
    for (int i = 0; i < n && i < sqlda->sqld; ++i) {
        const XSQLVAR &v = sqlda->sqlvar[i];
        TColumnInfo &c = cols[i];
        // The connection's names are UTF-8: Qt's driver reads them as Latin-1,
        // which would garble a name given in Czech ("Celé jméno").
        c.name = QString::fromUtf8(v.aliasname, v.aliasname_length).simplified();
        c.baseTable = QString::fromUtf8(v.relname, v.relname_length).trimmed();
        c.baseColumn = QString::fromUtf8(v.sqlname, v.sqlname_length).trimmed();
        // The low bit of sqltype marks a column that may be NULL. An expression has no base table
        // and is never reported as not null.
        c.notNull = (v.sqltype & 1) == 0 && !c.baseTable.isEmpty();
        // Firebird gives decimal places as a negative scale: -2 means two places.
        c.scale = v.sqlscale < 0 ? -v.sqlscale : 0;
        // The digits its storage holds (an exact number's declared ones are
        // the catalogue's: TConnection::exactNumberDigits).
        c.precision = 0;
        // The nullable bit is cleared first, otherwise a nullable column would match none of the
        // cases.
        switch (v.sqltype & ~1) {
        case SQL_VARYING: case SQL_TEXT:
            // A VARCHAR(40) in UTF8 reports 160 bytes and gets size 40; character set 3 counts
            // three bytes a character, the others one.
            c.type = TFieldType::WideString;
            // UTF8 columns report four bytes a character.
            c.size = (v.sqlsubtype & 0xff) == 4 ? v.sqllen / 4 : (v.sqlsubtype & 0xff) == 3 ? v.sqllen / 3 : v.sqllen;
            break;
        // A scaled integer is an exact number: SQL_LONG with scale -2 becomes BCD with 9 digits
        // and 2 places, with scale 0 a plain Integer.
        case SQL_SHORT: c.type = v.sqlscale < 0 ? TFieldType::BCD : TFieldType::SmallInt; c.precision = 4; break;
        case SQL_LONG: c.type = v.sqlscale < 0 ? TFieldType::BCD : TFieldType::Integer; c.precision = 9; break;
        case SQL_INT64: c.type = v.sqlscale < 0 ? TFieldType::BCD : TFieldType::LargeInt; c.precision = 18; break;
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: c.type = TFieldType::Float; break;
        case SQL_TIMESTAMP: c.type = TFieldType::DateTime; break;
        case SQL_TYPE_DATE: c.type = TFieldType::Date; break;
        case SQL_TYPE_TIME: c.type = TFieldType::Time; break;
        case SQL_BOOLEAN: c.type = TFieldType::Boolean; break;
        case SQL_BLOB: c.type = v.sqlsubtype == 1 ? TFieldType::WideMemo : TFieldType::Blob; break;
        // The type stays as it was: Qt's guess, or Unknown, which settleUnknownTypes makes a text.
        default: break;
        }
    }
    return true;
}

// Has to run after the engine's description, which would otherwise find a settled text where the
// type is still open.
static void settleUnknownTypes(QVector<TColumnInfo> &cols)
{
    for (auto &c : cols)
        if (c.type == TFieldType::Unknown)
            c.type = TFieldType::WideString;
}

QVector<TColumnInfo> describeColumns(const QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    QVector<TColumnInfo> cols(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        cols[i].name = f.name();
        cols[i].type = typeFromMeta(f.metaType());
        // Qt gives a negative length where it knows none; it is stored as 0.
        cols[i].size = f.length() > 0 ? f.length() : 0;
        cols[i].notNull = f.requiredStatus() == QSqlField::Required;
        cols[i].autoIncrement = f.isAutoValue();
        cols[i].baseTable = f.tableName();
        // Qt names only the output column, so its name stands in for the base column until the
        // engine gives the real one.
        if (!cols[i].baseTable.isEmpty())
            cols[i].baseColumn = f.name();
    }
    // The result of the Firebird attempt is not needed: if neither engine describes the query,
    // Qt's values stand.
    if (!describeSQLite(query, cols))
        describeFirebird(query, cols, false);
    settleUnknownTypes(cols);
    return cols;
}

std::optional<QVector<TColumnInfo>> describePreparedColumns(const QSqlQuery &query)
{
    QVector<TColumnInfo> cols;
    // The SQLite attempt gives up before it touches cols when the statement is not its own, so
    // Firebird starts from an empty list.
    if (!describePreparedSQLite(query, cols) && !describeFirebird(query, cols, true))
        return std::nullopt;
    if (cols.isEmpty())
        return std::nullopt;
    settleUnknownTypes(cols);
    return cols;
}
