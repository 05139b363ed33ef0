// The structure queries that start from a field of a data set.

#include "DBSQLUtils.h"
#include "GStrUtil.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TField.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {


// A default written in the fixed formats: blank as thousands separator, "," as
// decimal separator, dates "d.M.yyyy", times "h:mm" or "h:mm:ss".
QVariant defaultValueFor(const TField &field, const QString &text)
{
    const QString t = text.trimmed();
    const TFieldType type = field.dataType();
    if (isNumericType(type)) {
        QString number = t;
        number.remove(u' ');
        number.replace(u',', u'.');
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (!ok)
            throw TGException(QStringLiteral("\"%1\" is not a valid floating point value").arg(text));
        return isIntegerType(type) ? QVariant(qint64(value)) : QVariant(value);
    }
    if (isDateTimeType(type)) {
        static const QRegularExpression form(
            QStringLiteral(R"(^(?:(\d{1,2})\.(\d{1,2})\.(\d{4}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
        const auto m = form.match(t);
        QDate date(1899, 12, 30);
        QTime time(0, 0);
        if (m.hasMatch() && !m.captured(3).isEmpty())
            date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (m.hasMatch() && !m.captured(4).isEmpty())
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!m.hasMatch() || t.isEmpty() || !date.isValid() || !time.isValid())
            throw TGException(QStringLiteral("\"%1\" is not a valid date and time").arg(text));
        return QDateTime(date, time);
    }
    if (type == TFieldType::Boolean)
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u"1";
    return text;
}

} // namespace

QString TDBStructure::dataSetTableName(const TDataSet &dataSet)
{
    if (dataSet.commandType() == TDataSet::TCommandType::Table)
        return dataSet.tableName().section(u'.', 0, 0);
    return getFirstTableNameFromSQL(dataSet.sql());
}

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
    const int dot = origin.indexOf(u'.');
    if (dot < 0) {
        table = dataSetTableName(dataSet);
        column = field->fieldName();
        return;
    }
    table = origin.left(dot);
    column = origin.mid(dot + 1);
    if (table.contains(u'"') || column.contains(u'"'))
        throw TGException(QStringLiteral("Pole se jménem: \"%1\" v DateSetu : \"%2\" má chybně nastavenou vlastnost "
                                         "origin.\r\nHodnota této vlastnosti nesmí obsahovat více teček, nebo znaky: "
                                         "\"  '  ;  !  (mezeru).")
                              .arg(field->fieldName(), dataSet.objectName()));
    table = resolveAlias(field, table);
}

QString TDBStructure::getFieldTitleOfField(const TField *field) const
{
    QString table, column;
    getTableAndFieldNameFromField(field, table, column);
    return getFieldTitle(table, column);
}

QString TDBStructure::resolveAlias(const TField *field, const QString &table) const
{
    if (tableExists(table) || field->dataSet()->commandType() == TDataSet::TCommandType::Table)
        return table;
    static const TCharSet separators = charSet(u"\t\n\r (),");
    const QString from = getSQLFromClause(field->dataSet()->sqlLines());
    const int count = WordCount(from, separators);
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
        const QString value = getFieldDefaultValue(table, column);
        if (value.isEmpty())
            continue;
        if (!uniqueTable.isEmpty() && uniqueTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        try {
            field->setValue(defaultValueFor(*field, value));
        } catch (TGException &e) {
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
        if (!value.isEmpty())
            field->setDefaultExpression(value);
        field->setRequired(isFieldRequired(table, column));
    }
}
