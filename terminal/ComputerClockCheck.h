#pragma once
// Whether this computer's clock may set a terminal's clock. A computer whose
// clock is wrong would carry its error into every later punch of the terminal,
// so its clock is first held against what else tells the time: the database
// server's clock where there is a server, and on a database file the newest
// stamp the terminal gave in this task's read and the moment of its last good
// read as recorded in the database. A server may run in another time zone (a
// Debian server often runs in UTC) and its Firebird gives no zone: a
// difference of whole quarter hours counts as the zones' difference when the
// server's offset from UTC it makes is one some zone has (this computer's
// offset and the difference: 1:00 and -1:00 for a server in UTC, 1:00 and
// 4:45 for one in Nepal, never 1:00 and 0:15), what is left over as the
// clocks' disagreement. Firebird 3 gives neither its zone nor UTC, so such a
// difference may as well be this computer's clock wrong by whole hours: the
// server decides alone only when it shows this computer's time of day, else
// the file's witnesses are heard too. A file's witnesses only tell a
// computer whose clock is behind them, and a terminal's stamp cannot tell a
// computer behind from a terminal ahead: the refusal names both clocks and
// what to do in either case. The doubt stands at the later reads while the
// punches it stored stay ahead of this computer's clock, and ends with the
// first punch of the terminal's that agrees with it (its newest of a read
// within the day before and not ahead). The last read's moment is this
// computer's clock at the read, never a terminal's stamp.

#include "GDatutil.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct TClockWitnesses {
    std::optional<TDateTime> server;   // the database server's clock now; alone where it shows this computer's time of day
    int computerUtcOffset = 0;         // this computer's offset from UTC now, in seconds
    std::optional<TDateTime> terminal; // the newest stamp the terminal gave in this task
    // The newest punch of the terminal stored by an earlier read with a stamp
    // after this computer's clock: it stands until a punch of the terminal's
    // agrees with this computer's clock again (the clerk set one of the two).
    std::optional<TDateTime> stored;
    std::optional<TDateTime> lastRead; // the terminal's last good read, as a computer's clock recorded it
};

// A moment in a sentence of the system's: the date in the sentence's
// language, a Czech date in a Czech sentence whatever the computer's
// regional format (an English one under C or en_US).
QString momentInSentence(const QDateTime &moment);

// How far the clocks may disagree.
inline constexpr int kClockToleranceSeconds = 5 * 60;

// The whole quarter hours a server's clock is ahead of this computer's
// (whose offset from UTC is given) when they make the server's offset one
// that some zone has: the zones' difference as far as the clocks tell it.
// None when no zone explains the difference.
std::optional<qint64> zoneGapSeconds(TDateTime computer, TDateTime server, int computerUtcOffset);

// Whether there is a server and it shows this computer's time of day, no
// zone's difference between them: then it alone decides.
bool serverShowsComputersTimeOfDay(TDateTime computer, const TClockWitnesses &witnesses);

// Empty when the computer's clock may set the terminal's; otherwise the
// sentence that says why it may not, naming both clocks.
QString computerClockDoubt(TDateTime computer, const TClockWitnesses &witnesses);
