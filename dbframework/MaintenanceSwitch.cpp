/*
 * Combines the command-line switch with the user's administrator flag; the overload without
 * parameters takes both from the running program.
 */
#include "MaintenanceSwitch.h"

#include "DBSecurity.h"
#include "ProgramSwitches.h"
#include "TAbstractDataModule.h"

bool maintenanceSwitchGiven(const QStringList &arguments)
{
    return ProgramSwitches::hasSwitch(arguments, QStringLiteral("maintenance"));
}

bool maintenanceInForce(bool administrator, const QStringList &arguments)
{
    return administrator && maintenanceSwitchGiven(arguments);
}

bool maintenanceInForce()
{
    // Without a data module or its security object the answer is false.
    const TSecurity *security = AbstractDataModule ? AbstractDataModule->security() : nullptr;
    return maintenanceInForce(security && security->admin(), ProgramSwitches::arguments());
}
