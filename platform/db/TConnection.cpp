#include "TConnection.h"

#include "TDataSet.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <exception>

TConnection::TConnection(const QString &connectionString)
{
    setConnectionString(connectionString);
}

TConnection::~TConnection()
{
    // Data sets that outlive the connection must not reach back to it.
    for (TDataSet *ds : dataSets())
        ds->dropConnection();
    close();
}

QList<TDataSet *> TConnection::dataSets() const
{
    QMutexLocker lock(&m_mutex);
    return m_dataSets;
}

void TConnection::attachDataSet(TDataSet *dataSet)
{
    QMutexLocker lock(&m_mutex);
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void TConnection::detachDataSet(TDataSet *dataSet)
{
    QMutexLocker lock(&m_mutex);
    m_dataSets.removeOne(dataSet);
}

void TConnection::setConnectionString(const QString &text)
{
    close();
    m_connectionString = TConnectionString(text);
}

QString TConnection::threadConnectionName() const
{
    if (m_baseName.isEmpty())
        const_cast<TConnection *>(this)->m_baseName = QStringLiteral("kvorix-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // A number of the thread's own that no later thread gets again.
    static std::atomic<quint64> counter{0};
    thread_local const quint64 threadNumber = ++counter;
    return QStringLiteral("%1-%2").arg(m_baseName).arg(threadNumber);
}

void TConnection::configure(QSqlDatabase &db) const
{
    const TConnectionString &cs = m_connectionString;
    QString source = cs.value(QStringLiteral("Data Source"));
    const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
    QString user = cs.value(QStringLiteral("User ID"));
    if (user.isEmpty())
        user = cs.value(QStringLiteral("UID"));
    QString password = cs.value(QStringLiteral("Password"));
    if (password.isEmpty())
        password = cs.value(QStringLiteral("PWD"));
    if (db.driverName() == QLatin1String("QSQLITE")) {
        db.setDatabaseName(source);
        // Writer threads and the main thread write at once: wait for a lock rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else if (db.driverName() == QLatin1String("QIBASE")) {
        // "host/port:path", or the server in Data Source and the file in Initial Catalog.
        db.setDatabaseName(catalog.isEmpty() ? source : source + QLatin1Char(':') + catalog);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else {
        QString odbc = QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=%1;DATABASE=%2").arg(source, catalog);
        db.setDatabaseName(odbc);
        db.setUserName(user);
        db.setPassword(password);
    }
}

QSqlDatabase TConnection::database()
{
    const QString name = threadConnectionName();
    {
        QMutexLocker lock(&m_mutex);
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                return db;
        }
    }
    open();
    return QSqlDatabase::database(name, false);
}

void TConnection::open()
{
    const QString driver = driverName();
    if (driver.isEmpty())
        throw EDatabaseError(QStringLiteral("Unknown provider: %1").arg(m_connectionString.toDisplayString()));
    const QString name = threadConnectionName();
    QMutexLocker lock(&m_mutex);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(driver, name);
    if (db.isOpen())
        return;
    if (!db.isValid())
        throw EDatabaseError(QStringLiteral("Database driver %1 is not available.").arg(driver));
    configure(db);
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        raise(err);
    }
    if (driver == QLatin1String("QSQLITE")) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
        // The cascades of the structure definition act as on the other databases.
        q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    if (!m_openedNames.contains(name))
        m_openedNames << name;
    m_wantOpen = true;
}

void TConnection::close()
{
    if (inTransaction()) {
        // Closing rolls the transaction back; what waited for its end runs first.
        QSqlDatabase db = QSqlDatabase::database(threadConnectionName(), false);
        if (db.isOpen())
            db.rollback();
        try {
            transactionEnded();
        } catch (...) {
            // A failure of that work does not keep the connection open.
        }
    }
    QMutexLocker lock(&m_mutex);
    const QString own = threadConnectionName();
    for (const QString &name : std::as_const(m_openedNames)) {
        if (name == own) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_openedNames.clear();
    m_primaryKeys.clear();
    m_wantOpen = false;
}

void TConnection::releaseThreadConnection()
{
    const QString name = threadConnectionName();
    QMutexLocker lock(&m_mutex);
    if (!m_openedNames.removeOne(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool TConnection::connected() const
{
    const QString name = threadConnectionName();
    QMutexLocker lock(&m_mutex);
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

void TConnection::raise(const QSqlError &error, const QString &context)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + QLatin1String(": ") + text;
    if (!context.isEmpty())
        text += QLatin1String("\r\n") + context;
    throw EDatabaseError(text);
}

int TConnection::execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(database());
    if (!q.prepare(sql))
        raise(q.lastError(), sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toDbValue(params[i]));
    if (!q.exec())
        raise(q.lastError(), sql);
    // Only data changes have a row count (the Firebird driver warns on others).
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    if (verb == QLatin1String("insert") || verb == QLatin1String("update") || verb == QLatin1String("delete")
        || verb == QLatin1String("merge"))
        return q.numRowsAffected();
    return 0;
}

void TConnection::beginTransaction()
{
    QSqlDatabase db = database();
    if (!db.transaction())
        raise(db.lastError());
    QMutexLocker lock(&m_mutex);
    m_transactionEnd.insert(threadConnectionName(), {});
}

void TConnection::commit()
{
    QSqlDatabase db = database();
    // A commit that fails leaves the transaction open: its work waits on.
    if (!db.commit())
        raise(db.lastError());
    transactionEnded();
}

void TConnection::rollback()
{
    QSqlDatabase db = database();
    const bool ok = db.rollback();
    transactionEnded();
    if (!ok)
        raise(db.lastError());
}

bool TConnection::inTransaction() const
{
    QMutexLocker lock(&m_mutex);
    return m_transactionEnd.contains(threadConnectionName());
}

void TConnection::afterTransaction(std::function<void()> work)
{
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_transactionEnd.find(threadConnectionName());
        if (it != m_transactionEnd.end()) {
            it->append(std::move(work));
            return;
        }
    }
    work();
}

void TConnection::transactionEnded()
{
    QList<std::function<void()>> waiting;
    {
        QMutexLocker lock(&m_mutex);
        waiting = m_transactionEnd.take(threadConnectionName());
    }
    // Every piece runs; the first failure is passed on afterwards.
    std::exception_ptr failure;
    for (const std::function<void()> &work : waiting) {
        try {
            work();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QStringList TConnection::primaryKey(const QString &table)
{
    const QString key = table.toUpper();
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_primaryKeys.constFind(key);
        if (it != m_primaryKeys.constEnd())
            return *it;
    }
    QSqlIndex index = database().primaryIndex(table);
    QStringList names;
    for (int i = 0; i < index.count(); ++i)
        names << index.fieldName(i);
    QMutexLocker lock(&m_mutex);
    m_primaryKeys.insert(key, names);
    return names;
}

QStringList TConnection::generatedColumns(const QString &table)
{
    if (!isFirebird())
        return {};
    const QString key = QStringLiteral("gen:") + table.toUpper();
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_primaryKeys.constFind(key);
        if (it != m_primaryKeys.constEnd())
            return *it;
    }
    QStringList names;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                             "where rdb$relation_name = ? and rdb$identity_type is not null"));
    q.addBindValue(table);
    if (q.exec())
        while (q.next())
            names << q.value(0).toString();
    QMutexLocker lock(&m_mutex);
    m_primaryKeys.insert(key, names);
    return names;
}

QStringList TConnection::tableNames()
{
    return database().tables(QSql::Tables);
}

QString TConnection::sqliteDateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Read by hand: this runs for every date of every row read from SQLite, and
// the general parser of QDateTime is many times slower.
static bool readNumber(QStringView s, qsizetype &i, int digits, int *out)
{
    int v = 0;
    for (int k = 0; k < digits; ++k, ++i) {
        if (i >= s.size() || !s[i].isDigit())
            return false;
        v = v * 10 + s[i].digitValue();
    }
    *out = v;
    return true;
}

static bool readTime(QStringView s, qsizetype &i, QTime *time)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!readNumber(s, i, 2, &h) || i >= s.size() || s[i] != QLatin1Char(':') || !readNumber(s, ++i, 2, &m))
        return false;
    if (i < s.size() && s[i] == QLatin1Char(':')) {
        if (!readNumber(s, ++i, 2, &sec))
            return false;
        if (i < s.size() && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(','))) {
            ++i;
            int scale = 100;
            while (i < s.size() && s[i].isDigit()) {
                ms += s[i].digitValue() * scale;
                scale /= 10;
                ++i;
            }
        }
    }
    *time = QTime(h, m, sec, ms);
    return time->isValid();
}

QDateTime TConnection::parseDateTimeText(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    int y = 0, mo = 0, d = 0;
    if (s.size() >= 10 && s[4] == QLatin1Char('-')) {
        if (!readNumber(s, i, 4, &y) || s[i] != QLatin1Char('-') || !readNumber(s, ++i, 2, &mo) || s[i] != QLatin1Char('-')
            || !readNumber(s, ++i, 2, &d))
            return {};
        const QDate date(y, mo, d);
        if (!date.isValid())
            return {};
        QTime time(0, 0);
        if (i < s.size()) {
            if (s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('T'))
                return {};
            ++i;
            if (!readTime(s, i, &time))
                return {};
        }
        if (i != s.size())
            return {};
        return QDateTime(date, time);
    }
    QTime time;
    if (readTime(s, i, &time) && i == s.size())
        return QDateTime(QDate(1899, 12, 30), time);
    return {};
}

QVariant TConnection::toDbValue(const QVariant &value) const
{
    if (!isSQLite() || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return sqliteDateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return sqliteDateTimeText(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        return sqliteDateTimeText(QDateTime(QDate(1899, 12, 30), value.toTime()));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}
