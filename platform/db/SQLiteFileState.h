#pragma once
// What SQLite itself knows of the file behind a connection, where the
// program must tell the user before he works: whether it could be opened for
// reading only (the file or its disk cannot be written), and whether it can
// be read as a database at all.

#include <QString>

class QSqlDatabase;

// Whether SQLite opened the connection's database for reading only; false for
// a connection that is no SQLite one.
bool sqliteOpenedReadOnly(const QSqlDatabase &database);

// Why the connection's SQLite file cannot be read as a database (a file that
// is no database, a damaged one), in the program's words; empty when its
// schema reads.
QString sqliteUnreadableReason(const QSqlDatabase &database);
