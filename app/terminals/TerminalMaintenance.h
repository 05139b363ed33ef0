#pragma once
// Whether the terminal windows work in maintenance: the program was started
// with the switch "maintenance" ("-maintenance" or "/MAINTENANCE", any case)
// by an administrator. Creating, copying and deleting terminals, the broker
// settings and the terminal operations list are offered only then.

bool terminalMaintenanceInForce();
