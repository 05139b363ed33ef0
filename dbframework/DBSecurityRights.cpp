// The security object: rights of menus, tables, columns and fields, row
// restrictions and the rights of the report manager.
#include "DBSecurity.h"
#include "RestrictedStatement.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "RowRestriction.h"
#include "SQLTokenizer.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// These keys share a level with other names in the rights tree: a table's container holds its own
// flags next to the containers of its columns, and a column's container holds its flags and, under
// kRestriction, the text that limits its values. Table and column checks differ in path depth
// alone, not in key.
const QString kRead = QStringLiteral("__READ__");
const QString kEdit = QStringLiteral("__EDIT__");
const QString kInsert = QStringLiteral("__INSERT__");
const QString kDelete = QStringLiteral("__DELETE__");
const QString kRestriction = QStringLiteral("__RESTRICTION__");

// The container at the path of names (found without regard to case), or none.
const TGConfigurationContainer *findPath(const TGConfigurationContainer &root, std::initializer_list<QString> path)
{
    // An empty path gives the root itself. The pointer stays owned by the tree, so it must not
    // outlive it.
    const TGConfigurationContainer *node = &root;
    for (const QString &name : path) {
        node = node->currentFindElement(name);
        // A plain value that happens to bear the wanted name counts as not found, because the next
        // step could not descend into it.
        if (!node || !node->isContainer())
            return nullptr;
    }
    return node;
}

// Rights are denied by default: a missing container and a missing flag both read as false, so a
// new table or report stays closed until something is stored for it.
bool booleanAt(const TGConfigurationContainer &root, std::initializer_list<QString> path, const QString &name)
{
    const TGConfigurationContainer *node = findPath(root, path);
    return node && node->currentGetBooleanDefault(name, false);
}

QString kindTitle(TRestrictionKind kind)
{
    switch (kind) {
    case TRestrictionKind::Integer: return QStringLiteral("celé číslo");
    case TRestrictionKind::Boolean: return QStringLiteral("Logická hodnota");
    case TRestrictionKind::Real: return QStringLiteral("reálné číslo");
    case TRestrictionKind::Date: return QStringLiteral("datum");
    case TRestrictionKind::Time: return QStringLiteral("čas");
    default: return QStringLiteral("datum a čas");
    }
}

QString kindFirstLine(TRestrictionKind kind, const QString &column)
{
    // Both texts are filled in by one call of arg, so a percent sign inside the column name is not
    // taken for the second placeholder.
    return QStringLiteral("Omezení pole: \"%1\",\r\nkteré je typu: %2, je zadáno chybně!").arg(column, kindTitle(kind));
}

// Milliseconds of a date-time value, so that values read in different ways compare equal.
qint64 milliseconds(TDateTime value)
{
    // A TDateTime counts days, so a day is 86400000 ms: 0.5 becomes 43200000. Rounding absorbs the
    // tiny floating-point differences that would make an exact comparison of doubles fail.
    return std::llround(value * 86400000.0);
}

// The type the definition gives the column (Booleans are small integers on some
// databases), else the type the database reports.
TFieldType columnType(const TDBStructure &structure, const QString &table, const QString &column, TFieldType reported)
{
    // Computed columns and unknown tables have no definition to ask, so the reported type stands.
    if (table.isEmpty() || column.isEmpty() || !structure.tableExists(table))
        return reported;
    // A column missing from a known table may raise TGException; that is no error here, the
    // reported type is used instead.
    try {
        const TFieldType defined = fieldTypeOfKind(structure.getFieldType(table, column));
        return defined == TFieldType::Unknown ? reported : defined;
    } catch (const TGException &) {
        return reported;
    }
}

QString joinConditions(const QStringList &conditions)
{
    // No conditions give an empty string, which callers test as "unrestricted". The outer
    // parentheses let the result be combined with other conditions without changing precedence.
    return conditions.isEmpty() ? QString() : QLatin1Char('(') + conditions.join(QLatin1String(" and ")) + QLatin1Char(')');
}

} // namespace

// --- menus

