#pragma once
// How many records each computer and account holds in its spool for a
// terminal, not yet stored: a spool is one account's on one computer, so the
// count goes into the database (CekajiciZaznamy, a row per terminal, computer
// and account while records wait), where the main window's panel of
// unattended reads shows it to every clerk.

#include <QDateTime>
#include <QString>
#include <vector>

class TConnection;

struct TSpooledWaiting {
    QString terminal;
    QString computer;
    QString account;
    int count = 0;
    QDateTime noted; // when the count was written
};

// In its own short transaction unless one is open: the spool of this
// computer and account holds so many records for the terminal (none removes
// the row). Raises the database's failures.
void noteSpooledWaiting(TConnection &connection, const QString &terminalCode, int count);

// Every row, by terminal, computer and account. Raises the database's failures.
std::vector<TSpooledWaiting> loadSpooledWaiting(TConnection &connection);
