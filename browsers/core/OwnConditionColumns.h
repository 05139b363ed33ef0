#pragma once
// What the names in an own SQL condition stand for, as far as the work the
// condition can ask of the database goes: for each column a list's statement
// reads, by its name in upper case (whatever table or alias it is written
// after), the longest text it can hold and whether it is a memo (a BLOB on
// Firebird, a text without a declared bound elsewhere). The columns come from
// the structure definition (every column of every table the statement reads)
// and from the data set's fields as the database describes them; a name that
// several columns carry stands for the longest of them, and for a memo when
// any of them is one.

#include "TDBStructure.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDataSet;

struct TOwnConditionColumn {
    // The longest text, in characters, the column gives when read as text (a
    // number or a date as written out); kUnbounded for a memo and a text
    // without a declared length.
    static constexpr qint64 kUnbounded = -1;
    qint64 longest = 0;
    bool memo = false;
    // Whether its values are texts (or may be).
    bool text = false;
};

class TOwnConditionColumns {
public:
    // The longest text a number or a date gives when written out.
    static constexpr qint64 kNumberText = 64;

    // A text column of the declared length (none: 0 or less).
    void addText(const QString &name, qint64 longest);
    void addMemo(const QString &name);
    void addNumber(const QString &name);
    std::optional<TOwnConditionColumn> find(const QString &name) const;
    bool isEmpty() const { return m_columns.isEmpty(); }

private:
    void add(const QString &name, const TOwnConditionColumn &column);
    QHash<QString, TOwnConditionColumn> m_columns; // by name in upper case
};

// The columns of the tables the data set reads (its statement's, also through
// WITH and derived tables, and those behind its fields) and its own fields.
TOwnConditionColumns ownConditionColumnsOf(TDataSet &dataSet, const TDBStructure *structure);

// Calls the function with every column of the structure's tables a data set
// reads: those behind its fields, and every table its statement names, also
// through WITH, a derived table or a sub-query (its table for a table data
// set).
void forEachColumnReadBy(
    TDataSet &dataSet, const TDBStructure *structure,
    const std::function<void(const QString &table, const QString &column, TDBFieldKind kind, int size)> &call);