bool TSecurity::getRightMenu(const QObject *component) const
{
    // Menu rights are looked up just for security type 2 and ordinary users. Under any other type,
    // or for an administrator, even a null component is allowed; past this test a null component
    // is refused.
    if (m_typeOfSecurity != 2 || m_admin)
        return true;
    return component && m_menuRights->currentGetBooleanDefault(component->objectName(), false);
}

// --- tables and columns

bool TSecurity::tableRight(const QString &table, const QString &key) const
{
    // The order matters: an administrator passes before the system table test, while for anyone
    // else a system table is refused even if a right is stored for it.
    if (m_admin)
        return true;
    if (m_structure->isSystemTable(table))
        return false;
    return booleanAt(*m_dbRights, {table}, key);
}

// This only recognises the column, without regard to case. The exemption of administrators lies
// with the caller, as in fieldRight, which lets them through before asking.
bool isAdministratorsOnlyColumn(const QString &table, const QString &column)
{
    return table.compare(QLatin1String("Terminal"), Qt::CaseInsensitive) == 0
        && column.compare(QLatin1String("Parametry"), Qt::CaseInsensitive) == 0;
}

// Looks at the column's own flag and not at the right to the table. Use effectiveFieldRight when
// the answer must hold for real access to the data.
bool TSecurity::fieldRight(const QString &table, const QString &column, const QString &key) const
{
    if (m_admin)
        return true;
    if (m_structure->isSystemTable(table) || isAdministratorsOnlyColumn(table, column))
        return false;
    return booleanAt(*m_dbRights, {table, column}, key);
}

// Both levels must agree: a column flagged readable in a table that is not readable gives false.
// The two keys are separate so that a caller may combine different table and column rights.
bool TSecurity::effectiveFieldRight(const QString &table, const QString &column, const QString &tableKey,
                                    const QString &columnKey) const
{
    return tableRight(table, tableKey) && fieldRight(table, column, columnKey);
}

bool TSecurity::getRightTableRead(const QString &table) const { return tableRight(table, kRead); }
bool TSecurity::getRightTableEdit(const QString &table) const { return tableRight(table, kEdit); }
bool TSecurity::getRightTableInsert(const QString &table) const { return tableRight(table, kInsert); }
bool TSecurity::getRightTableDelete(const QString &table) const { return tableRight(table, kDelete); }

// A data set is judged as a whole by the one table name found for it. Fields that come from other
// tables are judged singly, through fieldRightOfTField.
bool TSecurity::getRightDataSetRead(const TDataSet &dataSet) const
{
    return getRightTableRead(getDataSetTableName(dataSet));
}
bool TSecurity::getRightDataSetEdit(const TDataSet &dataSet) const
{
    return getRightTableEdit(getDataSetTableName(dataSet));
}
bool TSecurity::getRightDataSetInsert(const TDataSet &dataSet) const
{
    return getRightTableInsert(getDataSetTableName(dataSet));
}
bool TSecurity::getRightDataSetDelete(const TDataSet &dataSet) const
{
    return getRightTableDelete(getDataSetTableName(dataSet));
}

// This pair answers from the column flag alone; the getEffective pair below also demands the same
// right on the table.
bool TSecurity::getRightFieldRead(const QString &table, const QString &column) const
{
    return fieldRight(table, column, kRead);
}
bool TSecurity::getRightFieldEdit(const QString &table, const QString &column) const
{
    return fieldRight(table, column, kEdit);
}
bool TSecurity::getEffectiveRightFieldRead(const QString &table, const QString &column) const
{
    return effectiveFieldRight(table, column, kRead, kRead);
}
bool TSecurity::getEffectiveRightFieldEdit(const QString &table, const QString &column) const
{
    return effectiveFieldRight(table, column, kEdit, kEdit);
}

