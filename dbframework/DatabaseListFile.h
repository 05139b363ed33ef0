#pragma once
// The list of named databases is kept per user, apart from the application's
// configuration beside the program: its connection strings may hold server
// passwords. The file is "kvorix/databases.ccf" in the user's configuration
// folder (XDG_CONFIG_HOME, else ~/.config), readable and writable by its owner
// only, in a folder only he can enter.

#include <QString>

class TGConfigurationContainer;

namespace DatabaseListFile {

QString fileName();
// Fills the list from the file. When there is no file yet, an older list kept
// in the application configuration under oldPart moves into it (and out of the
// configuration). A file that cannot be read leaves the list empty.
void load(TGConfigurationContainer &list, TGConfigurationContainer &applicationConfiguration, const QString &oldPart);
// Writes the list whole or not at all; raises TGException with the reason.
void save(const TGConfigurationContainer &list);

} // namespace DatabaseListFile
