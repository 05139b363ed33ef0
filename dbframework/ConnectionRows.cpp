/*
 * Keeps one row per running process in the context variables table, named by computer and process
 * id. ownRowName composes the name and parseName takes it apart again for the rows that list
 * returns. registerOwn first deletes the rows of processes on this computer that have ended and
 * then writes its own, and unregisterOwn deletes that row. The own name is worked out afresh at
 * each call, so registering and unregistering must happen in the same process.
 */
#include "ConnectionRows.h"

#include "GStrUtil.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "UserAndComputerName.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <csignal>

namespace ConnectionRows {

namespace {

// The width of the Name column.
constexpr int kNameWidth = 40;

QString thisComputer()
{
    return czechUpper(getWindowsComputerName());
}

// The date follows the default locale while the time has a fixed form. The text is not parsed back
// here; list passes it on as it is stored.
QString connectionTimeText(const QDateTime &moment)
{
    const QLocale locale;
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm:ss"));
}

bool processRuns(qint64 pid)
{
    // A process of another user answers EPERM: it runs.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

} // namespace

QString ownRowName()
{
    const QString pid = QLatin1Char(':') + QString::number(QCoreApplication::applicationPid());
    // The computer name is shortened, never the process id: ":12345" takes 6 characters and leaves
    // 34 of the 40.
    return thisComputer().left(kNameWidth - int(pid.size())) + pid;
}

TRow parseName(const QString &name)
{
    TRow row;
    row.name = name;
    // The last colon counts, so "A:B:12" gives the computer "A:B" and the process 12. A name such
    // as "PC:abc" or "PC:0" is taken whole as the computer.
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    bool number = false;
    const qint64 pid = colon > 0 ? name.mid(colon + 1).toLongLong(&number) : 0;
    if (number && pid > 0) {
        row.computer = name.left(colon);
        row.pid = pid;
    } else {
        row.computer = name;
    }
    return row;
}

bool isOwnRow(const TRow &row)
{
    return row.name.compare(ownRowName(), Qt::CaseInsensitive) == 0;
}

bool isStaleRowOfThisComputer(const TRow &row)
{
    const QString own = parseName(ownRowName()).computer;
    // A process id can be tested only on the computer it belongs to, so rows of other computers
    // are never called stale.
    return row.pid > 0 && !isOwnRow(row) && row.computer.compare(own, Qt::CaseInsensitive) == 0
        && !processRuns(row.pid);
}

QList<TRow> list(TConnection &connection, const QString &applicationID)
{
    TDataSet query(&connection);
    query.setReadOnly(true);
    // With an empty application ID the condition is left out and the rows of all applications are
    // listed. The parameter is bound under the same test, since it exists only in the longer text.
    query.setSQL(QStringLiteral("select Name, Val, GComment from %1 where GContext = :context%2 order by Name")
                     .arg(SystemTableNames::SYS_VAR_CONTEXT,
                          applicationID.isEmpty() ? QString() : QStringLiteral(" and applicationID = :application")));
    query.parameters().paramByName(QStringLiteral("context")).setValue(kContext);
    if (!applicationID.isEmpty())
        query.parameters().paramByName(QStringLiteral("application")).setValue(applicationID);
    query.open();
    QList<TRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        const QString name = PublicVariablesDetail::trimmedText(query.field(0)->asString());
        if (name.isEmpty())
            continue;
        TRow row = parseName(name);
        row.since = query.field(1)->asString().trimmed();
        row.user = query.field(2)->asString().trimmed();
        rows << row;
    }
    return rows;
}

void remove(TConnection &connection, const QString &applicationID, const QString &name)
{
    if (!applicationID.isEmpty()) {
        DeletePublicContextVar(&connection, applicationID, kContext, name);
        return;
    }
    // Without an application ID the row is deleted by name in every application.
    connection.execute(QStringLiteral("delete from %1 where GContext = :context and Name = :name")
                           .arg(SystemTableNames::SYS_VAR_CONTEXT),
                       {kContext, name});
}

void registerOwn(TConnection &connection, const QString &applicationID)
{
    // The list is complete before the first deletion, so removing rows does not disturb the
    // reading.
    for (const TRow &row : list(connection, applicationID))
        if (isStaleRowOfThisComputer(row))
            remove(connection, applicationID, row.name);
    SetPublicContextVarValue(&connection, applicationID, kContext, ownRowName(),
                             connectionTimeText(QDateTime::currentDateTime()), getWindowsUserName());
}

void unregisterOwn(TConnection &connection, const QString &applicationID)
{
    remove(connection, applicationID, ownRowName());
}

void removeAllButOwn(TConnection &connection, const QString &applicationID)
{
    // Takes no account of whether the other processes still run; their rows go as well.
    for (const TRow &row : list(connection, applicationID))
        if (!isOwnRow(row))
            remove(connection, applicationID, row.name);
}

} // namespace ConnectionRows
