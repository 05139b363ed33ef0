#pragma once
// A statement that holds SQL a user wrote into it (an own condition of a
// filter) runs under a guard, which a data set carries with the statement:
//   - whatever failure the database reports while it prepares, runs or reads
//     the statement, the caller gets the guard's fixed text: the database's
//     own may quote values of rows the user may not see;
//   - on SQLite the statement is prepared under an authorizer that lets it
//     read no table but those its own statement reads (the same statement
//     without the user's SQL), so that no form of SQLite's syntax reaches
//     another table.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

struct TUserSQLGuard {
    QString failureMessage;
    // The statement without the user's SQL: the tables it reads are the only
    // ones the guarded statement may read.
    QString ownStatement;
};

// For as long as it lives: on a SQLite connection, the tables the guard's
// own statement reads are the only ones a statement prepared meanwhile may
// read (a prepare that reads another fails). Nothing on other databases.
// SQLite keeps one authorizer per connection: none is left set afterwards.
class TSQLiteReadLimit {
public:
    TSQLiteReadLimit(const QSqlDatabase &database, const TUserSQLGuard &guard);
    ~TSQLiteReadLimit();
    TSQLiteReadLimit(const TSQLiteReadLimit &) = delete;
    TSQLiteReadLimit &operator=(const TSQLiteReadLimit &) = delete;

private:
    static int record(void *self, int action, const char *table, const char *, const char *, const char *);
    static int limit(void *self, int action, const char *table, const char *, const char *, const char *);
    sqlite3 *m_db = nullptr;
    QStringList m_tables; // in the database's spelling
};
