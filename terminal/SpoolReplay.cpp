#include "SpoolReplay.h"

#include "FailureText.h"
#include "THistoryReception.h"
#include "THistorySpool.h"
#include "TConnection.h"
#include "TTerminalLease.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"


int spooledWaiting(const QString &terminalCode, const QString &connectionString)
{
    try {
        return THistorySpool::waitingIn(terminalCode, connectionString);
    } catch (const std::exception &) {
        return 0;
    }
}

TSpoolReplay replaySpool(TConnection &connection, const TTerminalSettingsList &terminals,
                         const TOperationIDMappingList &operations, const QString &terminalCode, const QString &who)
{
    TSpoolReplay replay;
    replay.terminal = terminalCode;
    const TTerminalSettings *terminal = terminals.FindByCode(terminalCode);
    if (!terminal || spooledWaiting(terminalCode, connection.connectionString()) == 0)
        return replay;
    replay.tried = true;
    try {
        const TTerminalLease lease(connection, terminalCode, who);
        THistoryReception reception(connection, *terminal, terminals, operations,
                                    terminalDefaultOperation(connection, terminalCode), &lease);
        try {
            reception.replayLeftOver();
        } catch (const std::exception &e) {
            replay.errors << failureText(e);
        }
        replay.stored = reception.storedCount();
        replay.waiting = reception.waitingCount();
        replay.errors << reception.errors();
        replay.notices = reception.notices();
        replay.possibleRepeats = reception.possibleRepeats();
    } catch (const ETerminalBusy &) {
        replay.busy = true;
    } catch (const std::exception &e) {
        replay.errors << failureText(e);
    }
    return replay;
}
