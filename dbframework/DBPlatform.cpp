#include "DBPlatform.h"

#include "TDataSet.h"

#include <QDateTime>
#include <QSqlDriver>
#include <cmath>

namespace {

const QString kUnsupportedPlatform = QStringLiteral("Nepodporovaná DB platforma, nebo řetězec spojení!");
const QString kBadVariantType = QStringLiteral("Špatný datový typ v metodě VariantToSQLConst!");

// A date and time split into what the literals write.
struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// A value outside the years 1 to 9999 (NaN among them) has no literal.
DateParts decodeDateTime(TDateTime value)
{
    quint16 y, m, d, h, n, s, ms;
    if (!TryDecodeDate(value, y, m, d))
        throw EDBPlatformError(QString::fromUtf16(kDateEncodeError));
    DecodeTime(value, h, n, s, ms);
    return {y, m, d, h, n, s, ms};
}

// True as the databases hold it. This program stores flags as 1 (SMALLINT
// columns on Firebird and SQLite); Jet's own True is -1, and the other platforms
// that are only written for here keep the same text.
QString trueLiteral(const TDBConnectionInfo &connection)
{
    if (connection.isAbsent())
        return QStringLiteral("1");
    switch (connection.platform()) {
    case dbpInterBase:
    case dbpSQLite:
        return QStringLiteral("1");
    case dbpJet:
    case dbpSQLServer:
    case dbpOracle:
    case dbpSybaseASA:
        break;
    }
    return QStringLiteral("-1");
}

// The wall clock the value holds, whatever its time zone kind: a literal writes what
// a bound parameter stores (see TDateTime.h).
DateParts partsOf(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time().isValid() ? dt.time() : QTime(0, 0);
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString isoDate(const DateParts &p)
{
    return pad(p.year, 4) + u'-' + pad(p.month, 2) + u'-' + pad(p.day, 2);
}

QString isoTime(const DateParts &p, bool withMsec)
{
    QString s = pad(p.hour, 2) + u':' + pad(p.minute, 2) + u':' + pad(p.second, 2);
    if (withMsec)
        s += u'.' + pad(p.msec, 3);
    return s;
}

QString jetDate(const DateParts &p)
{
    return QString::number(p.month) + u'/' + QString::number(p.day) + u'/' + pad(p.year, 4);
}

QString dateTimeLiteral(TDBPlatformCode platform, const DateParts &p)
{
    switch (platform) {
    case dbpJet:
        return u'#' + jetDate(p) + u' ' + pad(p.hour, 2) + u'.' + pad(p.minute, 2) + u'.' + pad(p.second, 2) + u'#';
    case dbpSQLServer:
        return QStringLiteral("{ ts '") + isoDate(p) + u' ' + isoTime(p, true) + QStringLiteral("'}");
    case dbpOracle:
        return QStringLiteral("TO_DATE('") + isoDate(p) + u' ' + isoTime(p, false)
               + QStringLiteral("','YYYY-MM-DD HH24:MI:SS')");
    case dbpInterBase:
    case dbpSybaseASA:
    case dbpSQLite:
        break;
    }
    return u'\'' + isoDate(p) + u' ' + isoTime(p, true) + u'\'';
}

QString dateLiteral(TDBPlatformCode platform, const DateParts &p)
{
    switch (platform) {
    case dbpJet:
        return u'#' + jetDate(p) + u'#';
    case dbpSQLServer:
        return QStringLiteral("{ d '") + isoDate(p) + QStringLiteral("'}");
    case dbpOracle:
        return QStringLiteral("TO_DATE('") + isoDate(p) + QStringLiteral("','YYYY-MM-DD')");
    case dbpSQLite:
        // SQLite keeps a date alone as midnight in the one stored form, so that comparisons hold.
        return u'\'' + isoDate(p) + QStringLiteral(" 00:00:00.000'");
    case dbpInterBase:
    case dbpSybaseASA:
        break;
    }
    return u'\'' + isoDate(p) + u'\'';
}

// General notation with up to 15 significant digits, "." as the decimal point
// whatever the locale, exponent form below 0.00001 or above 15 integer digits.
QString floatLiteral(double value)
{
    if (!std::isfinite(value))
        throw EDBPlatformError(kBadVariantType);
    if (value == 0)
        return QStringLiteral("0");
    // "d.dddddddddddddde+xx": the value rounded to 15 significant digits.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos).remove(u'.');
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString s = value < 0 ? QStringLiteral("-") : QString();
    if (exponent < -5 || exponent >= 15) {
        s += digits.left(1);
        if (digits.size() > 1)
            s += u'.' + digits.mid(1);
        s += u'E' + QString::number(exponent);
    } else if (exponent < 0) {
        s += QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        s += digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        s += digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    return s;
}

// Quotes doubled. Half of a surrogate pair becomes U+FFFD: SQLite reads such a
// half together with the character after it, and would take the closing quote.
QString quotedText(const QString &text)
{
    QString s;
    s.reserve(text.size() + 2);
    s += u'\'';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            s += QStringLiteral("''");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            s += c;
            s += text[++i];
        } else {
            s += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    s += u'\'';
    return s;
}


} // namespace

TDBConnectionInfo::TDBConnectionInfo(const QString &connectionString, const QString &provider)
    : m_absent(false), m_connectionString(connectionString), m_provider(provider)
{
}

TDBConnectionInfo::TDBConnectionInfo(const char *connectionString)
    : TDBConnectionInfo(QString::fromUtf8(connectionString))
{
}

TDBConnectionInfo::TDBConnectionInfo(const QSqlDatabase &database) : m_absent(false)
{
    const QSqlDriver *driver = database.driver();
    switch (driver ? driver->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::MSSqlServer: m_fixed = dbpSQLServer; return;
    case QSqlDriver::Interbase: m_fixed = dbpInterBase; return;
    case QSqlDriver::Oracle: m_fixed = dbpOracle; return;
    case QSqlDriver::Sybase: m_fixed = dbpSybaseASA; return;
    case QSqlDriver::SQLite: m_fixed = dbpSQLite; return;
    default: break;
    }
    // Before it is opened a database knows only its driver; an ODBC database keeps
    // its ODBC connection string as its name and is judged by it as ADO would.
    const QString name = database.driverName();
    if (name == QLatin1String("QSQLITE"))
        m_fixed = dbpSQLite;
    else if (name == QLatin1String("QIBASE"))
        m_fixed = dbpInterBase;
    else if (name == QLatin1String("QOCI"))
        m_fixed = dbpOracle;
    else if (name == QLatin1String("QODBC")) {
        m_provider = QStringLiteral("MSDASQL");
        m_connectionString = database.databaseName();
    } else {
        m_provider = name;
        m_connectionString = QStringLiteral("Provider=") + name + QStringLiteral(";Data Source=") + database.databaseName();
    }
}

TDBConnectionInfo::TDBConnectionInfo(const TConnection &connection)
    : TDBConnectionInfo(connection.connectionString(), connection.provider())
{
}

TDBConnectionInfo TDBConnectionInfo::forPlatform(TDBPlatformCode code)
{
    TDBConnectionInfo info;
    info.m_absent = false;
    info.m_fixed = code;
    return info;
}

TDBPlatformCode TDBConnectionInfo::platform() const
{
    if (m_fixed)
        return *m_fixed;
    return getDBPlatformFromConnectionString(m_connectionString, m_provider);
}

QString getConnectionStringParameter(const QString &connectionString, const QString &key)
{
    const QString wanted = key.trimmed();
    for (const QString &part : connectionString.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        const QString name = (eq < 0 ? part : part.left(eq)).trimmed();
        if (name.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (eq < 0)
            return QString();
        qsizetype start = eq;
        while (start < part.size() && part[start] == u'=')
            ++start;
        qsizetype end = part.indexOf(u'=', start);
        return part.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    return QString();
}


TDBPlatformCode getDBPlatformFromConnectionString(const QString &connectionString, const QString &provider)
{
    QString prov = getConnectionStringParameter(connectionString, QStringLiteral("Provider"));
    if (prov.isEmpty())
        prov = provider;
    const auto has = [&prov](const char *name) {
        return prov.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    if (has("Microsoft.Jet.OLEDB.4.0"))
        return dbpJet;
    if (has("SQLOLEDB"))
        return dbpSQLServer;
    if (has("IBProvider") || has("IBOLE") || has("sibprovider") || has("Firebird") || has("Interbase"))
        return dbpInterBase;
    if (has("oracle") || has("MSDAORA"))
        return dbpOracle;
    if ((has("MSDASQL") && connectionString.contains(QLatin1String("SYBASE"), Qt::CaseInsensitive))
        || has("ASAProv"))
        return dbpSybaseASA;
    if (has("SQLite"))
        return dbpSQLite;
    throw EDBPlatformError(kUnsupportedPlatform + QChar(13) + connectionStringForDisplay(connectionString));
}

TDBPlatformCode getDBPlatform(const TDBConnectionInfo &connection)
{
    return connection.platform();
}

TDBPlatformCode getDBPlatformOfConnection(const TConnection &connection)
{
    return TDBConnectionInfo(connection).platform();
}

TDBPlatformCode getDBPlatformOfDataSet(const TDataSet &dataSet)
{
    if (!dataSet.connection())
        throw EDBPlatformError(kUnsupportedPlatform);
    return getDBPlatformOfConnection(*dataSet.connection());
}

QString DB_DateTimeToSQLConst(const TDBConnectionInfo &connection, bool nullForZero, TDateTime dt)
{
    if (nullForZero && dt == 0)
        return QStringLiteral("NULL");
    return dateTimeLiteral(connection.platform(), decodeDateTime(dt));
}

QString DB_DateToSQLConst(const TDBConnectionInfo &connection, bool nullForZero, TDateTime d)
{
    if (nullForZero && d == 0)
        return QStringLiteral("NULL");
    return dateLiteral(connection.platform(), decodeDateTime(d));
}

QString DB_VariantToSQLConst(const TDBConnectionInfo &connection, const QVariant &_val, bool _emptyStringToNull)
{
    if (!_val.isValid() || _val.isNull())
        return QStringLiteral("NULL");

    switch (_val.typeId()) {
    case QMetaType::QString: {
        const QString text = _val.toString();
        if (text.isEmpty() && _emptyStringToNull)
            return QStringLiteral("NULL");
        return quotedText(text);
    }
    case QMetaType::Bool:
        return _val.toBool() ? trueLiteral(connection) : QStringLiteral("0");
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return QString::number(_val.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(_val.toULongLong());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        if (connection.isAbsent())
            throw EDBPlatformError(kBadVariantType);
        QDateTime dt;
        if (_val.typeId() == QMetaType::QDateTime)
            dt = toWallClock(_val.toDateTime());
        else if (_val.typeId() == QMetaType::QDate)
            dt = wallClockDateTime(_val.toDate(), QTime(0, 0));
        else if (_val.toTime().isValid())
            dt = wallClockDateTime(QDate(1899, 12, 30), _val.toTime());
        if (!dt.isValid())
            return QStringLiteral("NULL");
        return dateTimeLiteral(connection.platform(), partsOf(dt));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return floatLiteral(_val.toDouble());
    default:
        break;
    }
    throw EDBPlatformError(kBadVariantType);
}

QString SQLFunc_ExtractYear(const TDBConnectionInfo &connection, const QString &fieldName)
{
    switch (connection.platform()) {
    case dbpInterBase:
    case dbpOracle:
        return QStringLiteral("EXTRACT(YEAR FROM ") + fieldName + u')';
    case dbpSQLite:
        return QStringLiteral("CAST(strftime('%Y',") + fieldName + QStringLiteral(") AS INTEGER)");
    default:
        return QStringLiteral("YEAR(") + fieldName + u')';
    }
}

QString SQLFunc_ExtractMonth(const TDBConnectionInfo &connection, const QString &fieldName)
{
    switch (connection.platform()) {
    case dbpInterBase:
    case dbpOracle:
        return QStringLiteral("EXTRACT(MONTH FROM ") + fieldName + u')';
    case dbpSQLite:
        return QStringLiteral("CAST(strftime('%m',") + fieldName + QStringLiteral(") AS INTEGER)");
    default:
        return QStringLiteral("MONTH(") + fieldName + u')';
    }
}

QString SQLFunc_ExtractDay(const TDBConnectionInfo &connection, const QString &fieldName)
{
    switch (connection.platform()) {
    case dbpInterBase:
    case dbpOracle:
        return QStringLiteral("EXTRACT(DAY FROM ") + fieldName + u')';
    case dbpSQLite:
        return QStringLiteral("CAST(strftime('%d',") + fieldName + QStringLiteral(") AS INTEGER)");
    default:
        return QStringLiteral("DAY(") + fieldName + u')';
    }
}

QString SQL_StrConcatOperator(const TDBConnectionInfo &connection)
{
    switch (connection.platform()) {
    case dbpInterBase:
    case dbpOracle:
    case dbpSQLite:
        return QStringLiteral("||");
    default:
        return QStringLiteral("+");
    }
}

namespace {

// SQLite's date functions give the stored text form back with milliseconds.
const QString kSQLiteStamp = QStringLiteral("strftime('%Y-%m-%d %H:%M:%f',");

// Months added in SQLite as the other platforms add them: a day past the end of the
// target month falls back to its last day (31 January + 1 month = 28 February),
// where SQLite alone would run over into March. Step back to the first of the
// month, add the months there, then add the days again, at most to the month's end.
QString sqliteAddMonths(const QString &f, const QString &months)
{
    const QString day = QStringLiteral("CAST(strftime('%d',") + f + QStringLiteral(") AS INTEGER)");
    const QString lastDay = QStringLiteral("CAST(strftime('%d',") + f + QStringLiteral(",'start of month',((")
                            + months + QStringLiteral(")+1)||' months','-1 days') AS INTEGER)");
    return kSQLiteStamp + f + QStringLiteral(",'-'||(") + day + QStringLiteral("-1)||' days',(") + months
           + QStringLiteral(")||' months',(min(") + day + u',' + lastDay + QStringLiteral(")-1)||' days')");
}

} // namespace

// Jet, SQL Server and ASA write DATEADD, and so does Firebird: its built-in
// DATEADD takes the same arguments (ADDDAY and the like were UDFs, which
// Firebird no longer offers).

namespace {

// Firebird's DATEADD by months or years drops the milliseconds of a time stamp.
// The days it moves are added by days instead, which keeps the time whole; the
// month's end is still kept (31 January + 1 month = 28 February).
QString firebirdAddMonths(const QString &unit, const QString &f, const QString &count)
{
    return QStringLiteral("DATEADD(day,DATEDIFF(day,CAST(") + f + QStringLiteral(" AS DATE),CAST(DATEADD(") + unit
           + u',' + count + u',' + f + QStringLiteral(") AS DATE)),") + f + u')';
}

} // namespace

QString SQLFunc_AddDay(const TDBConnectionInfo &connection, const QString &fieldName,
                       const QString &dayCount_Expression)
{
    switch (connection.platform()) {
    case dbpOracle:
        return u'(' + fieldName + u'+' + dayCount_Expression + u')';
    case dbpSQLite:
        return kSQLiteStamp + fieldName + QStringLiteral(",(") + dayCount_Expression + QStringLiteral(")||' days')");
    default:
        return QStringLiteral("DATEADD(day,") + dayCount_Expression + u',' + fieldName + u')';
    }
}

QString SQLFunc_AddMonth(const TDBConnectionInfo &connection, const QString &fieldName,
                         const QString &monthCount_Expression)
{
    switch (connection.platform()) {
    case dbpInterBase:
        return firebirdAddMonths(QStringLiteral("month"), fieldName, monthCount_Expression);
    case dbpOracle:
        return QStringLiteral("ADD_MONTHS(") + fieldName + u',' + monthCount_Expression + u')';
    case dbpSQLite:
        return sqliteAddMonths(fieldName, monthCount_Expression);
    default:
        return QStringLiteral("DATEADD(month,") + monthCount_Expression + u',' + fieldName + u')';
    }
}

QString SQLFunc_AddYear(const TDBConnectionInfo &connection, const QString &fieldName,
                        const QString &yearCount_Expression)
{
    switch (connection.platform()) {
    case dbpInterBase:
        return firebirdAddMonths(QStringLiteral("year"), fieldName, yearCount_Expression);
    case dbpOracle:
        // The count is an expression: "12*a-1" would not be twelve times it.
        return QStringLiteral("ADD_MONTHS(") + fieldName + QStringLiteral(",12*(") + yearCount_Expression
               + QStringLiteral("))");
    case dbpSQLite:
        return sqliteAddMonths(fieldName, QStringLiteral("12*(") + yearCount_Expression + u')');
    default:
        return QStringLiteral("DATEADD(year,") + yearCount_Expression + u',' + fieldName + u')';
    }
}
