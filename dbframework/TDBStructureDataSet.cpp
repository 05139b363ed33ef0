// The structure queries that start from a field of a data set.

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "FixedFormatValues.h"
#include "GStrUtil.h"
#include "SQLTokenizer.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TField.h"

// For a table data set the name is cut at its first dot, so "Osoba.db" gives "Osoba" and a name
// without a dot comes back whole. For a query the statement text is parsed by the rules of the
// connected platform.
QString TDBStructure::dataSetTableName(const TDataSet &dataSet)
{
    if (dataSet.commandType() == TDataSet::TCommandType::Table)
        return dataSet.tableName().section(u'.', 0, 0);
    return getFirstTableNameFromSQL(dataSet.sql(), getDBPlatformOfDataSet(dataSet));
}

// The sources are tried in order: the column reported by the database when no origin is set, the
// data set's table when the origin has no dot, and last the parsed origin. Both output arguments
// are set on each normal return; a null field or one without a data set raises.
void TDBStructure::getTableAndFieldNameFromField(const TField *field, QString &table, QString &column) const
{
    if (!field || !field->dataSet())
        throw TGException(functionErrorPrefix(QStringLiteral("getTableAndFieldNameFromField"))
                          + QStringLiteral("\rParametr \"field\" namá přiřazen DataSet!"));
    const TDataSet &dataSet = *field->dataSet();
    const QString origin = field->origin();
    if (origin.isEmpty() && !field->baseTableName().isEmpty()) {
        // No origin set: the column the database reports behind the field.
        table = field->baseTableName();
        column = field->baseColumnName();
        return;
    }
    // An empty origin without a base table also ends here, because indexOf gives -1 for it.
    const int dot = origin.indexOf(u'.');
    if (dot < 0) {
        table = dataSetTableName(dataSet);
        column = field->fieldName();
        return;
    }
    // Names read as the database reads them, in quotes or not (a statement
    // that names its table "Osoba" "o" gives the origin "o".RC), the table's
    // maybe after its database's name (main.Osoba.RC).
    const std::vector<TSQLToken> tokens = tokenizeSQL(origin, getDBPlatformOfDataSet(dataSet));
    // Names sit at the even positions and dots at the odd ones, so a valid origin has an odd count
    // of at least three tokens: Osoba.RC gives 3, main.Osoba.RC gives 5, while "Osoba." gives 2
    // and is refused.
    bool valid = tokens.size() >= 3 && tokens.size() % 2 == 1;
    for (size_t i = 0; valid && i < tokens.size(); ++i)
        valid = i % 2 == 1 ? isSQLSymbol(origin, tokens[i], u'.')
                           : !tokens[i].unterminated
                && (tokens[i].kind == TSQLTokenKind::Word || tokens[i].kind == TSQLTokenKind::QuotedName);
    if (!valid)
        throw TGException(QStringLiteral("Pole se jménem: \"%1\" v DateSetu : \"%2\" má chybně nastavenou vlastnost "
                                         "origin.\r\nHodnota této vlastnosti nesmí obsahovat více teček, nebo znaky: "
                                         "\"  '  ;  !  (mezeru).")
                              .arg(field->fieldName(), dataSet.objectName()));
    // Counting from the end drops a leading database name: of the five tokens of main.Osoba.RC,
    // index 2 is the table and index 4 the column. Quotes go before the alias lookup, which
    // compares bare names.
    table = resolveAlias(field, unquotedSQLName(origin, tokens[tokens.size() - 3]));
    column = unquotedSQLName(origin, tokens.back());
}

QString TDBStructure::getFieldTitleOfField(const TField *field) const
{
    QString table, column;
    getTableAndFieldNameFromField(field, table, column);
    return getFieldTitle(table, column);
}

// A name the definition knows is taken as a table before any alias is looked for. Otherwise the
// alias lookup is asked first and a plain word scan of the FROM clause second; a name neither
// resolves comes back unchanged. The field must have a data set, which the caller has checked.
QString TDBStructure::resolveAlias(const TField *field, const QString &table) const
{
    if (tableExists(table) || field->dataSet()->commandType() == TDataSet::TCommandType::Table)
        return table;
    const TDBPlatformCode platform = getDBPlatformOfDataSet(*field->dataSet());
    if (const QString named = getTableNameOfSQLAlias(field->dataSet()->sqlLines(), table, platform); !named.isEmpty())
        return named;
    static const TCharSet separators = charSet(u"\t\n\r (),");
    const QString from = getSQLFromClause(field->dataSet()->sqlLines(), platform);
    const int count = WordCount(from, separators);
    // Words count from 1. In "Osoba O" the alias is word 2 and word 1 is the table; in "Osoba AS
    // O" it is word 3, word 2 is the AS to step over, and word 1 is the table.
    for (int i = 1; i <= count; ++i) {
        if (ExtractWord(i, from, separators) != table)
            continue;
        if (i == 1)
            return table;
        const QString before = ExtractWord(i - 1, from, separators);
        if (before.compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0)
            return before;
        return i > 2 ? ExtractWord(i - 2, from, separators) : table;
    }
    return table;
}

void TDBStructure::setDefaultValuesToRecord(TDataSet &dataSet, bool onlyEmptyFields) const
{
    const QString uniqueTable = dataSet.updateTableName();
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField *field = dataSet.field(i);
        if (onlyEmptyFields && !field->isNull())
            continue;
        QString table, column;
        getTableAndFieldNameFromField(field, table, column);
        // An empty default means that the definition has none, so the field keeps its value even
        // when filled fields may be overwritten.
        const QString value = getFieldDefaultValue(table, column);
        if (value.isEmpty())
            continue;
        // In a query over joined tables, only fields of the table being updated get defaults; with
        // no update table named, fields of all tables do.
        if (!uniqueTable.isEmpty() && uniqueTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        try {
            field->setValue(fixedFormatValue(*field, value));
        } catch (TGException &e) {
            // The exception is caught by reference and rethrown with the value, column and table
            // put before its message, so the caller sees which default failed. Fields handled
            // earlier in the loop keep their new values.
            e.setMessage(QStringLiteral("Chyba při nastavení implicitní hodnoty: \"%1\" pole: \"%2\" tabulky: \"%3\" podle "
                                        "definice struktury databáze!\r")
                             .arg(value, column, table)
                         + e.message());
            throw;
        }
    }
}

void TDBStructure::setFieldsRequiredAndDefaultExpression(TDataSet &dataSet) const
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField *field = dataSet.field(i);
        QString table, column;
        getTableAndFieldNameFromField(field, table, column);
        const QString value = getFieldDefaultValue(table, column);
        // Without a default in the definition an expression already on the field stays, whereas
        // the required flag is overwritten for each field, to false as well as to true.
        if (!value.isEmpty())
            field->setDefaultExpression(value);
        field->setRequired(isFieldRequired(table, column));
    }
}
