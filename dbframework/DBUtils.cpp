#include "DBUtils.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "GStrUtil.h"
#include "TGConfigurationContainer.h"

#include <QSqlDatabase>
#include <cmath>

// ---- refreshing and finding fields -----------------------------------------

void refreshDataSet(TDataSet &dataSet, bool refreshLookups, bool keepPosition)
{
    if (!dataSet.active())
        return;
    dataSet.disableControls();
    try {
        const TBookmark mark = keepPosition ? dataSet.getBookmark() : TBookmark();
        dataSet.close();
        dataSet.open();
        if (keepPosition && dataSet.bookmarkValid(mark))
            dataSet.gotoBookmark(mark);
        if (refreshLookups)
            for (int i = 0; i < dataSet.fieldCount(); ++i) {
                TField *f = dataSet.field(i);
                if (f->fieldKind() != TFieldKind::Lookup)
                    continue;
                if (!f->lookupDataSet())
                    throw EDBUtilsError(QStringLiteral("Lookup pole: \"%1\" v DataSet komponentě: \"%2\", nemá nastavenou vlastnost LookupDataSet!")
                                            .arg(f->fieldName(), dataSet.objectName()));
                refreshDataSet(*f->lookupDataSet(), true, false);
            }
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
}

TField *getLookupFieldOfKeyField(const TField &field)
{
    const TDataSet *ds = field.dataSet();
    for (int i = 0; ds && i < ds->fieldCount(); ++i) {
        TField *f = ds->field(i);
        if (f->fieldKind() == TFieldKind::Lookup && f->keyFields() == field.fieldName())
            return f;
    }
    return nullptr;
}

bool isKeyFieldOfLookup(const TDataSet &dataSet, const TField &field)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *f = dataSet.field(i);
        if (f->fieldKind() == TFieldKind::Lookup
            && f->keyFields().split(QLatin1Char(';')).contains(field.fieldName(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

TField *findFieldByDisplayLabel(const TDataSet &dataSet, const QString &label)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i)->displayLabel() == label)
            return dataSet.field(i);
    return nullptr;
}

TField *findFieldByOrigin(const TDataSet &dataSet, const QString &origin)
{
    if (origin.isEmpty())
        return nullptr;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i)->origin().compare(origin, Qt::CaseInsensitive) == 0)
            return dataSet.field(i);
    return nullptr;
}

// ---- table names -----------------------------------------------------------

QString getTableNameFromSelect(const QString &sql)
{
    static const TCharSet separators = charSet(u"\t\n\r\x1a ( ),");
    int depth = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0)
            return ExtractWord(1, sql.mid(i + 4), separators);
    }
    return {};
}

QString getSQLStatementTableName(const QString &sql)
{
    static const TCharSet blanks = charSet(u"\t\n\r ");
    static const TCharSet blanksParen = charSet(u"\t\n\r (");
    const QString first = ExtractWord(1, sql, blanks).toUpper();
    if (first == QLatin1String("INSERT")) {
        if (ExtractWord(2, sql, blanksParen).compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
            return ExtractWord(3, sql, blanksParen);
        return ExtractWord(2, sql, blanksParen);
    }
    if (first == QLatin1String("UPDATE"))
        return ExtractWord(2, sql, blanks);
    if (first == QLatin1String("DELETE"))
        return ExtractWord(3, sql, blanks);
    return getTableNameFromSelect(sql);
}

QString getDataSetTableName(const TDataSet &dataSet)
{
    if (dataSet.commandType() == TDataSet::TCommandType::Table)
        return dataSet.tableName().section(QLatin1Char('.'), 0, 0);
    return getTableNameFromSelect(dataSet.sql());
}

// ---- fields and records ----------------------------------------------------

void checkFieldsOrigin(const TDataSet &dataSet)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *f = dataSet.field(i);
        const QString o = f->origin();
        if (o.isEmpty())
            continue;
        if (o.contains(QLatin1Char('"')) || o.contains(QLatin1Char('\'')) || o.contains(QLatin1Char(';'))
            || o.contains(QLatin1Char('!')) || o.contains(QLatin1Char(' ')) || o.count(QLatin1Char('.')) > 1)
            throw EDBUtilsError(QStringLiteral("Pole se jménem: \"%1\" v DateSetu : \"%2\" má chybně nastavenou vlastnost origin.")
                                    .arg(f->fieldName(), dataSet.objectName())
                                + QStringLiteral("\r\nHodnota této vlastnosti nesmí obsahovat více teček, nebo znaky: \"  '  ;  !  (mezeru)."));
    }
}

QString getOriginalFieldValue(const TField *field)
{
    if (!field)
        return {};
    const TDataSet *ds = field->dataSet();
    if (!ds)
        throw EDBUtilsError(functionErrorPrefix(QStringLiteral("getOriginalFieldValue"))
                            + QStringLiteral("\rParametr \"field\" namá přiřazen DataSet!"));
    switch (ds->state()) {
    case TDataSetState::Insert:
        return {};
    case TDataSetState::Edit: {
        const QVariant old = field->oldValue();
        return old.isNull() ? QString() : field->textOf(old).trimmed();
    }
    default:
        return field->asString().trimmed();
    }
}

static QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char('|'));
    s.replace(QLatin1Char('\n'), QLatin1Char('|'));
    return s;
}

