#pragma once
// Rows a reader may not see stay out of a SQLite statement's reach by
// construction. SQLite has no rights of its own, and a restriction written
// into a statement as a condition does not hold there: the engine may test
// the statement's other conditions on a row first (it flattens views and
// derived tables, pushes conditions down into them, puts a column's known
// value in its place), and a statement may name a table past any check of
// its text ("main.Osoba", a view, a sub-query).
//
// So a statement read under restrictions runs on a connection of its own
// (TConnection::restrictedReadingConnection, which runs nothing else), where
// each restricted table it reads is shadowed by a temporary table of the same
// name and columns holding only the rows inside the restriction; while the
// statement is prepared, an authorizer refuses every read of the table
// itself, in its database "main" (a name written with "main." and the
// tables a view reads resolve there). A copy is made when a statement first
// reads its table, and made again when another connection has changed the
// database since (PRAGMA data_version) or the restriction changed; it goes
// with its connection. A copy holds only the columns the reader may read and
// the table's key ("rowid" and its other names read the copy's own key).
//
// Other databases have no copies: there each reference to a restricted table
// in a statement is read through its restriction by the tables' own reader
// (TRestrictedTables::readThrough), and a statement it cannot take apart so
// is refused.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlDatabase;
struct sqlite3;

struct TRestrictedTable {
    // The table, as the structure definition names it.
    QString name;
    // The rows the reader may see: a condition over "name.column".
    QString rowCondition;
    // The columns the reader may read, the key among them, as the structure
    // definition names them; empty: every column.
    QStringList columns;
    bool operator==(const TRestrictedTable &) const = default;
};

class TRestrictedTables : public QList<TRestrictedTable> {
public:
    using QList<TRestrictedTable>::QList;
    // How a statement reads the tables on a database without copies
    // (Firebird): the statement with each reference to one of them read
    // through its restriction. Raises EDatabaseError with the reason where a
    // reference cannot be resolved. Without it every statement read under
    // restrictions there is refused.
    std::function<QString(const QString &statement, const TRestrictedTables &tables)> readThrough;
};

// Makes the copies of the restricted tables the statement reads ready on
// the SQLite connection (nothing on other databases, or for a statement
// that reads none); answers the tables (upper case) whose copies stand there
// for it. A statement it cannot prepare makes nothing: preparing it again
// tells why. Raises EDatabaseError where a copy cannot be made.
QSet<QString> prepareRestrictedCopies(const QSqlDatabase &database, const QString &statement,
                                      const TRestrictedTables &tables);

// Whether SQLite's read of the table in the database (as the authorizer is
// told: no database for a name written without one) goes past a restricted
// table's copy. The copies are those prepareRestrictedCopies answered. The
// statistics of pages (dbstat), which count every table's rows, are read past
// them all.
bool readsPastRestrictedCopy(const TRestrictedTables &tables, const QSet<QString> &copies, const char *table,
                             const char *database);

// What a statement that reads a restricted table past its copy is refused with.
QString restrictedTableReadMessage(const QString &table);

// The statement a data set runs under the restrictions on a database without
// copies: readThrough's; raises EDatabaseError where there is none.
QString restrictedStatementText(const QString &statement, const TRestrictedTables &tables);
