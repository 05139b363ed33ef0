#pragma once
// The per-user settings of a report-manager window: one row of SYS_RMCC per
// application, user and manager number, the settings container in its blob.
// The row is found the way the database compares names (letter case aside),
// so a database that ignores case never gets a second row for the same user.

class TGConfigurationContainer;

namespace ReportManagerSettings {

// Clears the container and reads the user's row into it (empty without a row).
void load(TGConfigurationContainer &settings, int managerNumber);
// Updates the user's row, or inserts it when there is none.
void store(const TGConfigurationContainer &settings, int managerNumber);

} // namespace ReportManagerSettings
