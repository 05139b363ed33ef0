#pragma once
// Creating a Firebird database through the client library (the Qt driver can
// only open existing ones).

#include <QString>

// databaseName as the client takes it: "host/port:/path/file.fdb" or a local path.
// Raises EDatabaseError with the server's message.
void createFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password);

// Whether every write of the database reaches the disk before it is confirmed
// (on by default). Off only for throw-away databases (tests): a crash of the
// machine can then lose committed work.
void setFirebirdForcedWrites(const QString &databaseName, const QString &user, const QString &password, bool on);
// Drops a database (it must have no other attachments). Raises EDatabaseError
// with the server's message.
void dropFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password);
