#pragma once
// The list of named databases is kept apart from the application's
// configuration: its connection strings may hold server passwords. The file is
// "databases.ccf" beside the user's configuration (ProgramLayout.h): installed,
// in the user's configuration folder (XDG_CONFIG_HOME, else ~/.config) under
// "kvorix", a folder only he can enter; portable, beside the program, so that
// each copy has a list and a chosen database of its own. It is readable and
// writable by its owner only.
//
// A file that cannot be read is never written over: it is moved aside under a
// name of its own (keptAs), and when even that fails the caller must ask before
// the next save.

#include <QString>

class TGConfigurationContainer;

namespace DatabaseListFile {

// What a load found wrong; all empty when the list was read (or there was none).
struct TLoadProblem {
    QString reason;  // why the file could not be read; empty when it could
    QString keptAs;  // where the unreadable file was moved; empty when it stays in place
    bool damaged() const { return !reason.isEmpty(); }
};

QString fileName();
// Fills the list from the file. When there is no file yet, an older list kept
// in the application configuration under oldPart moves into it (and out of the
// configuration). A file that cannot be read leaves the list empty and is
// moved aside.
TLoadProblem load(TGConfigurationContainer &list, TGConfigurationContainer &applicationConfiguration,
                  const QString &oldPart);
// Writes the list whole or not at all; raises TGException with the reason.
void save(const TGConfigurationContainer &list);

} // namespace DatabaseListFile
