#include "OwnConditionColumns.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TField.h"

namespace {

bool isMemoColumn(TDBFieldKind kind)
{
    switch (kind) {
    case TDBFieldKind::Memo:
    case TDBFieldKind::FmtMemo:
    case TDBFieldKind::Blob:
    case TDBFieldKind::Bytes:
    case TDBFieldKind::ParadoxOle:
    case TDBFieldKind::Graphic:
    case TDBFieldKind::Unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

void TOwnConditionColumns::add(const QString &name, const TOwnConditionColumn &column)
{
    if (name.isEmpty())
        return;
    const QString key = name.toUpper();
    const auto found = m_columns.find(key);
    if (found == m_columns.end()) {
        m_columns.insert(key, column);
        return;
    }
    TOwnConditionColumn &known = *found;
    known.memo = known.memo || column.memo;
    known.text = known.text || column.text;
    if (known.longest != TOwnConditionColumn::kUnbounded)
        known.longest = column.longest == TOwnConditionColumn::kUnbounded ? TOwnConditionColumn::kUnbounded
                                                                         : std::max(known.longest, column.longest);
}

void TOwnConditionColumns::addText(const QString &name, qint64 longest)
{
    add(name, {longest > 0 ? longest : TOwnConditionColumn::kUnbounded, false, true});
}

void TOwnConditionColumns::addMemo(const QString &name)
{
    add(name, {TOwnConditionColumn::kUnbounded, true, true});
}

void TOwnConditionColumns::addNumber(const QString &name)
{
    add(name, {kNumberText, false, false});
}

std::optional<TOwnConditionColumn> TOwnConditionColumns::find(const QString &name) const
{
    const auto found = m_columns.constFind(name.toUpper());
    if (found == m_columns.cend())
        return std::nullopt;
    return *found;
}

namespace {

QStringList tablesReadBy(TDataSet &dataSet, const TDBStructure &structure)
{
    QStringList tables;
    const auto addTable = [&](const QString &table) {
        if (!table.isEmpty() && !tables.contains(table, Qt::CaseInsensitive))
            tables << table;
    };
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        QString table, column;
        try {
            structure.getTableAndFieldNameFromField(dataSet.field(i), table, column);
        } catch (const TGException &) {
            continue;
        }
        addTable(table);
    }
    if (dataSet.commandType() == TDataSet::TCommandType::Text && dataSet.connection()) {
        // What a WITH, a derived table or a sub-query reads, the query around
        // it may read too.
        try {
            for (const QString &table : getTableNamesOfAllSelects(dataSet.sqlLines(), getDBPlatformOfDataSet(dataSet)))
                addTable(table);
        } catch (const TGException &) {
            // A statement that cannot be read names no further tables.
        }
    } else if (dataSet.commandType() == TDataSet::TCommandType::Table) {
        addTable(dataSet.tableName());
    }
    return tables;
}

} // namespace

void forEachColumnReadBy(
    TDataSet &dataSet, const TDBStructure *structure,
    const std::function<void(const QString &table, const QString &column, TDBFieldKind kind, int size)> &call)
{
    if (!structure)
        return;
    for (const QString &table : tablesReadBy(dataSet, *structure)) {
        if (!structure->tableExists(table))
            continue;
        for (int i = 0; i < structure->getCountOfFields(table); ++i) {
            QString column, title;
            TDBFieldKind kind = TDBFieldKind::Unknown;
            int size = 0;
            bool required = false, primary = false;
            structure->getFieldByIndex(table, i, column, title, kind, size, required, primary);
            call(table, column, kind, size);
        }
    }
}

TOwnConditionColumns ownConditionColumnsOf(TDataSet &dataSet, const TDBStructure *structure)
{
    TOwnConditionColumns columns;
    forEachColumnReadBy(dataSet, structure, [&](const QString &, const QString &column, TDBFieldKind kind, int size) {
        if (isMemoColumn(kind))
            columns.addMemo(column);
        else if (kind == TDBFieldKind::String)
            columns.addText(column, size);
        else
            columns.addNumber(column);
    });
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField &field = *dataSet.field(i);
        if (!field.isDataField())
            continue;
        for (const QString &name : {field.fieldName(), field.baseColumnName()}) {
            if (isBlobType(field.dataType()) || field.dataType() == TFieldType::Unknown)
                columns.addMemo(name);
            else if (isTextType(field.dataType()))
                columns.addText(name, field.size());
            else
                columns.addNumber(name);
        }
    }
    return columns;
}
