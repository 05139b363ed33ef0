#pragma once
// Switches of the program's command line: a word given with "/" or "-" in
// front ("/NCD", "-maintenance"), its name compared without regard to case.

#include <QString>
#include <QStringList>

// Whether the switch is among the arguments (the program's own name, the first
// argument, is not looked at). Without arguments given, the program's own.
bool findCmdLineSwitch(const QString &name);
bool findCmdLineSwitch(const QString &name, const QStringList &arguments);
