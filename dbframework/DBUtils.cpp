#include "DBUtils.h"

#include "CzechOrderKey.h"
#include "DatabaseCollation.h"
#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBTransferStatement.h"
#include "FirebirdExactNumbers.h"
#include "FixedFormatValues.h"
#include "GStrUtil.h"
#include "SQLTokenizer.h"
#include "TGConfigurationContainer.h"
#include "TSQLiteStatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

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
            refreshLookupDataSets(dataSet);
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
}

void refreshLookupDataSets(TDataSet &dataSet)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField *f = dataSet.field(i);
        if (f->fieldKind() != TFieldKind::Lookup)
            continue;
        if (!f->lookupDataSet())
            throw EDBUtilsError(QStringLiteral("Lookup pole: \"%1\" v DataSet komponentě: \"%2\", nemá nastavenou vlastnost LookupDataSet!")
                                    .arg(f->fieldName(), dataSet.objectName()));
        refreshDataSet(*f->lookupDataSet(), true, false);
    }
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

static QStringList selectItems(const QString &list, TDBPlatformCode platform);

namespace {

bool isColumnReference(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QString &part : text.split(QLatin1Char('.')))
        if (part.isEmpty() || !(part[0].isLetter() || part[0] == QLatin1Char('_') || part[0] == QLatin1Char('"')))
            return false;
    return true;
}

// The significant tokens of a select item (no blanks, no comments).
std::vector<TSQLToken> significantTokens(const QString &item, TDBPlatformCode platform)
{
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(item, platform))
        if (t.kind != TSQLTokenKind::Blank && t.kind != TSQLTokenKind::Comment)
            tokens.push_back(t);
    return tokens;
}

// A name as written ("x", "\"Celé\"") without its quotes.
QString unquotedName(const QString &written, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(written, platform);
    return tokens.size() == 1 ? unquotedSQLName(written, tokens.front()) : written.trimmed();
}

// The first select item without what the select itself begins with: FIRST n,
// SKIP n, DISTINCT or ALL (n a number, a parameter or a parenthesis); whether
// that holds DISTINCT in *distinct.
QString withoutSelectPrefix(const QString &item, TDBPlatformCode platform, bool *distinct = nullptr)
{
    const std::vector<TSQLToken> tokens = significantTokens(item, platform);
    size_t at = 0;
    const auto word = [&](const char *w) { return at < tokens.size() && isSQLWord(item, tokens[at], QLatin1StringView(w)); };
    const auto skipValue = [&] {
        if (at < tokens.size() && isSQLSymbol(item, tokens[at], u'(')) {
            for (int depth = 0; at < tokens.size(); ++at) {
                if (isSQLSymbol(item, tokens[at], u'('))
                    ++depth;
                else if (isSQLSymbol(item, tokens[at], u')') && --depth == 0)
                    break;
            }
        } else if (at < tokens.size() && isSQLSymbol(item, tokens[at], u':')) {
            ++at; // :name
        }
        ++at;
    };
    for (const char *clause : {"FIRST", "SKIP"})
        if (word(clause) && at + 1 < tokens.size()) {
            ++at;
            skipValue();
        }
    if (distinct)
        *distinct = word("DISTINCT");
    if (word("DISTINCT") || word("ALL"))
        ++at;
    return at == 0 || at >= tokens.size() ? item : item.mid(tokens[at].pos);
}

// The position of the field among the data set's columns, from 1 as ORDER BY
// counts them, 0 for a field of no column; the number of columns in *columns.
int positionOf(const TDataSet &dataSet, const TField &field, int *columns = nullptr)
{
    int position = 0, count = 0;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i)->isDataField()) {
            ++count;
            if (dataSet.field(i) == &field)
                position = count;
        }
    if (columns)
        *columns = count;
    return position;
}

// The field of the column at the position (from 1); none where there is none.
const TField *dataFieldAt(const TDataSet &dataSet, int position)
{
    for (int i = 0, count = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i)->isDataField() && ++count == position)
            return dataSet.field(i);
    return nullptr;
}

// The item of the data set's select list that gives the field; empty where
// the list cannot tell ("*" before it, a count that does not fit).
QString selectItemOf(const TDataSet &dataSet, const TField &field, TDBPlatformCode platform)
{
    int columns = 0;
    const int position = positionOf(dataSet, field, &columns);
    if (position == 0)
        return {};
    QStringList items = selectItems(getSQLSelectClause(dataSet.sqlLines(), platform), platform);
    if (items.isEmpty())
        return {};
    items[0] = withoutSelectPrefix(items[0], platform);
    // "*" and "t.*" give several columns: the items before the first count
    // from the first column, those after the last from the last one.
    qsizetype firstStar = -1, lastStar = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].trimmed().endsWith(u'*')) {
            if (firstStar < 0)
                firstStar = i;
            lastStar = i;
        }
    qsizetype index = -1;
    if (firstStar < 0)
        index = items.size() == columns ? position - 1 : -1;
    else if (position - 1 < firstStar)
        index = position - 1;
    else if (columns - position < items.size() - 1 - lastStar)
        index = items.size() - 1 - (columns - position);
    return index < 0 ? QString() : items[index].trimmed();
}

