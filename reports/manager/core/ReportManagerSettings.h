#pragma once
// The per-user settings of a report-manager window: one row of SYS_RMCC per
// application, user and manager number, the settings container in its blob.
// The row is found the way the database compares names (letter case aside),
// so a database that ignores case never gets a second row for the same user.
// The same user may have the window open in two programs: the row is stored
// only while it is as the window read it (TRowAsRead::store).

#include "RowAsRead.h"

class TGConfigurationContainer;

namespace ReportManagerSettings {

// Clears the container and reads the user's row into it (empty without a
// row); answers the row as read.
TRowAsRead load(TGConfigurationContainer &settings, int managerNumber);
// Updates the user's row, or inserts it when there was none, while it is as
// read; afterwards `asRead` holds it as stored.
void store(const TGConfigurationContainer &settings, int managerNumber, TRowAsRead &asRead);

} // namespace ReportManagerSettings
