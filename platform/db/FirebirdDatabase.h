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
// Drops a database (it must have no other attachments; the user must own it)
// without running its triggers. Raises EDatabaseError with the server's message.
void dropFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password);
// How many triggers of the database itself (at a connection, a transaction or
// a change of structure) it has, read without running them (the user must own
// the database). The program makes none: each would run foreign work at every
// attachment of the program. Raises EDatabaseError with the server's message.
int firebirdDatabaseTriggerCount(const QString &databaseName, const QString &user, const QString &password);
