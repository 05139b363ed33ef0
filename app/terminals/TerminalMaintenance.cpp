/*
 * Asks maintenanceInForce afresh on each call, with the administrator flag and the start
 * arguments.
 */
#include "TerminalMaintenance.h"

#include "MaintenanceSwitch.h"
#include "ProgramSwitches.h"
#include "TBrowserServices.h"

bool terminalMaintenanceInForce()
{
    return maintenanceInForce(TBrowserServices::instance().isAdministrator(), ProgramSwitches::arguments());
}
