#pragma once
// The firm's clock: the times of day of the reads' schedules and every moment
// a reader writes for clerks to see (the last unattended read, when a clock
// was set, when a spool's count was noted, a terminal's holder). On a
// database file it is this computer's clock. With a server it is the
// server's clock, so that every computer's reader and panel go by one clock,
// in this computer's time zone: a Firebird 3 server tells no zone, and a
// Debian server often runs in UTC, so the whole quarter hours between the
// server's clock and this computer's count as the zones' difference
// (ComputerClockCheck.h). The server's own clock orders the leases only
// (TTerminalLease::databaseNow).

#include <QDateTime>

class TConnection;

// Raises the database's failures.
QDateTime firmNow(TConnection &connection);

// How far the firm's clock is behind the server's, in seconds (0 on a file):
// a moment of the server's clock less this is the firm's. Raises the
// database's failures.
qint64 firmBehindServerSeconds(TConnection &connection);

// A moment of the server's clock as the firm's, given how far the firm's
// clock is behind the server's: counted on the wall clock, so that a change of
// this computer's zone to or from summer time between the two readings moves
// it by no hour (and a reading of the server's that is no time of day here
// still gives one).
QDateTime firmMoment(const QDateTime &serverMoment, qint64 firmBehindSeconds);
