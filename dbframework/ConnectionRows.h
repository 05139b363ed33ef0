#pragma once
// The rows in which every running copy of the program tells that it works
// with the database: SYS_VAR_CONTEXT, context "CONNECTION", one row per copy,
// named by the computer's name in upper case, ":" and the copy's process id
// (two copies on one computer keep a row each, and the one that ends takes
// only its own away). Val holds the moment of the connection, GComment the
// user of the operating system. A row named by the computer alone comes from
// an older version of the program and has no process id.
//
// On a database file these rows are the only roster of connected computers;
// a row whose copy ended without taking it away (a crash, a restored backup)
// is stale: the copies of one computer recognise each other's stale rows by
// their process ids, an administrator removes the others from the roster.

#include <QList>
#include <QString>

class TConnection;

namespace ConnectionRows {

inline const QString kContext = QStringLiteral("CONNECTION");

struct TRow {
    QString name;     // as stored (the key of the row)
    QString computer; // the computer's name
    qint64 pid = 0;   // 0 when the row holds none
    QString since;    // Val
    QString user;     // GComment
};

// The name of this copy's row.
QString ownRowName();
// The computer and process id of a row's name.
TRow parseName(const QString &name);
// Whether a row is this copy's own.
bool isOwnRow(const TRow &row);
// Whether a row belongs to a copy on this computer that no longer runs.
bool isStaleRowOfThisComputer(const TRow &row);

// The rows of the application (of every application of the database when
// the identifier is empty), ordered by name; raises on a database error.
QList<TRow> list(TConnection &connection, const QString &applicationID);
// Writes this copy's row, first removing the stale rows of this computer.
// Raises on a database error.
void registerOwn(TConnection &connection, const QString &applicationID);
// Removes this copy's row; raises on a database error.
void unregisterOwn(TConnection &connection, const QString &applicationID);
// Removes one row by its name (of every application when the identifier is empty).
void remove(TConnection &connection, const QString &applicationID, const QString &name);
// Removes every row but this copy's own (a database put back from a backup
// brings the rows of the moment it was made).
void removeAllButOwn(TConnection &connection, const QString &applicationID);

} // namespace ConnectionRows
