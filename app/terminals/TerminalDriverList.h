#pragma once
// The terminal drivers installed in a folder: every library file ("NAME.so",
// the suffix in any case) that is a file and not hidden, listed as NAME in the
// order the folder gives them.

#include <QStringList>

QStringList terminalDriverNames(const QString &driversFolder);
// The drivers/ folder beside the program.
QStringList installedTerminalDrivers();
