#pragma once
// How a statement reads restricted tables on a database that has no copies
// of their allowed rows (Firebird): each reference to a restricted table,
// wherever it stands (FROM, JOIN, a join in parentheses, a derived table, a
// sub-select anywhere, a common table expression, each SELECT of a union), is
// put in place by a derived table of the rows inside the restriction under
// the reference's name:
//
//   from Osoba o left join X ...   ->   from (select <columns> from Osoba
//                                         where <restriction>) o left join X ...
//
// so that whatever columns the statement shows and however it joins, it meets
// no other row, and the rows of a table outer-joined to it keep their place
// with its columns empty. A column the reader may not read stands there empty. The statement is read by the platform's lexicon
// (SQLTokenizer.h). A table reference it cannot resolve is refused, never run
// as written: a name that is no table of the structure definition and no
// common table expression of the statement (a view, a procedure, a name with
// a qualifier), and a common table expression named as a restricted table.

#include "RestrictedTableCopies.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>

enum TDBPlatformCode : quint8;

// The columns of tables (upper case) in their order, as the structure
// definition names them.
using TTableColumns = QHash<QString, QStringList>;

// The statement read through the restrictions. knownTables are the tables of
// the structure definition (upper case); columns those of each restricted
// table with columns the reader may not read, which the derived table gives
// empty. Raises EDatabaseError unresolvedTableReferenceMessage for a
// reference it cannot resolve.
QString readThroughRestrictions(const QString &statement, const TRestrictedTables &tables, TDBPlatformCode platform,
                                const QSet<QString> &knownTables, const TTableColumns &columns = {});

// The tables with their reader set for the platform (none on SQLite, which
// reads copies).
TRestrictedTables withStatementReader(TRestrictedTables tables, TDBPlatformCode platform, QSet<QString> knownTables,
                                      TTableColumns columns = {});

// What a statement whose table reference cannot be resolved is refused with.
QString unresolvedTableReferenceMessage(const QString &name);
