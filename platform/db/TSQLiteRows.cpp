#include "TSQLiteRows.h"

#include "TConnection.h"
#include "ConvertErrorText.h"
#include "TDateTime.h"
#include "TField.h"
#include "TSQLiteStatement.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

namespace {
bool isAscii(const char *text, int size)
{
    unsigned char any = 0;
    for (int i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(text[i]);
    return any < 0x80;
}

// The number of `digits` digits at text; -1 when one is not a digit.
int number(const char *text, int digits)
{
    int v = 0;
    for (int k = 0; k < digits; ++k) {
        const unsigned d = unsigned(static_cast<unsigned char>(text[k])) - '0';
        if (d > 9)
            return -1;
        v = v * 10 + int(d);
    }
    return v;
}
} // namespace

bool readStoredDateTime(const char *t, int size, QDateTime *out)
{
    if ((size != 10 && size != 23) || t[4] != '-' || t[7] != '-')
        return false;
    const int y = number(t, 4), mo = number(t + 5, 2), d = number(t + 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return false;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (size == 23) {
        if (t[10] != ' ' || t[13] != ':' || t[16] != ':' || t[19] != '.')
            return false;
        const int h = number(t + 11, 2), mi = number(t + 14, 2), s = number(t + 17, 2), ms = number(t + 20, 3);
        if (h < 0 || mi < 0 || s < 0 || ms < 0)
            return false;
        time = QTime(h, mi, s, ms);
        if (!time.isValid())
            return false;
    }
    *out = wallClockDateTime(date, time);
    return true;
}

namespace {

// Milliseconds since noon of 24 November 4714 BC, the count SQLite's date
// functions keep an instant in; invalid outside the years 1 to 9999.
QDateTime fromJulianMSecs(qint64 msecs)
{
    constexpr qint64 kDay = 86400000;
    const qint64 sinceMidnight = msecs + kDay / 2;
    const QDate date = QDate::fromJulianDay(sinceMidnight / kDay);
    if (date.year() < 1 || date.year() > 9999)
        return {};
    return wallClockDateTime(date, QTime::fromMSecsSinceStartOfDay(int(sinceMidnight % kDay)));
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A time zone at the end of a text: "Z", or "+HH:MM" / "-HH:MM" after the time;
// its length and the minutes to add for UTC, 0 without one.
qsizetype zoneSuffix(QStringView s, int *minutesToUtc)
{
    *minutesToUtc = 0;
    if (s.endsWith(u'Z') || s.endsWith(u'z'))
        return 1;
    const qsizetype n = s.size();
    if (n < 16 || (s[n - 6] != u'+' && s[n - 6] != u'-') || s[n - 3] != u':')
        return 0;
    bool hoursOk = false, minutesOk = false;
    const int h = s.mid(n - 5, 2).toInt(&hoursOk), m = s.mid(n - 2, 2).toInt(&minutesOk);
    if (!hoursOk || !minutesOk || h > 14 || m > 59)
        return 0;
    *minutesToUtc = (s[n - 6] == u'+' ? -1 : 1) * (h * 60 + m);
    return 6;
}

} // namespace

QDateTime sqliteDateTimeOfNumber(double number)
{
    // As SQLite's 'auto' modifier decides (the numbers compared as it
    // compares them, the milliseconds rounded as it rounds them).
    if (number >= 0.0 && number < 5373484.5)
        return fromJulianMSecs(qint64(number * 86400000.0 + 0.5));
    if (number >= -210866760000.0 && number <= 253402300799.0)
        return fromJulianMSecs(qint64(number * 1000.0 + 210866760000000.0 + 0.5));
    return {};
}

QVariant storedDateTime(const QVariant &stored, TFieldType type)
{
    if (stored.isNull())
        return {};
    // A time of day alone kept as a number is a fraction of the day.
    if (type == TFieldType::Time && isNumber(stored))
        return TField::normalize(type, stored);
    const QDateTime dt = readSQLiteDateTime(stored);
    if (!dt.isValid())
        throw EConvertError(notDateTimeText(stored.toString()));
    return dt;
}

QDateTime readSQLiteDateTime(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    if (isNumber(stored))
        return sqliteDateTimeOfNumber(stored.toDouble());
    const QString text = stored.toString().trimmed();
    QDateTime dt = TConnection::parseDateTimeText(text);
    if (dt.isValid())
        return dt;
    int minutesToUtc = 0;
    if (const qsizetype zone = zoneSuffix(text, &minutesToUtc)) {
        dt = TConnection::parseDateTimeText(QStringView(text).chopped(zone).trimmed().toString());
        // The wall clock of UTC, as SQLite's functions give it.
        return dt.isValid() ? dt.addSecs(qint64(minutesToUtc) * 60) : QDateTime();
    }
    return {};
}

TSQLiteRows *TSQLiteRows::take(const QSqlQuery &query)
{
    if (!query.isForwardOnly() || query.at() != 0)
        return nullptr;
    const QSql::NumericalPrecisionPolicy policy = query.numericalPrecisionPolicy();
    if (policy != QSql::LowPrecisionDouble && policy != QSql::HighPrecision)
        return nullptr;
    sqlite3_stmt *stmt = sqliteStatementOf(query);
    return stmt ? new TSQLiteRows(query, stmt) : nullptr;
}

bool TSQLiteRows::next()
{
    // A closed connection has finalised the statement: the driver says so as
    // it would to the query.
    m_stmt = sqliteStatementOf(m_query);
    if (!m_stmt)
        TConnection::raise(QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                                     QCoreApplication::translate("QSQLiteResult", "No query"),
                                     QSqlError::ConnectionError));
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return false;
    }
    // The error as Qt's driver reports a failed step: a generic error or a
    // constraint gives its specific code on the reset.
    if (rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT)
        rc = sqlite3_reset(m_stmt);
    const QSqlError error(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                          QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(sqlite3_db_handle(m_stmt)))),
                          QSqlError::ConnectionError, QString::number(rc));
    sqlite3_reset(m_stmt);
    TConnection::raise(error);
}

QVariant TSQLiteRows::value(int i, TFieldType type) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const QVariant v(qlonglong(sqlite3_column_int64(m_stmt, i)));
        if (isDateTimeType(type))
            return storedDateTime(v, type);
        return isIntegerType(type) ? v : TField::normalize(type, v);
    }
    case SQLITE_FLOAT: {
        const QVariant v(sqlite3_column_double(m_stmt, i));
        return isDateTimeType(type) ? storedDateTime(v, type) : TField::normalize(type, v);
    }
    case SQLITE_BLOB:
        return TField::normalize(type, QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                                           sqlite3_column_bytes(m_stmt, i))));
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        const int size = sqlite3_column_bytes(m_stmt, i);
        if (text) {
            if (isDateTimeType(type)) {
                QDateTime dt;
                if (readStoredDateTime(text, size, &dt))
                    return dt;
            } else if ((isTextType(type) || type == TFieldType::Unknown) && isAscii(text, size)) {
                return QString::fromLatin1(text, size);
            }
        }
        // Any other text as the driver reads it.
        const QVariant v(QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(m_stmt, i)),
                                 sqlite3_column_bytes16(m_stmt, i) / qsizetype(sizeof(QChar))));
        return isDateTimeType(type) ? storedDateTime(v, type) : TField::normalize(type, v);
    }
    }
}
