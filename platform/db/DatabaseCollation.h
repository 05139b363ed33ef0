#pragma once
// Texts ordered the Czech way on the database, by the rules of the program's
// own name comparison (compareNames, NameCollation.h): Č after C, ch after h,
// letter case ignored. On SQLite it is the collation CZECH, which every
// connection the program opens registers (a function of the program's, so
// that no table or index names it: other programs open the file without it).
// The orderings the program composes name it after each of their text items.
// Firebird is given no collation: one made from ICU's Czech rules brought the
// 3.0 server down now and then (a segmentation fault in ICU's collator cache
// while attachments came and went), and its UTF8 columns compare by code
// point. There a text item is ordered by its Czech key (CzechOrderKey.h)
// instead, an expression of plain SQL.

#include <QString>

class QSqlDatabase;
class TConnection;

// Registers CZECH on a SQLite connection just opened (Qt's QSQLITE driver).
void registerNameCollation(QSqlDatabase &db);

// " COLLATE CZECH" on a SQLite connection, an empty text elsewhere. Put after
// an ORDER BY item of a text column, before its direction.
QString nameCollationClause(TConnection &connection);

// An ORDER BY item over a text column (its name as the statement names it,
// "O.Prijmeni") that orders it the Czech way: with the collation on SQLite,
// its Czech key on Firebird, the column alone elsewhere. Its direction
// follows it.
QString nameOrderItem(TConnection &connection, const QString &column);