// The expression of a select item that gives the field, without its alias:
// Firebird sees no alias inside an expression of its ORDER BY. A column as it
// is ("O.Jmeno"), anything else in parentheses; empty for an empty item.
QString itemExpression(const QString &item, const TField &field, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(item, platform);
    if (tokens.empty())
        return {};
    qsizetype end = item.size();
    const TSQLToken &last = tokens.back();
    if (tokens.size() >= 2 && (last.kind == TSQLTokenKind::Word || last.kind == TSQLTokenKind::QuotedName)
        && unquotedSQLName(item, last).compare(field.fieldName(), Qt::CaseInsensitive) == 0) {
        const TSQLToken &before = tokens[tokens.size() - 2];
        if (!isSQLSymbol(item, before, u'.'))
            end = isSQLWord(item, before, QLatin1StringView("AS")) ? before.pos : before.pos + before.length;
    }
    const QString expression = item.left(end).trimmed();
    if (isColumnReference(expression) && !expression.contains(u' '))
        return expression;
    return QLatin1Char('(') + expression + QLatin1Char(')');
}

// What the Czech key of an order item is made over on Firebird: the item's
// name where it is the field's origin or column, else the select list's
// expression of it. Empty where neither is known.
QString keyExpression(const TDataSet &dataSet, const TField &field, const QString &name, bool byOrigin,
                      TDBPlatformCode platform)
{
    if (byOrigin || name.contains(QLatin1Char('.')))
        return name;
    if (isColumnReference(field.origin()))
        return field.origin();
    const QString item = selectItemOf(dataSet, field, platform);
    if (!item.isEmpty())
        return itemExpression(item, field, platform);
    // "select *": the column under its own name.
    return field.baseColumnName().compare(name, Qt::CaseInsensitive) == 0 ? name : QString();
}

// A select item that gives a column as it is: the column as written
// ("o.Jmeno") and the name the item gives it (its alias, else the column's
// own), unquoted. Nothing for an expression or a star.
struct PlainItem {
    QString column;
    QString name;
};

std::optional<PlainItem> plainItem(const QString &item, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(item, platform);
    const auto isName = [&](size_t i) {
        return i < tokens.size()
            && (tokens[i].kind == TSQLTokenKind::Word || tokens[i].kind == TSQLTokenKind::QuotedName);
    };
    size_t at = 0;
    for (;;) {
        if (!isName(at))
            return std::nullopt;
        if (++at < tokens.size() && isSQLSymbol(item, tokens[at], u'.')) {
            ++at;
            continue;
        }
        break;
    }
    PlainItem plain;
    const TSQLToken &last = tokens[at - 1];
    plain.column = item.mid(tokens.front().pos, last.pos + last.length - tokens.front().pos);
    plain.name = unquotedSQLName(item, last);
    if (at < tokens.size() && isSQLWord(item, tokens[at], QLatin1StringView("AS")))
        ++at;
    if (at < tokens.size()) {
        if (at + 1 != tokens.size() || !isName(at))
            return std::nullopt;
        plain.name = unquotedSQLName(item, tokens[at]);
    }
    return plain;
}

// The qualifier of a star item ("o" of "o.*", empty for "*"); nothing for
// another item.
std::optional<QString> starQualifier(const QString &item)
{
    QString text = item.trimmed();
    if (!text.endsWith(u'*'))
        return std::nullopt;
    text = text.chopped(1).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text.trimmed();
}