bool TSecurity::fieldRightOfTField(const TField *field, bool edit, const char *method) const
{
    // The public method's name is passed in so that the error names the call the programmer made,
    // not this shared helper. The argument checks come before the administrator test, so a wrong
    // call fails for every user.
    const QString line = methodErrorPrefix(QString::fromLatin1(method)) + QLatin1Char('\r');
    if (!field)
        throw TSecurityException(line + QStringLiteral("Parametr \"field\" nesmí mít hodnotu nil!"));
    if (!field->dataSet())
        throw TSecurityException(line + QStringLiteral("Parametr \"field\" namá přiřazen DataSet!"));
    if (m_admin)
        return true;
    // A calculated field whose origin is empty or a whole number refers to no column, so there is
    // nothing to protect and it is allowed. With an origin such as "Orders.Price" it goes on to
    // the check of that column.
    if (field->fieldKind() == TFieldKind::Calculated || field->fieldKind() == TFieldKind::InternalCalc) {
        bool number = false;
        field->origin().trimmed().toLongLong(&number);
        // Emptiness is tested apart because toLongLong reports failure for an empty text.
        if (field->origin().trimmed().isEmpty() || number)
            return true;
    }
    // A lookup field shows data chosen by a key, so the right of the key column decides. Of
    // several keys the first counts: "A;B" gives "A". If the data set has no such field, the
    // lookup field itself is examined.
    const TField *standing = field;
    if (field->fieldKind() == TFieldKind::Lookup) {
        const QString key = field->keyFields().section(QLatin1Char(';'), 0, 0).trimmed();
        if (const TField *keyField = field->dataSet()->findField(key))
            standing = keyField;
    }
    QString table, column;
    m_structure->getTableAndFieldNameFromField(standing, table, column);
    return edit ? getEffectiveRightFieldEdit(table, column) : getEffectiveRightFieldRead(table, column);
}

bool TSecurity::getRightTFieldRead(const TField *field) const
{
    return fieldRightOfTField(field, false, "TSecurity.getRightTFieldRead");
}

bool TSecurity::getRightTFieldEdit(const TField *field) const
{
    return fieldRightOfTField(field, true, "TSecurity.getRightTFieldEdit");
}

// --- restrictions

QString TSecurity::restrictionValueToSQL(const QString &columnName, const QString &value, TFieldType fieldType) const
{
    // An empty value gives an empty text before the type is looked at, so even a type that cannot
    // be restricted raises no error here.
    if (value.isEmpty())
        return {};
    const TRestrictionKind kind = restrictionKindOf(fieldType);
    // Without a connection the constants are written for a default-constructed platform
    // description.
    const TDBConnectionInfo platform = m_connection ? TDBConnectionInfo(*m_connection) : TDBConnectionInfo();
    // Always throws; the QString return type merely lets the branches below write "return
    // fail(...)". The capture of kind and columnName gives the message its first line.
    auto fail = [&](const QString &itemText) -> QString {
        throw TSecurityException(kindFirstLine(kind, columnName) + QLatin1Char('\r') + itemText.arg(value));
    };
    switch (kind) {
    case TRestrictionKind::Text:
        return DB_VariantToSQLConst(platform, value, false);
    case TRestrictionKind::Integer: {
        qint64 number = 0;
        if (!readRestrictionInteger(value, number))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na celé číslo!"));
        // The number is printed anew from the parsed value instead of passing the stored text on,
        // so the SQL gets one uniform notation whatever form the reader accepted.
        return QString::number(number);
    }
    case TRestrictionKind::Boolean: {
        bool flag = false;
        if (!readRestrictionBoolean(value, flag))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na logickou hodnotu!"));
        return DB_VariantToSQLConst(platform, flag);
    }
    case TRestrictionKind::Real: {
        double number = 0;
        if (!readRestrictionReal(value, number))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na reálné číslo!"));
        // Seventeen significant digits are enough to bring a double back unchanged, and
        // QString::number writes a decimal point whatever the user's locale. So 0.1 becomes
        // 0.10000000000000001.
        return QString::number(number, 'g', 17);
    }
    case TRestrictionKind::Date: {
        TDateTime date = 0;
        if (!readRestrictionDate(value, date))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na datum!"));
        return DB_DateToSQLConst(platform, false, date);
    }
    case TRestrictionKind::Time: {
        TDateTime time = 0;
        if (!readRestrictionTime(value, time))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na čas!"));
        return DB_DateTimeToSQLConst(platform, false, time);
    }
    case TRestrictionKind::DateTime: {
        TDateTime dateTime = 0;
        if (!readRestrictionDateTime(value, dateTime))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na datum a čas!"));
        return DB_DateTimeToSQLConst(platform, false, dateTime);
    }
    // Leaves the switch for the exception below, the answer for a column type that takes no
    // restriction.
    case TRestrictionKind::None:
        break;
    }
    throw TSecurityException(QStringLiteral("Pole: \"%1\" nemůže být omezeno!").arg(columnName));
}

