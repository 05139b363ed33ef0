/*
 * Writes rows of the log tables and purges old ones. append takes a counter value and a time
 * stamp, cuts the texts to their columns and inserts at once, or after the connection's
 * transaction; appendInTransaction inserts straight away and raises what the database refuses.
 * Both go on to the next counter value on a key violation. The clock, the observers and the test
 * threshold are process-wide: mutexes guard the clock and the observers, and the threshold is
 * atomic.
 */
#include "LogTableWriter.h"

#include "DBPlatform.h"
#include "DatabaseErrors.h"
#include "TConnection.h"
#include "TSystemTables.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <atomic>

namespace LogTable {

namespace {

PurgeObserver &observer()
{
    static PurgeObserver instance;
    return instance;
}

// Guards both observers, the one for rows and the one for purges.
std::mutex observerLock;

RowObserver &rowObserver()
{
    static RowObserver instance;
    return instance;
}

void notifyRowWritten(const QString &table)
{
    // The observer is copied under the lock and called outside it, so it may replace itself. The
    // sequence lock is still held by the caller of write, so an observer must not append to the
    // same log from this call: the mutex is not recursive.
    RowObserver o;
    {
        std::lock_guard guard(observerLock);
        o = rowObserver();
    }
    if (o)
        o(table);
}

std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> instance;
    return instance;
}
std::mutex clockLock;

// Rows above which tests purge in place of the platform's threshold (0: none).
std::atomic<int> thresholdForTests{0};

TDBPlatformCode platformOf(TConnection &connection)
{
    // Told by the connection string and provider, as every other dialect decision.
    return getDBPlatform(TDBConnectionInfo(connection));
}

// One try; false with the error when the database refused the row.
bool insert(TConnection &connection, const Row &row, const QDateTime &stamp, int counter, QSqlError &error)
{
    QSqlQuery q(connection.database());
    // Two columns a and b give "(a,b,GTimeStamp,GTimeStampAddValue) values (?,?,?,?)". Only values
    // are bound; table and column names go into the statement as they are.
    const QString sql = QStringLiteral("insert into %1 (%2,GTimeStamp,GTimeStampAddValue) values (%3?,?)")
                            .arg(row.table, row.columns.join(u','), QStringLiteral("?,").repeated(row.columns.size()));
    if (q.prepare(sql)) {
        // Binding is by position, so values must match columns in number and order; the stamp and
        // the counter take the two places after them.
        for (qsizetype i = 0; i < row.values.size(); ++i)
            q.bindValue(int(i), connection.toDbValue(row.values[i]));
        q.bindValue(int(row.values.size()), connection.toDbValue(stamp));
        q.bindValue(int(row.values.size()) + 1, counter);
        if (q.exec())
            return true;
    }
    error = q.lastError();
    return false;
}

void refuse(const Row &row, const QString &reason)
{
    if (row.refused)
        row.refused(reason);
}

// Call while holding the log's lock.
void write(TConnection &connection, Sequence &sequence, const Row &row, const QDateTime &stamp, int counter)
{
    try {
        QSqlError error;
        // One first try and at most kKeyRetries more, so 21 inserts in all. If the values 10000
        // and 10001 are taken, the third try uses 0. An error other than a key violation ends the
        // loop at once.
        for (int retry = 0; !insert(connection, row, stamp, counter, error); ++retry) {
            if (!isKeyViolation(error) || retry >= kKeyRetries) {
                // The caller goes on; the row goes where its writer keeps refused ones.
                refuse(row, databaseErrorMessage(error.text()));
                return;
            }
            // The caller already holds the lock that next() needs; taking it here again would
            // deadlock.
            counter = sequence.next();
        }
        notifyRowWritten(row.table);
    } catch (const TGException &e) {
        refuse(row, e.message());
    } catch (...) {
        refuse(row, QString());
    }
}

} // namespace

void append(TConnection *connection, Sequence &sequence, Row row)
{
    std::lock_guard guard(sequence.lock());
    // The counter advances before the connection is checked, so a call without a connection uses
    // up a value as well.
    int counter = sequence.next();
    if (!connection)
        return;
    try {
        // Taken now and not when the row is written, so a row that waits for a transaction still
        // shows the time of its event.
        const QDateTime stamp = stampFor(*connection);
        // Null strings are left out, as toString would turn them into text and they must reach the
        // database as NULL.
        for (qsizetype i = 0; i < row.values.size(); ++i)
            if (row.values[i].typeId() == QMetaType::QString && !row.values[i].isNull())
                row.values[i] = TSystemTables::clipToColumn(row.table, row.columns[i], row.values[i].toString());
        if (!connection->inTransaction()) {
            write(*connection, sequence, row, stamp, counter);
            return;
        }
        // Written once the transaction has ended, when this lock is free again.
        connection->afterTransaction([connection, &sequence, row = std::move(row), stamp, counter] {
            // Runs after append has returned and released its guard, hence a new one. The sequence
            // is captured by reference and must outlive the transaction, as a static one does.
            std::lock_guard guard(sequence.lock());
            write(*connection, sequence, row, stamp, counter);
        });
    } catch (const TGException &e) {
        refuse(row, e.message());
    } catch (...) {
        refuse(row, QString());
    }
}

