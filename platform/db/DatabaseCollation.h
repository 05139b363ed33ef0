#pragma once
// Texts ordered the Czech way on the database, by the rules of the program's
// own name comparison (compareNames, NameCollation.h): Č after C, ch after h,
// letter case ignored. On SQLite it is the collation CZECH, which every
// connection the program opens registers (a function of the program's, so
// that no table or index names it: other programs open the file without it);
// on Firebird a collation of the same name made from ICU's Czech rules, which
// the database creator adds to the database. The orderings the program
// composes name it after each of their text items.

#include <QString>

class QSqlDatabase;
class TConnection;

// Registers CZECH on a SQLite connection just opened (Qt's QSQLITE driver).
void registerNameCollation(QSqlDatabase &db);

// " COLLATE CZECH" where the connection's database orders texts by it (every
// SQLite connection; a Firebird database whose collation works, tried once for
// each connection the calling thread opens), an empty text elsewhere. Put
// after an ORDER BY item of a text column, before its direction.
QString nameCollationClause(TConnection &connection);

// The statement that makes the collation on a Firebird database.
QString firebirdNameCollationStatement();
// Whether a Firebird database of the connection holds the collation (asked now).
bool firebirdHasNameCollation(TConnection &connection);
// The collation was made on the database of the calling thread's connection:
// it is tried again.
void nameCollationMade(TConnection &connection);
