#include "TComputerRoster.h"

#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include <QMap>
#include <algorithm>

namespace {

QString trimmed(const QString &text)
{
    return PublicVariablesDetail::trimmedText(text);
}

QString describe(const TGConfigurationContainer &descriptions, const QString &computer)
{
    const TGConfigurationContainer *found = descriptions.currentFindElement(computer);
    return found && found->isString() ? found->readAsString() : QString();
}

QList<TConnectedComputer> sqliteComputers(TConnection &connection, const TGConfigurationContainer &descriptions)
{
    TDataSet query(&connection);
    query.setReadOnly(true);
    query.setSQL(QStringLiteral("select Name from %1 where GContext = :context order by Name")
                     .arg(SystemTableNames::SYS_VAR_CONTEXT));
    query.parameters().paramByName(QStringLiteral("context")).setValue(QStringLiteral("CONNECTION"));
    query.open();
    QMap<QString, QString> names; // upper-case name -> name
    for (query.first(); !query.eof(); query.next()) {
        const QString name = trimmed(query.field(0)->asString());
        if (!name.isEmpty() && !names.contains(name.toUpper()))
            names.insert(name.toUpper(), name);
    }
    QList<TConnectedComputer> computers;
    for (const QString &name : names)
        computers.append({name, describe(descriptions, name), QString()});
    return computers;
}

QList<TConnectedComputer> firebirdComputers(TConnection &connection, const TGConfigurationContainer &descriptions)
{
    TDataSet query(&connection);
    query.setReadOnly(true);
    query.setSQL(QStringLiteral("select MON$ATTACHMENT_ID, MON$REMOTE_HOST, MON$REMOTE_ADDRESS from MON$ATTACHMENTS "
                                "where MON$SYSTEM_FLAG = 0"));
    query.open();
    QList<TConnectedComputer> computers;
    for (query.first(); !query.eof(); query.next()) {
        QString computer = trimmed(query.field(1)->asString());
        if (computer.isEmpty())
            computer = trimmed(query.field(2)->asString()).section(u'/', 0, 0);
        computers.append({computer, describe(descriptions, computer), trimmed(query.field(0)->asString())});
    }
    return computers;
}

QList<TConnectedComputer> sqlServerComputers(TConnection &connection, const TGConfigurationContainer &descriptions)
{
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
        computers.append({host, describe(descriptions, host),
                          trimmed(query.fieldByName(QStringLiteral("spid")).asString())});
    }
    return computers;
}

} // namespace

namespace ComputerRoster {

bool isAvailable(TDBPlatformCode platform)
{
    return platform == dbpSQLite || platform == dbpInterBase || platform == dbpSQLServer;
}

bool canDisconnect(TDBPlatformCode platform)
{
    return platform == dbpInterBase || platform == dbpSQLServer;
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
    std::stable_sort(computers.begin(), computers.end(), [](const TConnectedComputer &a, const TConnectedComputer &b) {
        return a.computer.compare(b.computer, Qt::CaseInsensitive) < 0;
    });
    return computers;
}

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
    return QStringLiteral("kill %1").arg(pid);
}

void disconnect(TConnection &connection, const QString &pid)
{
    const qint64 id = parseProcessId(pid);
    switch (getDBPlatform(TDBConnectionInfo(connection))) {
    case dbpInterBase:
        connection.execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id"), {id});
        break;
    case dbpSQLServer:
        connection.executeDirect(sqlServerKillStatement(id));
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
    const QString name = computer.trimmed();
    if (m_container.currentIndexOf(name) >= 0)
        throw TGException(QStringLiteral("Mapování popisu pro počítač: \"%1\" již existuje!").arg(computer));
    m_container.currentSetString(name, description, true);
    m_changed = true;
}

void TComputerDescriptions::remove(const QString &computer)
{
    m_container.currentDeleteItem(computer);
    m_changed = true;
}
