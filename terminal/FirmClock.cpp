/*
 * Turns the database's clock reading into the firm's by taking off the quarter hours a zone
 * explains; without Firebird, or where no zone explains the gap, the reading stands.
 */
#include "FirmClock.h"

#include "ComputerClockCheck.h"
#include "TConnection.h"
#include "TTerminalLease.h"

#include <QTimeZone>

namespace {

struct TClocks {
    QDateTime server;
    qint64 gap = 0;
};

TClocks clocks(TConnection &connection)
{
    const QDateTime server = TTerminalLease::databaseNow(connection);
    if (!connection.isFirebird())
        return {server, 0};
    return {server, zoneGapSeconds(Now(), qDateTimeToDateTime(server), QDateTime::currentDateTime().offsetFromUtc())
                        .value_or(0)};
}

} // namespace

QDateTime firmNow(TConnection &connection)
{
    const TClocks c = clocks(connection);
    return firmMoment(c.server, c.gap);
}

qint64 firmBehindServerSeconds(TConnection &connection) { return clocks(connection).gap; }

QDateTime firmMoment(const QDateTime &serverMoment, qint64 firmBehindSeconds)
{
    // The server's reading keeps its date and time of day even where it is no
    // time of this computer's zone.
    if (serverMoment.date().isNull() || firmBehindSeconds == 0)
        return serverMoment;
    // The gap is negative when the server is behind: a server showing 10:00 with this computer an
    // hour ahead gives -3600, and so 11:00. Counting in UTC keeps summer time out of the sum.
    const QDateTime wall =
        QDateTime(serverMoment.date(), serverMoment.time(), QTimeZone::utc()).addSecs(-firmBehindSeconds);
    return QDateTime(wall.date(), wall.time());
}
