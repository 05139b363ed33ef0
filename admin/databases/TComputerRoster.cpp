/*
 * Lists the connections to the application's database, joins each with the description of its
 * computer, and ends a chosen one. The platform of the connection picks the source: stored rows on
 * SQLite, the monitoring table on Firebird, sp_who on SQL Server. Each source fills the same
 * structure, whose connection field is what disconnect later needs to find the connection again,
 * so the two must agree for each platform. TComputerDescriptions edits the name-to-description
 * mapping that the listing reads, and remembers whether it was changed.
 */
#include "TComputerRoster.h"

#include "ConnectionRows.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "UserAndComputerName.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>

namespace {

QString trimmed(const QString &text)
{
    return PublicVariablesDetail::trimmedText(text);
}

// A computer with no entry, or with an entry that is not a string, gets an empty description, so
// the listing goes on without it.
QString describe(const TGConfigurationContainer &descriptions, const QString &computer)
{
    const TGConfigurationContainer *found = descriptions.currentFindElement(computer);
    return found && found->isString() ? found->readAsString() : QString();
}

QList<TConnectedComputer> sqliteComputers(TConnection &connection, const TGConfigurationContainer &descriptions)
{
    QList<TConnectedComputer> computers;
    for (const ConnectionRows::TRow &row : ConnectionRows::list(connection, QString())) {
        // Whether a row belongs to this program is decided by ConnectionRows. The row name goes
        // into the connection field, because disconnect removes the row by that name. A process id
        // of 0 or less is shown as unknown.
        const bool own = ConnectionRows::isOwnRow(row);
        computers.append({row.computer, describe(descriptions, row.computer),
                          row.pid > 0 ? QString::number(row.pid) : QString(), row.name, own});
    }
    return computers;
}

// Tells whether an attachment comes from this computer, by host name without regard to case or by
// loopback address. An attachment with neither host nor address counts as local too.
bool isThisHost(const QString &host, const QString &address)
{
    const QString ip = address.section(u'/', 0, 0);
    return host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
        || host.compare(getWindowsComputerName(), Qt::CaseInsensitive) == 0 || ip == QLatin1String("127.0.0.1")
        || ip == QLatin1String("::1") || (host.isEmpty() && ip.isEmpty());
}

QList<TConnectedComputer> firebirdComputers(TConnection &connection, const TGConfigurationContainer &descriptions)
{
    TDataSet query(&connection);
    query.setReadOnly(true);
    // The fields are read by position below, so the order of the columns matters. The case
    // expression lets the server itself mark the attachment running this query, and the system
    // flag leaves out the server's internal attachments.
    query.setSQL(QStringLiteral("select MON$ATTACHMENT_ID, MON$REMOTE_HOST, MON$REMOTE_ADDRESS, MON$REMOTE_PID, "
                                "case when MON$ATTACHMENT_ID = CURRENT_CONNECTION then 1 else 0 end "
                                "from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
    query.open();
    const qint64 ownPid = QCoreApplication::applicationPid();
    QList<TConnectedComputer> computers;
    for (query.first(); !query.eof(); query.next()) {
        const QString host = trimmed(query.field(1)->asString());
        const QString address = trimmed(query.field(2)->asString());
        // Without a host name the address stands in for the computer, without its slash part, so
        // one client does not appear under a different name for each attachment.
        const QString computer = host.isEmpty() ? address.section(u'/', 0, 0) : host;
        // A null process id stays empty, and the test below then relies on the attachment id
        // alone. A matching process id is not enough without the host check, since another
        // computer can have a process with the same number.
        const QString pid = query.field(3)->isNull() ? QString() : trimmed(query.field(3)->asString());
        // The program's other connections (its read-only one, its writers)
        // come from the same process on this computer.
        const bool own = query.field(4)->asInteger() == 1
            || (!pid.isEmpty() && pid.toLongLong() == ownPid && isThisHost(host, address));
        computers.append({computer, describe(descriptions, computer), pid, trimmed(query.field(0)->asString()), own});
    }
    return computers;
}

QList<TConnectedComputer> sqlServerComputers(TConnection &connection, const TGConfigurationContainer &descriptions)
{
    // sp_who reports the connections of the whole server, so its rows are compared with the
    // database named in the connection string and those of other databases are skipped.
    const QString database = trimmed(TConnectionString(connection.connectionString()).value(QStringLiteral("Initial Catalog")));
    TDataSet query(&connection);
    query.setReadOnly(true);
    query.setParamCheck(false);
    query.setSQL(QStringLiteral("EXEC sp_who"));
    query.open();
    QList<TConnectedComputer> computers;
    for (query.first(); !query.eof(); query.next()) {
        if (trimmed(query.fieldByName(QStringLiteral("dbname")).asString()).compare(database, Qt::CaseInsensitive) != 0)
            continue;
        const QString host = trimmed(query.fieldByName(QStringLiteral("hostname")).asString());
        const QString spid = trimmed(query.fieldByName(QStringLiteral("spid")).asString());
        // The spid fills both the pid and the connection field; the second is the number that the
        // kill statement takes.
        computers.append({host, describe(descriptions, host), spid, spid, false});
    }
    return computers;
}

} // namespace

namespace ComputerRoster {

// The platforms here must match the cases in list, and those in canDisconnect the cases in
// disconnect. A platform added to only one side would give an empty list or an exception.
bool isAvailable(TDBPlatformCode platform)
{
    return platform == dbpSQLite || platform == dbpInterBase || platform == dbpSQLServer;
}

bool canDisconnect(TDBPlatformCode platform)
{
    return platform == dbpSQLite || platform == dbpInterBase || platform == dbpSQLServer;
}

QList<TConnectedComputer> list(TConnection &connection, const TGConfigurationContainer &descriptions)
{
    QList<TConnectedComputer> computers;
    switch (getDBPlatform(TDBConnectionInfo(connection))) {
    case dbpSQLite:
        computers = sqliteComputers(connection, descriptions);
        break;
    case dbpInterBase:
        computers = firebirdComputers(connection, descriptions);
        break;
    case dbpSQLServer:
        computers = sqlServerComputers(connection, descriptions);
        break;
    default:
        break;
    }
    // The stable sort keeps connections of the same computer in the order their source gave them.
    // Names differing only in case count as the same computer.
    std::stable_sort(computers.begin(), computers.end(), [](const TConnectedComputer &a, const TConnectedComputer &b) {
        return a.computer.compare(b.computer, Qt::CaseInsensitive) < 0;
    });
    return computers;
}

QList<TConnectedComputer> others(TConnection &connection)
{
    // No descriptions are looked up for this list, so the description field of its items stays
    // empty.
    const TGConfigurationContainer descriptions;
    QList<TConnectedComputer> found;
    for (const TConnectedComputer &c : list(connection, descriptions))
        if (!c.own)
            found << c;
    return found;
}

// Serves for attachment ids and spids as well, despite its name. Blanks around the number are
// accepted, so " 42 " gives 42, while an empty text, "12a", "0" and "-3" raise.
qint64 parseProcessId(const QString &pid)
{
    bool number = false;
    const qint64 value = pid.trimmed().toLongLong(&number);
    if (!number || value <= 0)
        throw TGException(QStringLiteral("Identifikátor spojení: \"%1\" není platné číslo!").arg(pid));
    return value;
}

QString sqlServerKillStatement(qint64 pid)
{
    // The id becomes part of the statement text, and the integer parameter ensures that nothing
    // but a number gets there: 57 gives "kill 57".
    return QStringLiteral("kill %1").arg(pid);
}

void disconnect(TConnection &connection, const TConnectedComputer &computer)
{
    // Checked before the platform is looked at, so one of the program's own connections is refused
    // everywhere.
    if (computer.own)
        throw TGException(QStringLiteral("Spojení tohoto programu s databází nelze přerušit!"));
    switch (getDBPlatform(TDBConnectionInfo(connection))) {
    case dbpSQLite:
        // SQLite has no server to end a connection, so only the row goes. Its name is passed on as
        // text, without the number check of the other two cases.
        ConnectionRows::remove(connection, QString(), computer.connection);
        break;
    case dbpInterBase:
        connection.execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id"),
                           {parseProcessId(computer.connection)});
        break;
    case dbpSQLServer:
        connection.executeDirect(sqlServerKillStatement(parseProcessId(computer.connection)));
        break;
    default:
        throw TGException(QStringLiteral("Spojení s databází nelze na této platformě přerušit!"));
    }
}

} // namespace ComputerRoster

QList<QPair<QString, QString>> TComputerDescriptions::items() const
{
    QList<QPair<QString, QString>> items;
    for (int i = 0; i < m_container.currentGetCountOfElements(); ++i)
        items.append({m_container.currentGetNameOfElement(i), m_container.currentGetElement(i)->readAsString()});
    return items;
}

QString TComputerDescriptions::descriptionOf(const QString &computer) const
{
    return describe(m_container, computer);
}

void TComputerDescriptions::add(const QString &computer, const QString &description)
{
    // The trimmed name is both looked up and stored, so " PC1 " collides with an existing "PC1".
    // The message quotes the name as it was typed.
    const QString name = computer.trimmed();
    if (m_container.currentIndexOf(name) >= 0)
        throw TGException(QStringLiteral("Mapování popisu pro počítač: \"%1\" již existuje!").arg(computer));
    m_container.currentSetString(name, description, true);
    // Set only after the container has taken the value, so an add that raises does not mark the
    // mapping as changed.
    m_changed = true;
}

void TComputerDescriptions::remove(const QString &computer)
{
    // The name is not trimmed here as it is in add, so callers pass it as it is stored, for
    // example as items returns it.
    m_container.currentDeleteItem(computer);
    m_changed = true;
}