QString TSecurity::restrictionToSQLCondition(const QString &columnExpression, const QString &restriction,
                                             TFieldType fieldType) const
{
    // An empty result means "no condition", which getTableRestrictionCondition leaves out. A type
    // that cannot be restricted is therefore ignored here, whereas restrictionValueToSQL would
    // throw for it.
    if (restriction.isEmpty() || restrictionKindOf(fieldType) == TRestrictionKind::None)
        return {};
    QStringList items;
    // The items are alternatives. For an integer column T.A, the value 3 and the range 5 to 9 give
    // ((T.A = 3) or ((T.A >= 5) and (T.A <= 9))).
    for (const TRestrictionItem &item : parseRestriction(restriction)) {
        switch (item.kind) {
        case TRestrictionItem::Kind::Null:
            // NULL needs its own form, since a comparison with "=" is not true for NULL in SQL.
            items << QStringLiteral("(%1 is NULL)").arg(columnExpression);
            break;
        case TRestrictionItem::Kind::Value:
            // Column and constant are filled in by one arg call, so a "%1" inside a text value
            // stays as it is. The column expression also serves as the name in error messages.
            items << QStringLiteral("(%1 = %2)")
                         .arg(columnExpression, restrictionValueToSQL(columnExpression, item.value, fieldType));
            break;
        case TRestrictionItem::Kind::Range: {
            // A text lies in its range as the lists order texts: the Czech way.
            const auto bound = [&](const QString &value, const char *op) -> QString {
                // A missing bound yields no comparison, which leaves the range open on that side.
                if (value.isEmpty())
                    return {};
                if (restrictionKindOf(fieldType) == TRestrictionKind::Text && m_connection) {
                    // May give an empty text, in which case the plain operator below is used, as
                    // it is for other types and without a connection.
                    const QString compared = textOrderComparison(m_connection, getDBPlatform(TDBConnectionInfo(*m_connection)),
                                                                 columnExpression, QLatin1String(op), value);
                    if (!compared.isEmpty())
                        return compared;
                }
                return columnExpression + u' ' + QLatin1String(op) + u' '
                       + restrictionValueToSQL(columnExpression, value, fieldType);
            };
            // Both ends belong to the range. With one bound its comparison stands alone; with
            // neither the item is an error, because it would otherwise restrict nothing.
            const QString lower = bound(item.lower, ">="), upper = bound(item.upper, "<=");
            if (!lower.isEmpty() && !upper.isEmpty())
                items << QStringLiteral("((%1) and (%2))").arg(lower, upper);
            else if (!lower.isEmpty())
                items << QStringLiteral("(%1)").arg(lower);
            else if (!upper.isEmpty())
                items << QStringLiteral("(%1)").arg(upper);
            else
                throw TSecurityException(
                    QStringLiteral("Omezení pole: \"%1\" je zadáno chybně.\rInterval omezení: \"%2\" musí mít danou "
                                   "alespoň jednu mez (dolní, nebo horní)!")
                        .arg(columnExpression, item.value));
            break;
        }
        }
    }
    return QLatin1Char('(') + items.join(QLatin1String(" or ")) + QLatin1Char(')');
}

QString TSecurity::getFieldRestriction(const QString &table, const QString &column) const
{
    // Returns the stored text for administrators too; the methods that apply restrictions exempt
    // them beforehand. A missing column container reads as no restriction.
    const TGConfigurationContainer *node = findPath(*m_dbRights, {table, column});
    return node ? node->currentGetStringDefault(kRestriction, QString()) : QString();
}

