#pragma once
// Whether this computer's clock may set a terminal's clock. A computer whose
// clock is wrong would carry its error into every later punch of the terminal,
// so its clock is first held against what else tells the time: the database
// server's clock where there is a server, and on a database file the newest
// stamp the terminal gave in this task's read and the moment of its last good
// read as recorded in the database. A server may run in another time zone (a
// Debian server often runs in UTC) and its Firebird gives no zone: a
// difference of whole half hours up to 14 hours counts as a zone (the zones
// of quarter hours are not told from a clock 15 minutes wrong), what is left
// over as the clocks' disagreement. A file's witnesses only tell a
// computer whose clock is behind them.

#include "GDatutil.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct TClockWitnesses {
    std::optional<TDateTime> server;   // the database server's clock now; where given, it decides alone
    std::optional<TDateTime> terminal; // the newest stamp the terminal gave in this task
    std::optional<TDateTime> lastRead; // the terminal's last good read, as recorded
};

// A moment in a sentence of the system's: the date in the sentence's
// language, a Czech date in a Czech sentence whatever the computer's
// regional format (an English one under C or en_US).
QString momentInSentence(const QDateTime &moment);

// How far the clocks may disagree.
inline constexpr int kClockToleranceSeconds = 5 * 60;

// The whole half hours a server's clock is ahead of this computer's when
// the two are no further apart than the widest gap of two zones (and what
// is left over no more than the tolerance past it): the zones' difference
// as far as the clocks tell it. None when they are further apart.
std::optional<qint64> zoneGapSeconds(TDateTime computer, TDateTime server);

// Empty when the computer's clock may set the terminal's; otherwise the
// sentence that says why it may not, naming both clocks.
QString computerClockDoubt(TDateTime computer, const TClockWitnesses &witnesses);
