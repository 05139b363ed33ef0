/*
 * Translates between a connection string and the separate fields that a user edits, checks those
 * fields, and tries a connection out. fromConnectionString sorts the string into SQLite, Firebird
 * or other, and that kind decides which fields the remaining methods use. toConnectionString goes
 * the opposite way, with serverDatabaseName joining what the parser split. testConnection needs no
 * settings object and works on a string alone.
 */
#include "TConnectionSettings.h"

#include "TConnection.h"
#include "TConnectionString.h"
#include "TDataSet.h"

#include <QFileInfo>

TConnectionSettings TConnectionSettings::fromConnectionString(const QString &connectionString)
{
    TConnectionSettings settings;
    const TConnectionString parsed(connectionString);
    const QString driver = parsed.driverName();
    // A blank string also counts as SQLite; its file stays empty, which incompleteReason then
    // reports.
    if (driver == QLatin1String("QSQLITE") || connectionString.trimmed().isEmpty()) {
        settings.kind = TKind::SQLite;
        settings.file = parsed.value(QStringLiteral("Data Source"));
        return settings;
    }
    if (driver != QLatin1String("QIBASE")) {
        settings.kind = TKind::Other;
        // The string is kept whole, so toConnectionString can give it back unchanged.
        settings.other = connectionString;
        return settings;
    }
    settings.kind = TKind::Firebird;
    QString source = parsed.value(QStringLiteral("Data Source"));
    const QString catalog = parsed.value(QStringLiteral("Initial Catalog"));
    // With a separate catalog the data source holds only the host and port, so it is not searched
    // for a colon.
    if (!catalog.isEmpty()) {
        settings.database = catalog;
    } else {
        // "host/port:path" or "host:path"; a path alone ("/x.fdb", "C:\x.fdb") has no host.
        const qsizetype colon = source.indexOf(u':');
        // In "C:\x.fdb" the colon at index 1 is followed by a slash or backslash, which marks a
        // drive and not a host.
        const bool drive = colon == 1 && source.size() > 2 && (source[2] == u'\\' || source[2] == u'/');
        // The first colon splits, so a drive letter in the server's path survives:
        // "srv/3051:C:\x.fdb" gives the database "C:\x.fdb" and leaves "srv/3051".
        if (colon > 0 && !drive) {
            settings.database = source.mid(colon + 1);
            source = source.left(colon);
        } else {
            settings.database = source;
            // Without this the slashes of a plain path such as "/data/x.fdb" would be taken below
            // as the mark between host and port.
            source.clear();
        }
    }
    // Splits what is left of the source: "srv/3051" gives host "srv" and port "3051", and "srv"
    // alone leaves the port empty.
    const qsizetype slash = source.indexOf(u'/');
    settings.host = slash >= 0 ? source.left(slash) : source;
    settings.port = slash >= 0 ? source.mid(slash + 1) : QString();
    settings.user = parsed.value(QStringLiteral("User ID"));
    if (settings.user.isEmpty())
        settings.user = parsed.value(QStringLiteral("UID"));
    settings.password = parsed.value(QStringLiteral("Password"));
    if (settings.password.isEmpty())
        settings.password = parsed.value(QStringLiteral("PWD"));
    return settings;
}

QString TConnectionSettings::toConnectionString() const
{
    TConnectionString cs;
    switch (kind) {
    case TKind::SQLite:
        cs.setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        cs.setValue(QStringLiteral("Data Source"), file.trimmed());
        break;
    case TKind::Firebird: {
        cs.setValue(QStringLiteral("Provider"), QStringLiteral("Firebird"));
        cs.setValue(QStringLiteral("Data Source"), serverDatabaseName());
        cs.setValue(QStringLiteral("User ID"), user.trimmed());
        // Written untrimmed, unlike the other fields, because blanks can be part of a password.
        cs.setValue(QStringLiteral("Password"), password);
        break;
    }
    case TKind::Other:
        return other;
    }
    return cs.toString();
}

QString TConnectionSettings::serverDatabaseName() const
{
    // The reverse of the split above: host "srv", port "3051" and database "/d/x.fdb" give
    // "srv/3051:/d/x.fdb". With host and port both empty no colon is added.
    QString source = host.trimmed();
    if (!port.trimmed().isEmpty())
        source += u'/' + port.trimmed();
    if (!source.isEmpty())
        source += u':';
    return source + database.trimmed();
}

QString TConnectionSettings::incompleteReason() const
{
    switch (kind) {
    case TKind::SQLite:
        if (file.trimmed().isEmpty())
            return QStringLiteral("Není zadán soubor databáze!");
        break;
    case TKind::Firebird: {
        if (database.trimmed().isEmpty())
            return QStringLiteral("Není zadána databáze na serveru!");
        bool number = true;
        // An empty port is allowed, and the 1 only lets it pass the range check. "abc" fails the
        // conversion and "70000" the range.
        const int value = port.trimmed().isEmpty() ? 1 : port.trimmed().toInt(&number);
        if (!number || value < 1 || value > 65535)
            return QStringLiteral("Port serveru musí být číslo od 1 do 65535!");
        if (user.trimmed().isEmpty())
            return QStringLiteral("Není zadán uživatel databáze!");
        break;
    }
    case TKind::Other:
        if (other.trimmed().isEmpty())
            return QStringLiteral("Není zadán řetězec spojení!");
        break;
    }
    return QString();
}

void TConnectionSettings::testConnection(const QString &connectionString)
{
    const TConnectionString parsed(connectionString);
    const QString file = parsed.value(QStringLiteral("Data Source"));
    // Opening a SQLite file that is not there would make an empty one.
    if (parsed.driverName() == QLatin1String("QSQLITE") && !QFileInfo(file).isFile())
        throw TGException(QStringLiteral("Soubor databáze: \"%1\" neexistuje!").arg(file));
    TConnection connection(connectionString);
    connection.open();
    {
        // A file that is no database fails only when it is read.
        TDataSet probe(&connection);
        probe.setReadOnly(true);
        probe.setSQL(connection.isSQLite() ? QStringLiteral("select count(*) from sqlite_master")
                                           : QStringLiteral("select 1 from rdb$database"));
        // Other databases are only opened and closed, since neither probe query is meant for them.
        if (connection.isSQLite() || connection.isFirebird())
            probe.open();
    }
    // The probe's block has ended by now, so its query is gone before the connection closes.
    connection.close();
}
