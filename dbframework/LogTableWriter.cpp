#include "LogTableWriter.h"

#include "DBPlatform.h"
#include "TConnection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace LogTable {

namespace {

PurgeObserver &observer()
{
    static PurgeObserver instance;
    return instance;
}

std::mutex observerLock;

TDBPlatformCode platformOf(TConnection &connection)
{
    // Told by the connection string and provider, as every other dialect decision.
    return getDBPlatform(TDBConnectionInfo(connection));
}

} // namespace

// Host and login names here may be longer than the log columns (25 characters)
// that were sized for Windows names; a longer name would make every write fail.
constexpr int kNameWidth = 25;

QString computerName()
{
    return QSysInfo::machineHostName().left(kNameWidth);
}

QString netUserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user.left(kNameWidth);
}

QDateTime stampFor(TConnection &connection)
{
    QDateTime now = QDateTime::currentDateTime();
    const TDBPlatformCode platform = platformOf(connection);
    if (platform == dbpJet || platform == dbpOracle)
        now = now.addMSecs(-now.time().msec());
    return now;
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QString withoutPasswords(const QString &text)
{
    static const QRegularExpression password(
        QStringLiteral(R"(((?:^|[;\s"'])\s*(?:[\w ]*:\s*)?(?:[\w ]*password|pwd)\s*=\s*)("[^"]*"|'[^']*'|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(password, QStringLiteral("\\1"));
    return out;
}

QDate purgeHorizon(const QDate &today, int months)
{
    return today.addMonths(-months);
}

int purgeThreshold(TConnection &connection)
{
    // The program's own database file (SQLite here) is kept as small as the Jet file was.
    const TDBPlatformCode platform = platformOf(connection);
    return platform == dbpJet || platform == dbpSQLite ? 8000 : 50000;
}

QDate purgeOldRows(TConnection &connection, const QString &table, int months, const QDate &today)
{
    QSqlQuery count(connection.database());
    if (!count.exec(QStringLiteral("select count(*) as pocetZaznamu from ") + table) || !count.next())
        TConnection::raise(count.lastError(), table);
    if (count.value(0).toLongLong() <= purgeThreshold(connection))
        return {};
    count.finish();

    notifyPurge(true);
    struct Done {
        ~Done() { notifyPurge(false); }
    } done;
    const QDate horizon = purgeHorizon(today, months);
    connection.execute(QStringLiteral("delete from ") + table + QStringLiteral(" where (GTimeStamp < ?)"),
                       {QDateTime(horizon, QTime(0, 0))});
    return horizon;
}

void setPurgeObserver(PurgeObserver o)
{
    std::lock_guard guard(observerLock);
    observer() = std::move(o);
}

void notifyPurge(bool running)
{
    PurgeObserver o;
    {
        std::lock_guard guard(observerLock);
        o = observer();
    }
    if (o)
        o(running, QStringLiteral("Probíhá čištění LOG tabulky..."));
}

} // namespace LogTable
