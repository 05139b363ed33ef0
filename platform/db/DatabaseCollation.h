#pragma once
// Texts ordered the Czech way on the database, by the one definition of the
// order (CzechOrderKey.h): Č after C, ch after h, accents deciding only
// between texts otherwise equal, then letter case.
//
// On SQLite it is the collation CZECH, which every connection the program
// opens registers (a function of the program's, so that no table or index
// names it: other programs open the file without it), and CZECH_CI, the same
// without letter case, for the bounds of ranges. The orderings the program
// composes name CZECH after each of their text items.
//
// Firebird is given no collation: one made from ICU's Czech rules brought the
// 3.0 server down now and then (a segmentation fault in ICU's collator cache
// while attachments came and went), and its UTF8 columns compare by code
// point. There a text item is ordered by its Czech key, kept in a column of
// its own where the table has one (a trigger keeps it, and the column's
// description names the column it keeps the key of), else made in the
// statement.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QSqlDatabase;
class TConnection;

// Registers CZECH and CZECH_CI on a SQLite connection just opened (Qt's
// QSQLITE driver).
void registerNameCollation(QSqlDatabase &db);

// " COLLATE CZECH" on a SQLite connection, an empty text elsewhere. Put after
// an ORDER BY item of a text column, before its direction.
QString nameCollationClause(TConnection &connection);

// An ORDER BY item over a text column (its name as the statement names it,
// "O.Prijmeni") that orders it the Czech way: with the collation on SQLite,
// its Czech key on Firebird (the table's key column when the table is named
// and keeps one), the column alone elsewhere. Its direction follows it.
QString nameOrderItem(TConnection &connection, const QString &column, const QString &table = QString());

// The column of the table that keeps the Czech key of the column, as the
// database names it; empty when none (always on other databases than
// Firebird). Read from the database once and then as the keys of tables are.
QString storedNameKeyColumn(TConnection &connection, const QString &table, const QString &column);

// Where the database is told which column keeps the key of which: the
// description of a key column is this text and the column's name.
QString storedNameKeyDescription(const QString &column);

// The statements that make Firebird keep the keys of a table: a trigger that
// writes each key column from its text column (pairs of key column and text
// column with its length) before every insert and update, and the
// descriptions of the key columns.
QStringList storedNameKeyStatements(const QString &table, const std::vector<std::pair<QString, QString>> &keyOfColumn,
                                    const std::vector<int> &textLengths);

// Where the comparison of a text with a value is written.
enum class TNameComparisonPlatform { SQLite, Firebird, Other };
TNameComparisonPlatform nameComparisonPlatform(TConnection &connection);

// A comparison ("<", "<=", ">" or ">=") of a text column (its name as the
// statement names it) with a text value in the Czech order without letter
// case (compareCzechIgnoringCase): the collation CZECH_CI on SQLite, the
// column's Czech key against the bounds of the value's keys on Firebird (the
// key column named, else the key made over the column, texts of the length
// given). Empty on other databases and for other operators.
QString nameComparison(TNameComparisonPlatform platform, const QString &column, const QString &op,
                       const QString &value, const QString &keyColumn = QString(), int textLength = 0);
