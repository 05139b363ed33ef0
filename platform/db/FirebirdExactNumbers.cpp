#include "FirebirdExactNumbers.h"

#include "FirebirdClient.h"
#include "ParameterColumns.h"
#include "StoredNumber.h"
#include "TField.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The scaled integers of the last row a statement fetched.
struct FetchedRow {
    isc_stmt_handle statement = 0;
    std::vector<qint64> units;
    std::vector<qint8> scale; // 0: the column holds no scaled integer in this row
};

// The rows of the last few statements this thread fetched from: a data set
// reads its row's values right after fetching it, and an open list between
// fetches of its own may read a row of another statement.
struct FetchedRows {
    std::array<FetchedRow, 8> rows;
    size_t next = 0;
    FetchedRow *find(isc_stmt_handle statement)
    {
        for (FetchedRow &r : rows)
            if (r.statement == statement)
                return &r;
        return nullptr;
    }
    FetchedRow &take(isc_stmt_handle statement)
    {
        if (FetchedRow *r = find(statement))
            return *r;
        FetchedRow &r = rows[next];
        next = (next + 1) % rows.size();
        r.statement = statement;
        return r;
    }
};

thread_local FetchedRows t_fetched;

void keep(isc_stmt_handle statement, const XSQLDA &sqlda)
{
    bool any = false;
    for (int i = 0; i < sqlda.sqld && !any; ++i)
        any = sqlda.sqlvar[i].sqlscale < 0;
    if (!any) {
        if (FetchedRow *r = t_fetched.find(statement))
            r->statement = 0;
        return;
    }
    FetchedRow &row = t_fetched.take(statement);
    row.units.assign(size_t(sqlda.sqld), 0);
    row.scale.assign(size_t(sqlda.sqld), 0);
    for (int i = 0; i < sqlda.sqld; ++i) {
        const XSQLVAR &v = sqlda.sqlvar[i];
        if (v.sqlscale >= 0 || !v.sqldata || ((v.sqltype & 1) && v.sqlind && *v.sqlind))
            continue;
        switch (v.sqltype & ~1) {
        case SQL_SHORT: row.units[size_t(i)] = *reinterpret_cast<const ISC_SHORT *>(v.sqldata); break;
        case SQL_LONG: row.units[size_t(i)] = *reinterpret_cast<const ISC_LONG *>(v.sqldata); break;
        case SQL_INT64: row.units[size_t(i)] = *reinterpret_cast<const ISC_INT64 *>(v.sqldata); break;
        default: continue;
        }
        row.scale[size_t(i)] = qint8(-v.sqlscale);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) ISC_STATUS isc_dsql_fetch(ISC_STATUS *status,
                                                                             isc_stmt_handle *statement,
                                                                             unsigned short version,
                                                                             const XSQLDA *sqlda)
{
    const ISC_STATUS result = fbclient::isc_dsql_fetch(status, statement, version, sqlda);
    if (result == 0 && statement && sqlda)
        keep(*statement, *sqlda);
    return result;
}

unsigned int firebirdStatementOf(const QSqlQuery &query)
{
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    // The driver registers its handle type under the typedef's own name (uint).
    if (!h.isValid() || !query.driver() || query.driver()->dbmsType() != QSqlDriver::Interbase
        || h.metaType().sizeOf() != sizeof(isc_stmt_handle))
        return 0;
    return *static_cast<const isc_stmt_handle *>(h.constData());
}

bool exactScaledValue(unsigned int statement, int column, double *value)
{
    const FetchedRow *row = statement ? t_fetched.find(statement) : nullptr;
    if (!row || column < 0 || size_t(column) >= row->scale.size() || row->scale[size_t(column)] == 0)
        return false;
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const qint64 units = row->units[size_t(column)];
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    const int scale = row->scale[size_t(column)];
    // Both exact as doubles: one division gives the double nearest to the
    // decimal. Beyond, the decimal's text is read, rounded to the nearest.
    if (scale < int(std::size(kPowers)) && magnitude < (quint64(1) << 53)) {
        *value = double(units) / kPowers[scale];
        return true;
    }
    QString digits = QString::number(magnitude).rightJustified(scale + 1, u'0');
    digits.insert(digits.size() - scale, u'.');
    *value = (units < 0 ? -1.0 : 1.0) * digits.toDouble();
    return true;
}

void checkFirebirdParameters(QSqlQuery &query)
{
    isc_stmt_handle statement = firebirdStatementOf(query);
    const int count = int(query.boundValues().size());
    if (!statement || count == 0)
        return;
    std::vector<char> buffer(XSQLDA_LENGTH(count), 0);
    auto *sqlda = reinterpret_cast<XSQLDA *>(buffer.data());
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = short(count);
    ISC_STATUS_ARRAY status;
    if (fbclient::isc_dsql_describe_bind(status, &statement, SQL_DIALECT_V6, sqlda) != 0)
        return; // the driver's own run tells what is wrong
    for (int i = 0; i < count && i < sqlda->sqld; ++i) {
        const XSQLVAR &v = sqlda->sqlvar[i];
        TNumberColumn column{TFieldType::Unknown, storageDigits(v.sqllen), -v.sqlscale};
        switch (v.sqltype & ~1) {
        case SQL_SHORT: column.type = TFieldType::SmallInt; break;
        case SQL_LONG: column.type = TFieldType::Integer; break;
        case SQL_INT64: column.type = TFieldType::LargeInt; break;
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: column = {TFieldType::Float, 0, 0}; break;
        default: continue;
        }
        if (v.sqlscale < 0 && column.type != TFieldType::Float)
            column.type = TFieldType::BCD;
        // Numbers and texts: the driver would read a text as a number of the
        // parameter's type by C's rules, 0 where they do not read it
        // ("99999999999", "1e30", "1,5"). What else a statement binds it
        // converts as it did.
        const QVariant value = query.boundValue(i);
        switch (value.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        case QMetaType::QString:
            break;
        default:
            continue;
        }
        // The column's name where the server or the statement's text gives it.
        const auto field = [&] {
            QString name = QString::fromUtf8(v.sqlname, v.sqlname_length).trimmed();
            if (name.isEmpty())
                name = parameterColumns(query.lastQuery()).value(i);
            return name.isEmpty() ? QStringLiteral("%1. parametr").arg(i + 1) : name;
        };
        QVariant number;
        try {
            number = TField::normalize(column.type, value);
        } catch (const EConvertError &e) {
            throw EConvertError(QStringLiteral("%1 (pole „%2“)").arg(e.message(), field()));
        }
        const std::optional<QVariant> stored = storedNumber(column, number);
        if (!stored)
            throw EDatabaseError(numberDoesNotFitMessage(field(), column, value));
        query.bindValue(i, *stored);
    }
}
