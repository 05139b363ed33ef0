#pragma once
// A prepared statement without rows (an insert) run many times on SQLite
// through SQLite's own interface: each run binds its values and steps the
// statement, without QSqlQuery's work around every run (its list of bound
// values, its result's bookkeeping).
//
// The statement stays the QSqlQuery's: Qt prepared it and finalises it with
// the query or when its connection closes. Values are bound exactly as Qt's
// SQLite driver binds them; a run with a value of another type (one the driver
// would convert) goes through the QSqlQuery itself, and so does every run when
// the query has no SQLite statement behind it. A failure raises the
// EDatabaseError that the same failure of QSqlQuery::exec() would.

#include <QSqlQuery>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite statement behind a query; null when it has none.
sqlite3_stmt *sqliteStatementOf(const QSqlQuery &query);
// The SQLite connection behind a Qt connection; null when it has none.
sqlite3 *sqliteConnectionOf(const QSqlDatabase &database);

class TSQLiteStatement {
public:
    // A query prepared with positional parameters.
    explicit TSQLiteStatement(std::shared_ptr<QSqlQuery> query);
    TSQLiteStatement(const TSQLiteStatement &) = delete;
    TSQLiteStatement &operator=(const TSQLiteStatement &) = delete;

    // The value of the parameter of index i (from 0), kept for the runs that
    // follow until another is bound (as QSqlQuery keeps it).
    void bindValue(int i, QVariant value);
    // A text of ASCII characters (at most 32) as the parameter's value: bound
    // as the same text in a QString would be, without making one.
    void bindAscii(int i, const char *text, int size);
    // Runs the statement and returns the id of the row it inserted, null when
    // none (as QSqlQuery::lastInsertId()).
    QVariant exec();
    // The rows the last run inserted, changed or deleted (as
    // QSqlQuery::numRowsAffected()).
    int changes() const;

private:
    // Binds the values as Qt's driver does; false when one has a type it
    // would convert first.
    bool bindAll();
    QVariant execThroughQuery();

    std::shared_ptr<QSqlQuery> m_query;
    sqlite3_stmt *m_stmt = nullptr; // null: every run goes through the query
    void resize(size_t parameters);

    struct Ascii {
        char text[32]; // also where a short ASCII QString is bound from as UTF-8
        int size = -1; // none: the value is the QVariant's
    };
    std::vector<QVariant> m_values;
    std::vector<Ascii> m_ascii;
};
