#include "FirmClock.h"

#include "ComputerClockCheck.h"
#include "TConnection.h"
#include "TTerminalLease.h"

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
    return {server, zoneGapSeconds(Now(), qDateTimeToDateTime(server)).value_or(0)};
}

} // namespace

QDateTime firmNow(TConnection &connection)
{
    const TClocks c = clocks(connection);
    return c.server.addSecs(-c.gap);
}

qint64 firmBehindServerSeconds(TConnection &connection) { return clocks(connection).gap; }