void appendInTransaction(TConnection &connection, Sequence &sequence, Row row)
{
    const auto next = [&sequence] {
        std::lock_guard guard(sequence.lock());
        return sequence.next();
    };
    const QDateTime stamp = stampFor(connection);
    for (qsizetype i = 0; i < row.values.size(); ++i)
        if (row.values[i].typeId() == QMetaType::QString && !row.values[i].isNull())
            row.values[i] = TSystemTables::clipToColumn(row.table, row.columns[i], row.values[i].toString());
    QSqlError error;
    // next() is evaluated anew for every try and gives up the lock before the insert starts.
    for (int retry = 0; !insert(connection, row, stamp, next(), error); ++retry) {
        if (!isKeyViolation(error) || retry >= kKeyRetries)
            TConnection::raise(error, row.table);
    }
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QString netUserName()
{
    // The result is empty when neither variable is set.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user;
}

QDateTime stampFor(TConnection &connection)
{
    QDateTime now;
    {
        std::lock_guard guard(clockLock);
        // The replacement clock runs while clockLock is held, so it must not call setClock.
        now = clock() ? clock()() : QDateTime::currentDateTime();
    }
    const TDBPlatformCode platform = platformOf(connection);
    // Milliseconds are cut, not rounded: 12:00:05.730 becomes 12:00:05.000.
    if (platform == dbpJet || platform == dbpOracle)
        now = now.addMSecs(-now.time().msec());
    return now;
}

void setClock(std::function<QDateTime()> c)
{
    std::lock_guard guard(clockLock);
    clock() = std::move(c);
}

QVariant textOrNull(const QString &text)
{
    // The null keeps its string type, by which append still recognises it as a text and skips it
    // when cutting.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QString withoutPasswords(const QString &text)
{
    // Most texts name no password: they are passed on without the regular
    // expression, whose compiling would cost every start that logs in.
    if (!text.contains(QLatin1String("password"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("pwd"), Qt::CaseInsensitive))
        return text;
    // Group 1 is the key with its "=", which the replacement keeps. The quoted forms are tried
    // first, so a ";" inside quotes does not end the value: Password="a;b";Db=y becomes
    // Password=;Db=y. An unquoted value runs to the next ";" or line break.
    static const QRegularExpression password(
        QStringLiteral(R"(((?:^|[;\s"'])\s*(?:[\w ]*:\s*)?(?:[\w ]*password|pwd)\s*=\s*)("[^"]*"|'[^']*'|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(password, QStringLiteral("\\1"));
    return out;
}

QDate purgeHorizon(const QDate &today, int months)
{
    // 31 May 2024 less 3 months gives 29 February 2024, as addMonths clips the day.
    return today.addMonths(-months);
}

int purgeThreshold(TConnection &connection)
{
    if (const int rows = thresholdForTests.load())
        return rows;
    // The program's own database file (SQLite here) is kept as small as the Jet file was.
    const TDBPlatformCode platform = platformOf(connection);
    return platform == dbpJet || platform == dbpSQLite ? 8000 : 50000;
}

void setPurgeThreshold(int rows)
{
    thresholdForTests = rows;
}

QDate purgeOldRows(TConnection &connection, const QString &table, int months, const QDate &today)
{
    QSqlQuery count(connection.database());
    if (!count.exec(QStringLiteral("select count(*) as pocetZaznamu from ") + table) || !count.next())
        TConnection::raise(count.lastError(), table);
    // The threshold itself is still allowed: with 8000, the purge starts at 8001 rows.
    if (count.value(0).toLongLong() <= purgeThreshold(connection))
        return {};
    // Ends the count's result before the delete, since an open one can keep a lock on the table.
    count.finish();

    notifyPurge(true);
    // The destructor reports the end of the purge also when the delete raises, so a window showing
    // the wait is told in either case.
    struct Done {
        ~Done() { notifyPurge(false); }
    } done;
    const QDate horizon = purgeHorizon(today, months);
    // Rows stamped on the horizon's own day stay, as the comparison is with its midnight. The
    // horizon is returned even if no row was older.
    connection.execute(QStringLiteral("delete from ") + table + QStringLiteral(" where (GTimeStamp < ?)"),
                       {QDateTime(horizon, QTime(0, 0))});
    return horizon;
}

void setRowObserver(RowObserver o)
{
    std::lock_guard guard(observerLock);
    rowObserver() = std::move(o);
}

void setPurgeObserver(PurgeObserver o)
{
    std::lock_guard guard(observerLock);
    observer() = std::move(o);
}

void notifyPurge(bool running)
{
    // Copied and called outside the lock, as in notifyRowWritten.
    PurgeObserver o;
    {
        std::lock_guard guard(observerLock);
        o = observer();
    }
    if (o)
        o(running, QStringLiteral("Probíhá čištění LOG tabulky..."));
}

} // namespace LogTable