QStringList TSecurity::readableColumnsOf(const QString &table) const
{
    QStringList columns;
    // Tracks whether any column was withheld. If none was, an empty list is returned in place of
    // the full one, which spares getRestrictedTables from loading the table's fields.
    bool all = true;
    for (int i = 0; i < m_structure->getCountOfFields(table); ++i) {
        QString column, title;
        TDBFieldKind kind = TDBFieldKind::Unknown;
        int size = 0;
        bool required = false, primary = false;
        m_structure->getFieldByIndex(table, i, column, title, kind, size, required, primary);
        // Primary key columns stay in the list even without a read right. With Id as the key, Name
        // readable and Wage not, the result is Id and Name; once Wage is readable too, it is
        // empty.
        if (primary || getRightFieldRead(table, column))
            columns << column;
        else
            all = false;
    }
    return all ? QStringList() : columns;
}

TRestrictedTables TSecurity::getRestrictedTables() const
{
    TRestrictedTables tables;
    if (m_admin)
        return tables;
    QSet<QString> known;
    TTableColumns columns;
    for (int i = 0; i < m_structure->getCountOfTables(); ++i) {
        QString table, title;
        int number = 0;
        bool system = false;
        m_structure->getTableByIndex(i, table, title, number, system);
        // Names are collected before system tables are skipped, so the statement reader knows
        // those as well. Upper case makes the set independent of how a statement writes the name.
        known.insert(table.toUpper());
        if (system)
            continue;
        // A table enters the list by having a row condition; its readable columns are then
        // recorded with it.
        const QString condition = getTableRestrictionCondition(table);
        if (condition.isEmpty())
            continue;
        tables.append({table, condition, readableColumnsOf(table)});
        // The full field list is loaded just for tables that have a column list. The map is keyed
        // in upper case like the set of known names.
        if (!tables.last().columns.isEmpty())
            m_structure->getTableFields(table, columns[table.toUpper()], false);
    }
    // With no connection the platform is unknown, so the plain list is returned without a
    // statement reader.
    if (tables.isEmpty() || !m_connection)
        return tables;
    // The three collections are moved into the call and must not be used after it.
    return withStatementReader(std::move(tables), getDBPlatformOfConnection(*m_connection), std::move(known),
                               std::move(columns));
}

QString TSecurity::getTableRestrictionCondition(const QString &table) const
{
    if (m_admin || m_structure->isSystemTable(table))
        return {};
    // Restrictions of different columns must all hold, so they are joined by "and", while the
    // items within one column are joined by "or". Two restricted columns A and B give ((A items)
    // and (B items)).
    QStringList conditions;
    for (int i = 0; i < m_structure->getCountOfFields(table); ++i) {
        QString column, title;
        TDBFieldKind kind = TDBFieldKind::Unknown;
        int size = 0;
        bool required = false, primary = false;
        m_structure->getFieldByIndex(table, i, column, title, kind, size, required, primary);
        const QString restriction = getFieldRestriction(table, column);
        if (restriction.isEmpty())
            continue;
        // The column is qualified by its table so that the name stays unambiguous in a statement
        // over several tables. The type comes from the definition, not from a live field.
        const QString condition =
            restrictionToSQLCondition(table + QLatin1Char('.') + column, restriction, fieldTypeOfKind(kind));
        if (!condition.isEmpty())
            conditions << condition;
    }
    return joinConditions(conditions);
}

