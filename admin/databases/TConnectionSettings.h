#pragma once
// The parameters of a connection as the connection dialog edits them, in
// place of the data-link dialog of the original platform: a SQLite database
// file, or a Firebird server's host, port and database with a user and a
// password. They are written as and read from the connection strings of the
// data layer:
//   Provider=SQLite;Data Source=<file>
//   Provider=Firebird;Data Source=<host>[/<port>]:<database>;User ID=<user>;Password=<password>
// A connection string of another provider is kept as it is (edited only as text).

#include <QString>

struct TConnectionSettings {
    enum class TKind { SQLite, Firebird, Other };
    TKind kind = TKind::SQLite;
    QString file;     // SQLite
    QString host;     // Firebird
    QString port;     // Firebird; empty for the server's default
    QString database; // Firebird: the path or alias on the server
    QString user;
    QString password;
    QString other;    // the string of another provider

    static TConnectionSettings fromConnectionString(const QString &connectionString);
    QString toConnectionString() const;
    // Firebird: the database as the server's client takes it,
    // "<host>[/<port>]:<database>" (the database alone without a host).
    QString serverDatabaseName() const;
    // Why the settings cannot make a connection ("Není zadán soubor databáze!" ...);
    // empty when they can.
    QString incompleteReason() const;

    // Opens a connection with the string and closes it again; raises the
    // database's error (without the password) when it cannot be opened.
    static void testConnection(const QString &connectionString);
};
