#pragma once
// Replicas of a SQLite database and their synchronisation, on SQLite's
// session extension.
//
// A replica is a copy of the database (marked as a replica in its header)
// plus its base snapshot "<replica>.base": the state the replica and its
// design master had in common at the replica's creation or last
// synchronisation. Each side's changes are the difference of its tables to
// the base; synchronising applies the replica's changes to the master, the
// master's to the replica, or both (the master's version of a row changed on
// both sides stays, column by column). The replica's version that lost is not
// dropped: it goes into the conflict list beside the master database
// ("<database>.conflicts"), where it stays until the user marks it resolved.
// Tables without a primary key cannot be followed row by row: a database
// with such a table is refused, the tables named, before anything is done.
//
// A synchronisation killed at any moment leaves each file whole: the master
// takes the changes in one transaction, the replica and the base are
// replaced by renames, the base last; a run after a killed one finds the
// changes already there and adds nothing twice.

#include "SQLiteDatabaseFile.h"

#include <QString>
#include <QStringList>

enum class TSyncType { Export = 1, Import = 2, ImportExport = 3 };

// The replica's base snapshot beside it.
QString replicaBasePath(const QString &replica);

// Creates a replica of the database (whose kind the caller has settled: a
// design master or a replica itself): a copy and its base, the description
// kept in the base. Both are made whole beside the target first; a replica
// already there (the caller has asked about it) is replaced only then, so a
// creation that fails leaves it as it was. Refused while the old replica is
// open.
void createSQLiteReplica(const QString &database, const QString &replica, const QString &description);
// Raises ESQLiteFileError when the target of a replica is the database itself.
void refuseReplicaOverDatabase(const QString &database, const QString &replica);

// Synchronises the database with the replica in the direction given; the
// replica's versions that lost are added to the conflict list. Answers the
// conflicts of this run as the conflict list words them (empty without any).
// Raises ESQLiteFileError when the two differ in structure, when a table has
// no primary key, when the replica or its base is missing, or when another
// program has the replica open.
QStringList synchronizeSQLiteReplica(const QString &database, const QString &replica, TSyncType type);

// The conflict list of a database: every conflict not yet resolved, as text
// lines ("Tabulka:" with the table's name, a rule, then per row each field as
// "name:<tab>value", binary values as "<binární hodnota>").
class TReplicaConflictList {
public:
    explicit TReplicaConflictList(const QString &database);
    static QString storePath(const QString &database);

    struct TRow {
        QString table;
        QStringList lines; // "name:\tvalue" for each field
    };
    void add(const QList<TRow> &rows);
    QStringList lines() const;
    bool isEmpty() const;
    // The user has resolved every listed conflict.
    void clear();
    // Lines of rows, as lines() words them.
    static QStringList format(const QList<TRow> &rows);

private:
    QString m_store;
};
