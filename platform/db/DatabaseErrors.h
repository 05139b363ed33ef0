#pragma once
// Telling one kind of database failure from the others, on every database the
// program runs on, where the caller must act on the kind (not only show it).

#include <QString>

class QSqlError;

// A row refused because another row holds its primary or unique key.
bool isKeyViolation(const QSqlError &error);
// The same, judged by the message of a failure the data-access layer raised.
bool isKeyViolation(const QString &message);

// The database refuses work of every kind for now, judged by the message of a
// failure the data-access layer raised: locked by another connection past the
// busy time-out or in a lock conflict, the connection lost or shut down, the
// disk full or failing. Work that meets it stops instead of trying on record by
// record.
bool isDatabaseUnavailable(const QString &message);
// Whether a message says the database is held by another writer (SQLite's
// "database is locked", or the system's own words for it).
bool isDatabaseHeldByAnother(const QString &message);
// Whether a database's own text refuses a write because another connection
// holds the data: SQLite's busy database, Firebird's lock conflict or update
// conflict. Tried again later, such a write may pass.
bool isLockConflict(const QString &databaseText);
// The Firebird transaction a lock conflict names ("concurrent transaction
// number is N"); 0 when none.
qint64 concurrentTransactionOf(const QString &databaseText);
// The system's words for a database another program holds (the start of
// every such message).
QString heldByAnotherMessage();

// The database server cannot open the file of the database named: the
// database is not there (yet).
bool isMissingDatabase(const QString &message);

// The connection is gone (the server shut it down, killed it or cannot be
// reached), judged by the message of a failure: it serves nothing more, and
// only a new one reaches the database.
bool isConnectionLost(const QString &message);
// The system's words for a connection that is gone.
QString connectionLostMessage();

// The system's words for a failure the database reported in its own text: a
// duplicate key, a row other rows refer to (or that refers to a missing one),
// a required column left empty, a table or column the database lacks, a
// database another program holds; any other text as the database gave it.
QString databaseErrorMessage(const QString &databaseText);