QString getRecordDescription(const TDataSet &dataSet, int maxFields, bool withOldValues, bool dataFieldsOnly)
{
    QStringList lines;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        if (maxFields > 0 && lines.size() >= maxFields)
            break;
        const TField *f = dataSet.field(i);
        const bool dataLike = f->fieldKind() == TFieldKind::Data || f->fieldKind() == TFieldKind::InternalCalc;
        if (dataFieldsOnly && !dataLike)
            continue;
        const QString value = f->asString().trimmed();
        QString line = f->displayName() + QStringLiteral(":\t") + oneLine(value);
        if (withOldValues && dataLike) {
            const QString old = getOriginalFieldValue(f);
            if (old != value)
                line += QStringLiteral(" <old: ") + oneLine(old) + QLatin1Char('>');
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\r'));
}

int getRecordCountFromQuery(TDataSet &AQuery)
{
    QStringList sql = AQuery.sqlLines();
    removeSQLOrderByClause(sql);
    setSQLSelectClause(sql, QStringLiteral("COUNT(*) AS RecCount"));
    try {
        TDataSet count(AQuery.connection());
        count.setParamCheck(false);
        count.setSQLLines(sql);
        count.parameters() = AQuery.parameters();
        count.setParamCheck(true);
        count.setReadOnly(true);
        count.open();
        return count.fieldByName(QStringLiteral("RecCount")).asInteger();
    } catch (const TGException &) {
        return -1;
    }
}

qint32 getNextRecordSerialNumber(TConnection &_connection, const QString &tableName,
                                 const QString &serialNumberFieldName, const QString &filtr)
{
    TDataSet q(&_connection);
    QString sql = QStringLiteral("select max(") + serialNumberFieldName + QStringLiteral(") as MaxPoradi from ") + tableName;
    if (!filtr.isEmpty())
        sql += QLatin1Char('\n') + filtr;
    q.setParamCheck(false);
    q.setSQL(sql);
    q.setReadOnly(true);
    q.open();
    return qint32(q.fieldByName(QStringLiteral("MaxPoradi")).asInteger() + 1);
}

void fixUnknownQueryParameters(TDataSet &dataSet)
{
    for (TParameter &p : dataSet.parameters())
        if (p.dataType == TFieldType::Unknown) {
            p.dataType = TFieldType::FixedChar;
            p.direction = TParameterDirection::Input;
            p.size = 510;
            p.precision = 255;
            p.numericScale = 255;
        }
}

// ---- named parameters as literals -----------------------------------------

static bool isParamSeparator(QChar c)
{
    static const QString separators = QStringLiteral("\t\n\r !()*+,-./;<=>[]|");
    return separators.contains(c);
}

// Every value goes through the dialect's literals, which double quotes inside texts.
static QString literalOf(TConnection &connection, const TGConfigurationContainer &e)
{
    const TDBConnectionInfo info(connection.database());
    switch (e.type()) {
    case etBoolean: return e.readAsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case etInteger: return QString::number(e.readAsInteger());
    case etFloat: return QString::number(e.readAsFloat(), 'g', 15);
    case etString: return DB_VariantToSQLConst(info, e.readAsString(), false);
    case etDateTime: {
        const TDateTime v = e.readAsDateTime();
        if (v == std::trunc(v))
            return DB_DateToSQLConst(info, false, v);
        return DB_DateTimeToSQLConst(info, false, v);
    }
    default: return {};
    }
}

QString replaceSQLParametersByValues(TConnection &connection, const TGConfigurationContainer &values, const QString &sql)
{
    QString out;
    bool inQuotes = false;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            inQuotes = !inQuotes;
            out += c;
            ++i;
        } else if (c == QLatin1Char(':') && !inQuotes) {
            int j = i + 1;
            while (j < n && !isParamSeparator(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (!name.isEmpty()) {
                const TGConfigurationContainer *e = values.currentFindElement(name);
                if (!e || !(e->isBoolean() || e->isInteger() || e->isFloat() || e->isString() || e->isDateTime()))
                    throw EDBUtilsError(QStringLiteral("Chyba při přiřazení hodnoty parametru: \"%1\", hodnota parametru s takovým názvem neexistuje.").arg(name));
                out += literalOf(connection, *e);
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void replaceSQLParametersInList(TConnection &connection, const TGConfigurationContainer &values, QStringList &lines)
{
    lines = replaceSQLParametersByValues(connection, values, lines.join(QLatin1Char('\n'))).split(QLatin1Char('\n'));
}

// ---- moving a record -------------------------------------------------------

void moveRecordInOrder(TDataSet &dataSet, const QString &orderField, bool up)
{
    dataSet.disableControls();
    try {
        if (dataSet.isEditing())
            dataSet.post();
        if (!dataSet.isEmpty()) {
            TField &order = dataSet.fieldByName(orderField);
            const QVariant mine = order.value();
            const TBookmark here = dataSet.getBookmark();
            const int before = dataSet.recNo();
            up ? dataSet.prior() : dataSet.next();
            if (dataSet.recNo() != before) {
                const QVariant theirs = order.value();
                const TBookmark there = dataSet.getBookmark();
                dataSet.edit();
                order.setValue(-1);
                dataSet.post();
                dataSet.gotoBookmark(here);
                dataSet.edit();
                order.setValue(theirs);
                dataSet.post();
                dataSet.gotoBookmark(there);
                dataSet.edit();
                order.setValue(mine);
                dataSet.post();
                dataSet.close();
                dataSet.open();
                dataSet.locate(orderField, theirs);
            }
        }
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
}