bool TSecurity::isFieldValueInRestriction(const TField *field, const QString &column, const QString &table,
                                          const QString &item) const
{
    // Tests the field's current value against a single item; the caller splits the restriction and
    // combines the answers. The defined type is preferred, so that a Boolean stored as a small
    // integer is still compared as a Boolean.
    const TRestrictionKind kind = restrictionKindOf(columnType(*m_structure, table, column, field->dataType()));
    if (item.isEmpty() || kind == TRestrictionKind::None)
        return true;
    const TRestrictionItem parsed = parseRestrictionItem(item);
    // This comes before the value branches because those replace a null by an empty or zero value
    // and could not tell it apart.
    if (parsed.kind == TRestrictionItem::Kind::Null)
        return field->isNull();
    const bool range = parsed.kind == TRestrictionItem::Kind::Range;
    // A range without bounds accepts nothing here, where restrictionToSQLCondition throws for it.
    if (range && parsed.lower.isEmpty() && parsed.upper.isEmpty())
        return false;

    // As in restrictionValueToSQL, this always throws; the bool return type only fits it to the
    // return statements. The message quotes the whole item, not just the unreadable bound.
    auto fail = [&](const QString &itemText) -> bool {
        throw TSecurityException(kindFirstLine(kind, table + QLatin1Char('.') + column) + QLatin1Char('\r')
                                 + itemText.arg(item));
    };
    // value within the item, for the ordered kinds
    auto within = [&](auto value, auto read) -> std::optional<bool> {
        using V = decltype(value);
        // Three outcomes are kept apart: true, false, and nullopt when the item's text cannot be
        // read, which the callers turn into an exception. V follows the type of the value, so the
        // reader must fill the same type.
        auto bound = [&](const QString &text, V &out) { return read(text, out); };
        if (!range) {
            V single{};
            if (!bound(parsed.value, single))
                return std::nullopt;
            return value == single;
        }
        // An absent bound keeps its zero, which is harmless because the comparison below tests the
        // text for emptiness first.
        V lower{}, upper{};
        if (!parsed.lower.isEmpty() && !bound(parsed.lower, lower))
            return std::nullopt;
        if (!parsed.upper.isEmpty() && !bound(parsed.upper, upper))
            return std::nullopt;
        // Both ends are included. With lower "5" and no upper bound, 7 and 5 are accepted and 4 is
        // not.
        return (parsed.lower.isEmpty() || lower <= value) && (parsed.upper.isEmpty() || value <= upper);
    };

    switch (kind) {
    case TRestrictionKind::Text: {
        // Null counts as an empty text, and surrounding blanks are dropped, so padding from
        // fixed-length columns does not spoil the comparison.
        const QString value = field->isNull() ? QString() : field->asString().trimmed();
        if (!range)
            return value == parsed.value;
        return (parsed.lower.isEmpty() || QString::compare(parsed.lower, value) <= 0)
            && (parsed.upper.isEmpty() || QString::compare(value, parsed.upper) <= 0);
    }
    case TRestrictionKind::Integer: {
        // Null is taken as 0, so the range 0 to 10 accepts it and the range 1 to 10 does not. Real
        // numbers below follow the same rule.
        const auto result = within(field->isNull() ? qint64(0) : field->asLargeInt(), readRestrictionInteger);
        return result ? *result : fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na celé číslo, nebo interval čísel!"));
    }
    case TRestrictionKind::Real: {
        const auto result = within(field->isNull() ? 0.0 : field->asFloat(), readRestrictionReal);
        return result ? *result
                      : fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na reálné číslo, nebo interval reálných "
                                            "čísel!"));
    }
    case TRestrictionKind::Date:
    case TRestrictionKind::Time:
    case TRestrictionKind::DateTime: {
        // Wraps the three date readers so that within compares whole milliseconds. On failure the
        // output is still set, but within discards it once the reader returns false.
        auto read = [kind](const QString &text, qint64 &out) {
            TDateTime v = 0;
            const bool ok = kind == TRestrictionKind::Date ? readRestrictionDate(text, v)
                : kind == TRestrictionKind::Time           ? readRestrictionTime(text, v)
                                                           : readRestrictionDateTime(text, v);
            out = milliseconds(v);
            return ok;
        };
        TDateTime value = field->isNull() ? 0 : field->asDateTime();
        // A time column compares the time of day alone.
        if (kind == TRestrictionKind::Time)
            value = value - std::trunc(value);
        const auto result = within(milliseconds(value), read);
        if (result)
            return *result;
        return fail(kind == TRestrictionKind::Date
                        ? QStringLiteral("Prvek omezení: \"%1\" nelze převést na datum, nebo interval datumů!")
                        : kind == TRestrictionKind::Time
                        ? QStringLiteral("Prvek omezení: \"%1\" nelze převést na čas, nebo interval časů!")
                        : QStringLiteral("Prvek omezení: \"%1\" nelze převést na datum a čas nebo, inteval datumů a "
                                         "časů!"));
    }
    case TRestrictionKind::Boolean: {
        // Null counts as false.
        const bool value = !field->isNull() && field->asBoolean();
        bool a = false, b = false;
        if (!range) {
            if (!readRestrictionBoolean(parsed.value, a))
                return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na logickou hodnotu!"));
            return a == value;
        }
        // A Boolean range has no order here: it lists up to two accepted values, and a match with
        // either given end suffices. The ends false and true together accept both values.
        const bool hasLower = !parsed.lower.isEmpty(), hasUpper = !parsed.upper.isEmpty();
        if ((hasLower && !readRestrictionBoolean(parsed.lower, a)) || (hasUpper && !readRestrictionBoolean(parsed.upper, b)))
            return fail(QStringLiteral("Prvek omezení: \"%1\" nelze převést na logickou hodnotu!"));
        return (hasLower && a == value) || (hasUpper && b == value);
    }
    case TRestrictionKind::None:
        break;
    }
    return true;
}

