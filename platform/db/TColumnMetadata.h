#pragma once
// What the engine tells about the columns of a statement: declared type, size,
// nullability, and the table and column each comes from. Read from the
// engine's own statement handle (SQLite, Firebird); other drivers give what
// QSqlRecord knows of an executed statement.

#include "TDbTypes.h"

#include <QString>
#include <QVector>

#include <optional>

class QSqlQuery;

struct TColumnInfo {
    QString name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;
    // Decimal places of an exact number (NUMERIC(12,2): 2); 0 when none or unknown.
    int scale = 0;
    // Its digits (NUMERIC(12,2): 12); 0 when unknown.
    int precision = 0;
    bool notNull = false;
    bool autoIncrement = false;
    bool primaryKey = false;
    QString baseTable;
    QString baseColumn;
};

// The type of a column declared as SQLite keeps it ("NUMERIC(12,2)": BCD, size
// 12, scale 2), read the way the structure definition writes it; Unknown for
// a type it does not name.
TFieldType typeFromDeclaredType(const QString &declared, int *size, int *scale);

// The columns of an executed statement.
QVector<TColumnInfo> describeColumns(const QSqlQuery &query);
// The columns of a statement only prepared, as describeColumns gives them
// once it runs; nothing where the driver tells them only after running it,
// or where the statement gives no columns.
std::optional<QVector<TColumnInfo>> describePreparedColumns(const QSqlQuery &query);
