#pragma once
// The rows the terminal settings form opens on: the terminals of the purposes
// the application edits (1, 2 and 6) with their state, in the order of codes.
// The form shows the first of them.

#include <QStringList>
#include <memory>

class TConnection;
class TDataSet;

QStringList terminalSettingsSQL();
// Opened on the connection; raises the database's error.
std::unique_ptr<TDataSet> openTerminalSettingsQuery(TConnection &connection);
