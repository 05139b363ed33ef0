#include "TerminalMaintenance.h"

#include "ProgramSwitches.h"
#include "TBrowserServices.h"

bool terminalMaintenanceInForce()
{
    return ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("maintenance"))
        && TBrowserServices::instance().isAdministrator();
}