void TSecurity::checkRecordRestrictions(const TDataSet &dataSet) const
{
    // The update table is the one the data set writes to, so columns merely joined in are not
    // checked. If no such table is set, the fields of all tables are.
    const QString uniqueTable = dataSet.updateTableName();
    checkRestrictedFields(dataSet, [&uniqueTable](const QString &table) {
        return uniqueTable.isEmpty() || table.compare(uniqueTable, Qt::CaseInsensitive) == 0;
    });
}

void TSecurity::checkRecordRestrictionsOfTables(const TDataSet &dataSet, const QStringList &tables) const
{
    // For callers that write to several tables and name them themselves; case does not matter.
    checkRestrictedFields(dataSet, [&tables](const QString &table) { return tables.contains(table, Qt::CaseInsensitive); });
}

void TSecurity::checkRestrictedFields(const TDataSet &dataSet,
                                      const std::function<bool(const QString &)> &tableChecked) const
{
    // Works on the data set's current record and throws at the first field that fails, so it has
    // to run before the record is stored.
    if (m_admin)
        return;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *field = dataSet.field(i);
        // Fields without a column of their own, such as calculated ones, carry no restriction.
        if (!field->isDataField())
            continue;
        QString table, column;
        m_structure->getTableAndFieldNameFromField(field, table, column);
        if (!tableChecked(table))
            continue;
        const QString restriction = getFieldRestriction(table, column);
        if (restriction.isEmpty())
            continue;
        // One matching item is enough. With "1;3" the value 3 passes at the second item, while 2
        // matches neither and raises the exception below. A text of separators alone has no items
        // and so accepts nothing.
        bool accepted = false;
        for (const QString &item : restriction.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (isFieldValueInRestriction(field, column, table, item)) {
                // Stopping here also means that items after the match are not read, so an
                // unreadable one among them raises no error for this value.
                accepted = true;
                break;
            }
        if (!accepted)
            throw TSecurityException(QStringLiteral("Hodnota pole \"%1\" může nabývat jen hodnot: %2")
                                         .arg(field->displayLabel(), restriction));
    }
}

// --- report manager

bool TSecurity::getRightRMCategory(int managerNumber, const QString &category) const
{
    if (m_admin)
        return true;
    // Rights are kept separately under each manager number, so the same category name may be
    // visible in one manager and hidden in another.
    return booleanAt(*m_rmRights, {QString::number(managerNumber), QStringLiteral("CategoryRightList"), category},
                     QStringLiteral("Visible"));
}

bool TSecurity::getRightRMReport(int managerNumber, const QString &category, const QString &report) const
{
    if (m_admin)
        return true;
    // Reports are flags named after the report inside their category, not containers. The
    // category's own "Visible" flag is not consulted here; getRightRMCategory answers for that.
    return booleanAt(*m_rmRights,
                     {QString::number(managerNumber), QStringLiteral("CategoryRightList"), category,
                      QStringLiteral("ReportRightList")},
                     report);
}
