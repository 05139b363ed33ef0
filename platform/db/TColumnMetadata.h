#pragma once
// What the engine tells about the columns of an executed statement: declared
// type, size, nullability, and the table and column each comes from. Read from
// the engine's own statement handle (SQLite, Firebird); other drivers give
// what QSqlRecord knows.

#include "TDbTypes.h"

#include <QString>
#include <QVector>

class QSqlQuery;

struct TColumnInfo {
    QString name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;
    // Decimal places of an exact number (NUMERIC(12,2): 2); 0 when none or unknown.
    int scale = 0;
    bool notNull = false;
    bool autoIncrement = false;
    bool primaryKey = false;
    QString baseTable;
    QString baseColumn;
};

QVector<TColumnInfo> describeColumns(const QSqlQuery &query);