// The column that keeps the Czech key of the statement's column reference
// ("x.Jmeno", "Jmeno"), whose values come from the table, as the statement
// can name it: the key column of the table, or that of a derived table (or
// common table expression) when it gives both the column and its key as
// they are. Empty where the statement reads no such column.
QString storedKeyReference(TConnection &connection, const QStringList &sql, const QString &column,
                           const QString &table, TDBPlatformCode platform, int depth = 0)
{
    const qsizetype dot = column.lastIndexOf(u'.');
    const QString prefix = column.left(dot + 1);
    const QString name = unquotedName(column.mid(dot + 1), platform);
    const QString qualifier = dot < 0 ? QString() : unquotedName(column.left(dot), platform);
    QList<TSQLDerivedTable> derived;
    try {
        derived = getSQLDerivedTables(sql, platform);
    } catch (const TGException &) {
        return {}; // a statement that cannot be read gets its key made
    }
    // The derived table the column comes from and its select items.
    const TSQLDerivedTable *source = nullptr;
    QStringList items;
    QString inner;
    for (const TSQLDerivedTable &d : derived) {
        if (!qualifier.isEmpty() && unquotedName(d.name, platform).compare(qualifier, Qt::CaseInsensitive) != 0)
            continue;
        QStringList list = selectItems(getSQLSelectClause({d.query}, platform), platform);
        if (!list.isEmpty())
            list[0] = withoutSelectPrefix(list[0], platform);
        QString given;
        for (const QString &item : list) {
            if (const std::optional<PlainItem> plain = plainItem(item, platform);
                plain && plain->name.compare(name, Qt::CaseInsensitive) == 0) {
                given = plain->column;
                break;
            }
            if (const std::optional<QString> star = starQualifier(item); star && given.isEmpty())
                given = star->isEmpty() ? name : *star + u'.' + name;
        }
        if (!given.isEmpty() || !qualifier.isEmpty()) {
            source = &d;
            items = list;
            inner = given;
            break;
        }
    }
    if (!source) {
        const QString stored = storedNameKeyColumn(connection, table, name);
        return stored.isEmpty() ? stored : prefix + stored;
    }
    // A union's rows come from several selects: their keys are not the first's.
    // Columns the derived table names itself are not its select's.
    if (inner.isEmpty() || depth >= 8 || source->namesItsColumns
        || !decomposeSQLSelectClause({source->query}, platform).unionPart.isEmpty())
        return {};
    const QString innerKey = storedKeyReference(connection, {source->query}, inner, table, platform, depth + 1);
    if (innerKey.isEmpty())
        return {};
    const qsizetype keyDot = innerKey.lastIndexOf(u'.');
    const QString key = innerKey.mid(keyDot + 1);
    const QString keyQualifier = keyDot < 0 ? QString() : unquotedName(innerKey.left(keyDot), platform);
    for (const QString &item : items) {
        const std::optional<PlainItem> plain = plainItem(item, platform);
        const std::optional<QString> star = starQualifier(item);
        const bool givesKey =
            (plain && plain->name.compare(key, Qt::CaseInsensitive) == 0
             && unquotedName(plain->column.section(u'.', -1), platform).compare(key, Qt::CaseInsensitive) == 0)
            || (star && (star->isEmpty() || unquotedName(*star, platform).compare(keyQualifier, Qt::CaseInsensitive) == 0));
        if (givesKey)
            return prefix + key;
    }
    return {};
}

} // namespace

