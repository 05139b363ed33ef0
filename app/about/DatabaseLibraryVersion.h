#pragma once
// The version of the database library the program's connection goes through:
// the SQLite library, or the Firebird engine, as the database reports it.

#include <QString>

class TConnection;

// "SQLite 3.40.1", "Firebird 3.0.11", or the driver's name when the version
// cannot be read; "" without a connection.
QString databaseLibraryVersion(TConnection *connection);
