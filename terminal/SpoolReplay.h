#pragma once
// Storing what a spool of this computer and account holds for a terminal
// without reading the terminal: what a read took and could not commit
// (killed, its lease lost, the database refused) waits in its spool, and
// would otherwise wait for that account's next read of that terminal. The
// unattended reader does this for every terminal at its start and every
// round, whatever the terminal's schedule; the program's read task for every
// terminal with each read.
//
// The replay needs no terminal, but it holds the terminal's lease while it
// stores (as a read does), so that a read of another copy does not list the
// records meanwhile: the database's listing of unconfirmed reads tells what
// another reader stored of them since (THistoryReception::replayLeftOver).
// A terminal another copy works with now is left for the next round.

#include "THistoryReception.h"
#include "TTerminalDriverInterface.h"

#include <QString>
#include <QStringList>
#include <vector>

class TConnection;
class TOperationIDMappingList;
class TTerminalSettingsList;

struct TSpoolReplay {
    QString terminal;
    bool tried = false; // the spool had work: records to store, or what stays of a read to tell
    bool busy = false;  // another copy works with the terminal
    int stored = 0;     // records stored now
    int waiting = 0;    // records still waiting in the spool
    bool staysUntold = false; // what stays of a read could not be told
    // What could not be stored, and what the writer told.
    QStringList errors;
    QStringList notices;
    THistoryReception::TOutsideAttendance outside;
    std::vector<TLogMessage> possibleRepeats;
};

// Stores what the spool holds for the terminal and writes what stays of its
// reads, holding its lease as who (as the holder's name in the lease's row);
// nothing when the spool has no such work
// (THistoryReception::spoolHasWork). Raises nothing: failures are in the
// answer's errors.
TSpoolReplay replaySpool(TConnection &connection, const TTerminalSettingsList &terminals,
                         const TOperationIDMappingList &operations, const QString &terminalCode, const QString &who);