QString collateNameOrder(const QString &orderList, TDataSet &dataSet)
{
    if (orderList.trimmed().isEmpty() || !dataSet.connection())
        return orderList;
    TConnection &connection = *dataSet.connection();
    if (!connection.isSQLite() && !connection.isFirebird())
        return orderList;
    const TDBPlatformCode platform = getDBPlatformOfDataSet(dataSet);
    const bool firebird = connection.isFirebird();
    // Firebird orders the rows of a union by the positions of its columns
    // only, and those of DISTINCT or GROUP BY only by what their select list
    // holds: a key column beside a text is for the other statements.
    bool keyColumns = false, united = false;
    if (firebird) {
        const TSQLSelectClauses clauses = decomposeSQLSelectClause(dataSet.sqlLines(), platform);
        united = !clauses.unionPart.isEmpty();
        bool distinct = false;
        withoutSelectPrefix(clauses.selectList, platform, &distinct);
        keyColumns = clauses.groupBy.isEmpty() && !distinct;
    }
    if (dataSet.fieldCount() == 0 && !dataSet.active()) {
        try {
            dataSet.describeFields();
        } catch (const TGException &) {
            // The statement fails to open anyway, and says why then.
            return orderList;
        }
    }
    QList<const TField *> ordered;
    const QString collated = collateSQLOrderItems(orderList, platform, [&](const QString &written, const QString &item) {
        // A name in quotes ("Celé jméno") is the field of that name.
        const std::vector<TSQLToken> nameTokens = tokenizeSQL(written, platform);
        const QString name = nameTokens.size() == 1 && nameTokens.front().kind == TSQLTokenKind::QuotedName
            ? unquotedSQLName(written, nameTokens.front())
            : written;
        const TField *field = findFieldByOrigin(dataSet, written);
        bool byOrigin = field;
        // A position (as a list names a column its statement computes) is the
        // field of that column.
        bool isPosition = false;
        if (const int position = name.toInt(&isPosition); isPosition) {
            field = dataFieldAt(dataSet, position);
            byOrigin = false;
        }
        if (!field && !isPosition)
            field = dataSet.findField(name);
        if (!field && name.contains(QLatin1Char('.'))) {
            // A column of a data set whose origins are not known: the field of its name.
            const QString column = name.section(QLatin1Char('.'), -1);
            const std::vector<TSQLToken> tokens = tokenizeSQL(column, platform);
            if (tokens.size() == 1)
                field = dataSet.findField(unquotedSQLName(column, tokens.front()));
        }
        if (!field || !field->isDataField())
            return QString();
        ordered << field;
        if (united)
            return QString::number(positionOf(dataSet, *field));
        if (!isTextType(field->dataType())) {
            // An expression without an alias (CASE ...) has a name ORDER BY cannot use.
            const bool named = !firebird || byOrigin || name.contains(QLatin1Char('.'))
                || !itemExpression(selectItemOf(dataSet, *field, platform), *field, platform).startsWith(u'(');
            return named ? QString() : QString::number(positionOf(dataSet, *field));
        }
        if (connection.isSQLite())
            return item + nameCollationClause(connection);
        const QString over = keyExpression(dataSet, *field, byOrigin ? written : name, byOrigin, platform);
        if (over.isEmpty())
            return QString::number(positionOf(dataSet, *field));
        // A column whose table keeps its key orders by the key column.
        QString column = over;
        if (column.startsWith(QLatin1Char('(')) && column.endsWith(QLatin1Char(')')))
            column = column.mid(1, column.size() - 2).trimmed();
        if (keyColumns && isColumnReference(column) && !field->baseTableName().isEmpty()) {
            const QString stored =
                storedKeyReference(connection, dataSet.sqlLines(), column, field->baseTableName(), platform);
            if (!stored.isEmpty())
                return stored;
        }
        return czechOrderKeySQL(over, field->size());
    });
    // Rows equal in the order come in the order of their key (a punch's
    // person, then its time), the same on both databases.
    QString tieBreak;
    const QString table = dataSet.updateTableName();
    for (const QString &column : table.isEmpty() ? QStringList() : connection.primaryKey(table))
        for (int i = 0; i < dataSet.fieldCount(); ++i) {
            const TField *key = dataSet.field(i);
            if (key->isKeyField() && key->baseColumnName().compare(column, Qt::CaseInsensitive) == 0
                && !ordered.contains(key)) {
                tieBreak += QStringLiteral(", ") + QString::number(positionOf(dataSet, *key));
                break;
            }
        }
    return collated + tieBreak;
}

