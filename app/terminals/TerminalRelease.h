#pragma once
// An administrator releases a terminal that the database says a copy of the
// program works with (PraceSTerminalem): a copy that ended without giving it
// back, or a row written by a script that blocks everyone. The row goes, and
// the event log keeps who released it and what the row said.

#include <QString>
#include <optional>

class TConnection;
struct TTerminalHolder;

// The question put to the administrator: who holds the terminal, as the row says.
QString terminalReleaseQuestion(TConnection &connection, const QString &terminalCode, const TTerminalHolder &holder);
// Removes the terminal's row and logs it under the user; answers false when
// there was none. Raises the database's failures.
bool releaseTerminal(TConnection &connection, const QString &applicationID, const QString &userName,
                     const QString &terminalCode);
