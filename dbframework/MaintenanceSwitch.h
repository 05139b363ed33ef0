#pragma once
// The command-line switch "maintenance" ("-maintenance", "/MAINTENANCE", any
// letter case) unlocks the maintenance functions of the program: the terminal
// operations and the terminals' date and time in the main window, creating,
// copying and deleting terminals and their broker settings, changing system
// reports and categories, the service commands of the parameter editors.
// It is in force only for an administrator (under the security types 0 and 1
// the implicit user is one): for any other user the switch is ignored.

#include <QStringList>

// Whether the arguments carry the switch.
bool maintenanceSwitchGiven(const QStringList &arguments);
// Whether maintenance is in force for a user with or without the
// administrator flag.
bool maintenanceInForce(bool administrator, const QStringList &arguments);
// The program's answer: its command line and the logged-in user of the data
// module (false while nobody is logged in).
bool maintenanceInForce();
