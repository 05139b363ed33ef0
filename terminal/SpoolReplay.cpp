/*
 * Runs a reception for one terminal just to store its leftover spool, and copies the outcome into
 * a plain answer. The lease is taken after the spool is known to have work.
 */
#include "SpoolReplay.h"

#include "FailureText.h"
#include "THistoryReception.h"
#include "TConnection.h"
#include "TTerminalLease.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"


TSpoolReplay replaySpool(TConnection &connection, const TTerminalSettingsList &terminals,
                         const TOperationIDMappingList &operations, const QString &terminalCode, const QString &who)
{
    TSpoolReplay replay;
    replay.terminal = terminalCode;
    const TTerminalSettings *terminal = terminals.FindByCode(terminalCode);
    if (!terminal || !THistoryReception::spoolHasWork(terminalCode, connection.connectionString()))
        return replay;
    replay.tried = true;
    try {
        // Declared before the reception, which holds its address, so it is destroyed after it.
        const TTerminalLease lease(connection, terminalCode, who);
        THistoryReception reception(connection, *terminal, terminals, operations,
                                    terminalDefaultOperation(connection, terminalCode), &lease);
        // Caught here and not by the outer handler, so that what was stored before the failure and
        // what still waits are reported as well.
        try {
            reception.replayLeftOver();
        } catch (const std::exception &e) {
            replay.errors << failureText(e);
        }
        replay.stored = reception.storedCount();
        replay.waiting = reception.waitingCount();
        replay.staysUntold = reception.staysUntold();
        replay.errors << reception.errors();
        replay.notices = reception.notices();
        replay.outside = reception.outsideAttendance();
        replay.possibleRepeats = reception.possibleRepeats();
    } catch (const ETerminalBusy &) {
        // Not an error: the caller learns of it by this flag.
        replay.busy = true;
    } catch (const std::exception &e) {
        replay.errors << failureText(e);
    }
    return replay;
}
