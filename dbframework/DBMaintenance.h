#pragma once
// Creating and tidying database files: a new SQLite file in place of the Jet
// file, compaction, the replica type and the cache refresh (nothing to do on
// SQLite), and a new Firebird database through its client library.

#include "TConnection.h"

KVORIX_EXCEPTION(EDBMaintenanceError, TGException)

// A new empty database file (the password and encryption of the Jet file have no
// counterpart in SQLite and are ignored). Raises when the file exists.
void createMDBDatabase(const QString &fileName, const QString &password = QString(), bool encrypt = false);
// SQLite keeps no workgroup file: nothing to create.
void createMDWFile(const QString &databaseFileName);
// Rebuilds the file compactly into "<name>.tmp" and puts it in place of the
// original in one rename, so that a failure at any step leaves the original as it was.
// No connection may have the file open.
void compactMDBDatabase(const QString &fileName, const QString &password = QString(), bool encrypt = false,
                        bool showWaitWindow = false);
qint32 getJetReplicaType(TConnection &connection);
void refreshJetCache(TConnection &connection);
// The statements of the SQL Server maintenance, and running them on a connection.
QString shrinkSQLServerDatabaseSQL(const QString &connectionString);
QString reindexSQLServerTableSQL(const QString &tableName);
void shrinkSQLServerDatabase(TConnection &connection);
void reindexSQLServerTable(TConnection &connection, const QString &tableName);
void createFirebirdDatabaseFile(const QString &databaseName, const QString &user, const QString &password);
