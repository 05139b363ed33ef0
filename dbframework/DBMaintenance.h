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
// Rebuilds the file compactly in place (SQLite's VACUUM): one atomic change
// through SQLite's own journal, seen at once by every connection that holds the
// file open, and refused while another connection holds a write transaction.
// The file stays the same file (its mode and owner with it); no other file is
// written or removed beside it. Raises EDBMaintenanceError with SQLite's message
// in the system's words (databaseErrorMessage: a full disk named as such).
void compactMDBDatabase(const QString &fileName, const QString &password = QString(), bool encrypt = false,
                        bool showWaitWindow = false);
// The same, waiting at most busyTimeoutMs for another connection's transaction to end.
void compactSQLiteDatabase(const QString &fileName, int busyTimeoutMs);
// The replica kind of the database: 0 not replicable, 1 design master, 2
// replica. A SQLite database keeps it in its header's user version, where the
// replica dialogs write it; other platforms have no replicas (0).
qint32 getJetReplicaType(TConnection &connection);
void refreshJetCache(TConnection &connection);
// The statements of the SQL Server maintenance, and running them on a connection.
QString shrinkSQLServerDatabaseSQL(const QString &connectionString);
QString reindexSQLServerTableSQL(const QString &tableName);
void shrinkSQLServerDatabase(TConnection &connection);
void reindexSQLServerTable(TConnection &connection, const QString &tableName);
void createFirebirdDatabaseFile(const QString &databaseName, const QString &user, const QString &password);