QString textOrderComparison(TConnection *connection, TDBPlatformCode platform, const QString &column,
                            const QString &op, const QString &value, const QString &table, int textLength,
                            const QStringList &statement)
{
    const TNameComparisonPlatform where = platform == dbpSQLite     ? TNameComparisonPlatform::SQLite
                                          : platform == dbpInterBase ? TNameComparisonPlatform::Firebird
                                                                     : TNameComparisonPlatform::Other;
    QString key;
    if (where == TNameComparisonPlatform::Firebird && connection && isColumnReference(column)) {
        const QString qualifier = column.section(QLatin1Char('.'), -2, -2);
        const QString keyTable = table.isEmpty() ? qualifier : table;
        if (!statement.isEmpty()) {
            key = storedKeyReference(*connection, statement, column, keyTable, platform);
        } else {
            const QString stored = storedNameKeyColumn(*connection, keyTable, column.section(QLatin1Char('.'), -1));
            if (!stored.isEmpty())
                key = column.left(column.lastIndexOf(QLatin1Char('.')) + 1) + stored;
        }
    }
    return nameComparison(where, column, op, value, key, textLength);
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

bool dataSetReadsTable(const TDataSet &dataSet, const QString &table)
{
    if (table.isEmpty())
        return false;
    if (dataSet.commandType() == TDataSet::TCommandType::Table)
        return dataSet.tableName().section(QLatin1Char('.'), 0, 0).compare(table, Qt::CaseInsensitive) == 0;
    // The name as a whole word: Osoba in "from Osoba", "Osoba.RC" or "\"Osoba\"", not in OsobaKarta.
    const QString &sql = dataSet.sql();
    const auto partOfName = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype at = sql.indexOf(table, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(table, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + table.size();
        if ((at == 0 || !partOfName(sql[at - 1])) && (end >= sql.size() || !partOfName(sql[end])))
            return true;
    }
    return false;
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

static QString oneLineText(QString s)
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
        QString line = f->displayName() + QStringLiteral(":\t") + oneLineText(value);
        if (withOldValues && dataLike) {
            const QString old = getOriginalFieldValue(f);
            if (old != value)
                line += QStringLiteral(" <old: ") + oneLineText(old) + QLatin1Char('>');
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\r'));
}

// The rows are counted as the statement gives them: DISTINCT, GROUP BY, set
// operators, a rows limit and WITH are kept (see composeSQLRecordCountStatement).
// The statement is read as its own database reads it; one that cannot be read
// (or counted) gives -1, as a count that fails.
int getRecordCountFromQuery(TDataSet &AQuery)
{
    TConnection *connection = AQuery.connection();
    try {
        if (!connection)
            return -1;
        const QStringList sql = composeSQLRecordCountStatement(AQuery.sqlLines(), getDBPlatformOfConnection(*connection));
        TDataSet count(connection);
        count.setParamCheck(false);
        count.setSQLLines(sql);
        count.parameters() = AQuery.parameters();
        count.setParamCheck(true);
        count.setReadOnly(true);
        // The same statement counted: user SQL in it runs under the same guard,
        // and within the time the statement has left.
        count.setUserSQLGuard(AQuery.userSQLGuard());
        count.shareWorkTimeOf(AQuery);
        count.setRestrictedTables(AQuery.restrictedTables());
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
    // The highest value may already be the largest 32-bit number (or the column a
    // wider one): the next cannot wrap round to a negative number.
    const double next = std::trunc(q.fieldByName(QStringLiteral("MaxPoradi")).asFloat()) + 1;
    if (!(next >= std::numeric_limits<qint32>::min() && next <= std::numeric_limits<qint32>::max()))
        throw EDBUtilsError(QStringLiteral("Další pořadové číslo pole \"%1\" tabulky \"%2\" přesahuje rozsah celého čísla!")
                                .arg(serialNumberFieldName, tableName));
    return qint32(next);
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
static QString literalOf(const TDBConnectionInfo &info, const TGConfigurationContainer &e)
{
    // "-:P" with -1 must not become "--1", the start of a comment.
    auto number = [](const QString &text) { return text.startsWith(u'-') ? u'(' + text + u')' : text; };
    switch (e.type()) {
    case etBoolean: return e.readAsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case etInteger: return number(QString::number(e.readAsInteger()));
    case etFloat: return number(DB_VariantToSQLConst(info, e.readAsFloat()));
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

// Parameters are looked for only where the database would read them: literals,
// quoted names and comments are copied as they stand, whatever they hold.
QString replaceSQLParametersByValues(const TDBConnectionInfo &dialect, const TGConfigurationContainer &values,
                                     const QString &sql)
{
    const std::vector<TSQLToken> tokens = tokenizeSQL(sql, dialect.platform());
    QString out;
    out.reserve(sql.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        QString name;
        if (tokens[i].kind == TSQLTokenKind::Word && sql[tokens[i].pos] == u':') {
            // SQLite reads the parameter as one word, a "(...)" suffix included:
            // the name is all of it, so that nothing of it is left behind as SQL.
            name = tokenText(sql, tokens[i]).mid(1).toString();
        } else if (isSQLSymbol(sql, tokens[i], u':')) {
            // The name runs over the words and symbols that follow up to a
            // separator (another ":" belongs to it); a quote or comment ends it too.
            size_t j = i + 1;
            for (; j < tokens.size(); ++j) {
                const TSQLToken &t = tokens[j];
                if (t.kind != TSQLTokenKind::Word && t.kind != TSQLTokenKind::Symbol)
                    break;
                if (t.kind == TSQLTokenKind::Symbol && isParamSeparator(sql[t.pos]))
                    break;
                name += tokenText(sql, t);
            }
            i = j - 1;
        } else {
            out += tokenText(sql, tokens[i]);
            continue;
        }
        // A ":" with no name is dropped.
        if (name.isEmpty())
            continue;
        const TGConfigurationContainer *e = values.currentFindElement(name);
        if (!e || !(e->isBoolean() || e->isInteger() || e->isFloat() || e->isString() || e->isDateTime()))
            throw EDBUtilsError(QStringLiteral("Chyba při přiřazení hodnoty parametru: \"%1\", hodnota parametru s takovým názvem neexistuje.").arg(name));
        out += literalOf(dialect, *e);
    }
    return out;
}

QString replaceSQLParametersByValues(TConnection &connection, const TGConfigurationContainer &values, const QString &sql)
{
    return replaceSQLParametersByValues(TDBConnectionInfo(connection), values, sql);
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

// ---- origins of query fields ----------------------------------------------

// The items of a select list, split at its own commas as its database reads it.
static QStringList selectItems(const QString &list, TDBPlatformCode platform)
{
    QStringList items;
    qsizetype start = 0;
    int depth = 0;
    for (const TSQLToken &t : tokenizeSQL(list, platform)) {
        if (isSQLSymbol(list, t, u'('))
            ++depth;
        else if (isSQLSymbol(list, t, u')'))
            --depth;
        else if (depth == 0 && isSQLSymbol(list, t, u',')) {
            items << list.mid(start, t.pos - start);
            start = t.pos + 1;
        }
    }
    items << list.mid(start);
    return items;
}

static bool isIdentifier(const QString &s)
{
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == QLatin1Char('_')))
        return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// Whether the select item ends with the name in quotes (as "Celé jméno").
static bool endsWithQuotedName(const QString &item, const QString &name, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(item, platform);
    return !tokens.empty() && tokens.back().kind == TSQLTokenKind::QuotedName
        && unquotedSQLName(item, tokens.back()).compare(name, Qt::CaseInsensitive) == 0;
}

static bool originFromSelectList(TDataSet &query, TField &field, const QStringList &items, TDBPlatformCode platform)
{
    static const TCharSet lastWordDelims = charSet(u"\t\n\r .");
    static const TCharSet blanks = charSet(u"\t\n\r ");
    static const QString expressionChars = QStringLiteral("()|+-*/");
    bool handled = false;
    for (const QString &item : items) {
        const int words = WordCount(item, lastWordDelims);
        if (words == 0
            || (ExtractWord(words, item, lastWordDelims).compare(field.fieldName(), Qt::CaseInsensitive) != 0
                && !endsWithQuotedName(item, field.fieldName(), platform)))
            continue;
        bool expression = false;
        for (const QChar c : expressionChars)
            expression = expression || item.contains(c);
        if (!expression) {
            const QString candidate = ExtractWord(1, item, blanks);
            bool valid = true;
            for (const QString &part : candidate.split(QLatin1Char('.')))
                valid = valid && isIdentifier(part);
            if (valid)
                field.setOrigin(candidate);
            handled = valid;
        } else {
            field.setOrigin(QString::number(field.index() + 1));
            if (!query.active())
                field.setFieldKind(TFieldKind::InternalCalc);
            handled = true;
        }
    }
    return handled;
}

void setQueryFieldsOrigin(TDataSet &query, bool keepExistingOrigins)
{
    if (!query.connection())
        return;
    const TDBPlatformCode platform = getDBPlatformOfDataSet(query);
    const QStringList sql = query.sqlLines();
    const QString selectList = getSQLSelectClause(sql, platform);
    const QString from = getSQLFromClause(sql, platform);
    // The columns' tables and columns: from the open query itself, else from
    // the same select prepared (or where the driver cannot describe a
    // statement so, run without rows).
    std::unique_ptr<TDataSet> probe;
    TDataSet *meta = query.active() ? &query : nullptr;
    if (!meta) {
        const QStringList texts{QStringLiteral("select ") + selectList + QStringLiteral(" from ") + from
                                    + QStringLiteral(" where (0=1)"),
                                query.sql()};
        for (const QString &text : texts) {
            try {
                probe = std::make_unique<TDataSet>(query.connection());
                probe->setSQL(text);
                for (const TParameter &p : query.parameters())
                    if (TParameter *own = probe->parameters().findParam(p.name))
                        *own = p;
                if (!probe->describeFields())
                    probe->open();
                meta = probe.get();
                break;
            } catch (const TGException &) {
                probe.reset();
            }
        }
    }
    const QStringList items = selectItems(selectList, platform);
    for (int i = 0; i < query.fieldCount(); ++i) {
        TField &f = *query.field(i);
        if (keepExistingOrigins && !f.origin().trimmed().isEmpty())
            continue;
        if (originFromSelectList(query, f, items, platform) || !meta)
            continue;
        const TField *m = meta->findField(f.fieldName());
        if (!m || m->baseTableName().isEmpty() || m->baseColumnName().isEmpty())
            continue;
        f.setOrigin(getTableAliasFromSQL(sql, m->baseTableName(), platform) + QLatin1Char('.') + m->baseColumnName());
    }
}

int getDBGridColumnIndex(const TDataSetModel &grid, const QString &fieldName)
{
    return grid.columnOfField(fieldName);
}

// ---- copying rows ----------------------------------------------------------

static const QString kCopyAutoSerial = QStringLiteral("G_AUTO_SERIAL_ID");

static void assignConverted(TField &dst, const TField &src)
{
    const TFieldType st = src.dataType(), dt = dst.dataType();
    if (isNumericType(dt) && st == TFieldType::Boolean)
        dst.setValue(src.asBoolean() ? 1 : 0);
    else if (dt == TFieldType::Boolean && isNumericType(st))
        dst.setValue(std::fabs(src.asFloat()) >= 1e-8);
    else if (isIntegerType(dt) && (st == TFieldType::Float || st == TFieldType::Currency || st == TFieldType::BCD))
        dst.setValue(qint64(std::trunc(src.asFloat())));
    else if ((dt == TFieldType::Memo || dt == TFieldType::WideMemo) && (st == TFieldType::Memo || st == TFieldType::WideMemo))
        dst.setValue(src.asString());
    else if (dt == TFieldType::Blob && st == TFieldType::Blob)
        dst.setValue(src.asBytes());
    else
        dst.setValue(src.value());
}

static void fillRequired(TField &dst, const QString &sourceTable)
{
    if (!dst.defaultExpression().isEmpty()) {
        try {
            // Defaults are written in the fixed formats of the structure definition.
            dst.setValue(fixedFormatValue(dst, dst.defaultExpression()));
        } catch (TGException &e) {
            e.setMessage(QStringLiteral("Chyba při nastavení implicitní hodnoty: \"%1\" pole: \"%2\" tabulky: \"%3\" podle definice struktury databáze!")
                             .arg(dst.defaultExpression(), dst.fieldName(), sourceTable)
                         + QStringLiteral("\r") + e.message());
            throw;
        }
        return;
    }
    const TFieldType t = dst.dataType();
    if (isTextType(t) || t == TFieldType::Blob)
        dst.setValue(QStringLiteral("¤"));
    else if (isNumericType(t))
        dst.setValue(0);
    else if (t == TFieldType::Boolean)
        dst.setValue(false);
    else if (isDateTimeType(t))
        dst.setAsDateTime(0);
}

// The value fillRequired gives the field, for a copy in one statement.
static QVariant requiredFillValue(const TField &dst)
{
    if (!dst.defaultExpression().isEmpty())
        return fixedFormatValue(dst, dst.defaultExpression());
    const TFieldType t = dst.dataType();
    if (isTextType(t) || t == TFieldType::Blob)
        return QStringLiteral("¤");
    if (isNumericType(t))
        return 0;
    if (t == TFieldType::Boolean)
        return false;
    if (isDateTimeType(t))
        return TField::toQDateTime(0);
    return {};
}

// Copies the rows in one statement where it can; false when the rows must
// pass through the program (or the statement failed: the rows one by one
// then name the row that fails).
static bool transferInOneStatement(TAbstractProgress *progress, int barIndex, int rows, const TTransferPlan &plan,
                                   TDataSet &destination)
{
    const auto statement = plan.insertSelect();
    if (!statement)
        return false;
    if (progress && progress->StepOneBar(barIndex, 0))
        throw EDBUtilsError(QStringLiteral("Přerušeno uživatelem!"));
    try {
        // A statement that fails leaves nothing of its own behind.
        destination.connection()->execute(statement->first, statement->second);
    } catch (const TGException &) {
        return false;
    }
    if (progress)
        progress->SetOneBarPosition(barIndex, rows);
    return true;
}

// The answer to a row that failed: whether the copy goes on.
static void askAboutFailedRow(const TTransferErrorQuestion &ask, const QString &sourceTable, const QString &error,
                              bool &ignoreAll)
{
    if (ignoreAll)
        return;
    const QString message = QStringLiteral("Chyba při přenosu dat tabulky: \"%1\".").arg(sourceTable) + QStringLiteral("\r")
        + error;
    const int choice = ask ? ask(QStringLiteral("Chyba při přenosu dat"), message,
                                 {QStringLiteral("Přerušit"), QStringLiteral("Ignorovat"), QStringLiteral("Ignorovat vše")}, 1)
                           : 0;
    if (choice == 0)
        throw EDBUtilsError(message);
    if (choice == 2)
        ignoreAll = true;
}

// Copies the rows the source's statement gives by one prepared insert, where
// every column passes unconverted; false when it cannot start.
static bool transferByPreparedInsert(TAbstractProgress *progress, int barIndex, const TTransferPlan &plan,
                                     TDataSet &source, TDataSet &destination, const QString &sourceTable,
                                     const TTransferErrorQuestion &ask)
{
    if (!plan.unconverted())
        return false;
    TConnection &to = *destination.connection();
    QSqlQuery read(source.connection()->database());
    read.setForwardOnly(true);
    if (!read.prepare(plan.sourceSQL))
        return false;
    for (int i = 0; i < plan.sourceParameters.size(); ++i)
        read.bindValue(i, plan.sourceParameters[i]);
    const auto write = std::make_shared<QSqlQuery>(to.database());
    if (!read.exec() || !write->prepare(plan.insertValues()))
        return false;
    // On SQLite the insert runs through SQLite's own interface, without
    // QSqlQuery's work around every run.
    const std::unique_ptr<TSQLiteStatement> sqliteWrite = to.isSQLite() ? std::make_unique<TSQLiteStatement>(write) : nullptr;
    bool ignoreAll = false;
    while (read.next()) {
        if (progress && progress->StepOneBar(barIndex, 1))
            throw EDBUtilsError(QStringLiteral("Přerušeno uživatelem!"));
        for (int i = 0; i < int(plan.columns.size()); ++i) {
            const TTransferColumn &column = plan.columns[size_t(i)];
            QVariant value = transferBoundValue(column, column.source < 0 ? QVariant() : read.value(column.source), to);
            if (sqliteWrite)
                sqliteWrite->bindValue(i, std::move(value));
            else
                write->bindValue(i, value);
        }
        try {
            if (sqliteWrite) {
                sqliteWrite->exec();
            } else {
                checkFirebirdParameters(*write);
                if (!write->exec()) {
                    const QSqlError error = write->lastError();
                    write->finish();
                    TConnection::raise(error);
                }
            }
        } catch (const TGException &e) {
            askAboutFailedRow(ask, sourceTable, e.message(), ignoreAll);
        }
    }
    if (read.lastError().isValid())
        TConnection::raise(read.lastError());
    return true;
}

// Where one INSERT ... SELECT can do the copy (DBTransferStatement.h) it does;
// else, where every column passes unconverted, one prepared insert takes the
// rows of the source's statement; else the rows pass through the data sets.
// The first two leave the source on its first row and the destination's rows
// read so far as they were (reading it again shows the rows). When the one
// statement fails, the rows are copied one by one, which names the row that
// fails.
void SQL_transferData(TAbstractProgress *progress, int barIndex, TDataSet &source, TDataSet &destination,
                      [[maybe_unused]] int batchSize,
                      const TTransferErrorQuestion &ask)
{
    if (source.isEmpty())
        return;
    const QString sourceTable = getDataSetTableName(source);
    int count = 0;
    if (progress) {
        count = source.commandType() == TDataSet::TCommandType::Text ? getRecordCountFromQuery(source)
                                                                      : source.recordCount();
        progress->SetOneMaxValue(barIndex, count);
        progress->SetOneBarPosition(barIndex, 0);
    }
    if (const auto plan = transferPlan(source, destination, requiredFillValue)) {
        if (transferInOneStatement(progress, barIndex, count, *plan, destination))
            return;
        if (transferByPreparedInsert(progress, barIndex, *plan, source, destination, sourceTable, ask))
            return;
    }
    std::vector<TField *> map;
    std::vector<bool> autoSerials;
    for (int i = 0; i < destination.fieldCount(); ++i) {
        map.push_back(source.findField(destination.field(i)->fieldName()));
        autoSerials.push_back(destination.field(i)->fieldName().compare(kCopyAutoSerial, Qt::CaseInsensitive) == 0);
    }

    // Every posted row is written to the database at once, so the destination is
    // never read again: re-reading it after each batch made the copy take time
    // in the square of the rows. The batch size asks for nothing more here.
    bool ignoreAll = false;
    while (!source.eof()) {
        if (progress && progress->StepOneBar(barIndex, 1))
            throw EDBUtilsError(QStringLiteral("Přerušeno uživatelem!"));
        destination.append();
        // A value that cannot be set (a default expression the field refuses)
        // stops the copy; only a row the database refuses is asked about.
        try {
            for (int i = 0; i < destination.fieldCount(); ++i) {
                TField &dst = *destination.field(i);
                if (!dst.isDataField())
                    continue;
                const TField *src = map[size_t(i)];
                const bool autoSerial = autoSerials[size_t(i)];
                const bool missing = !src || src->isNull() || !src->isDataField() || autoSerial;
                if (missing) {
                    if (!autoSerial)
                        dst.clear();
                } else {
                    assignConverted(dst, *src);
                }
                if (dst.required() && dst.isNull() && !autoSerial && !dst.autoGenerated())
                    fillRequired(dst, sourceTable);
            }
        } catch (...) {
            destination.cancel();
            throw;
        }
        try {
            destination.post();
        } catch (const TGException &e) {
            destination.cancel();
            askAboutFailedRow(ask, sourceTable, e.message(), ignoreAll);
        }
        source.next();
    }
}
