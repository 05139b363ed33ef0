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
// with its connection.

#include <QList>
#include <QSet>
#include <QString>

class QSqlDatabase;
struct sqlite3;

struct TRestrictedTable {
    // The table, as the structure definition names it.
    QString name;
    // The rows the reader may see: a condition over "name.column".
    QString rowCondition;
    bool operator==(const TRestrictedTable &) const = default;
};
using TRestrictedTables = QList<TRestrictedTable>;

// Makes the copies of the restricted tables the statement reads ready on
// the SQLite connection (nothing on other databases, or for a statement
// that reads none); answers the tables (upper case) whose copies stand there
// for it. A statement it cannot prepare makes nothing: preparing it again
// tells why. Raises EDatabaseError where a copy cannot be made.
QSet<QString> prepareRestrictedCopies(const QSqlDatabase &database, const QString &statement,
                                      const TRestrictedTables &tables);

// Whether SQLite's read of the table in the database (as the authorizer is
// told: no database for a name written without one) goes past a restricted
// table's copy. The copies are those prepareRestrictedCopies answered.
bool readsPastRestrictedCopy(const TRestrictedTables &tables, const QSet<QString> &copies, const char *table,
                             const char *database);

// What a statement that reads a restricted table past its copy is refused with.
QString restrictedTableReadMessage(const QString &table);
