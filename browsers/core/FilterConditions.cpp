/*
 * Turns a stored filter container into the text of an SQL condition, and keeps the operator and
 * conjunction tables its stored captions and indexes refer to. GetFilterSQLCondition takes the
 * condition tree under Line0 if there is one, otherwise the simple form. The tree goes through
 * ListBuilder, which recurses into nested lists and hands field lines to filterFieldCondition,
 * where valueLiteral or sqlLikeCondition turns the value into SQL. An unknown field, operator or
 * conjunction, or a value that does not fit its field, raises EFilterConditionError. The
 * translated captions are shared state and are reached under captionsLock.
 */
#include "FilterConditions.h"

#include "DBUtils.h"
#include "FormatRoutines.h"
#include "GTranslate.h"
#include "OwnSQLCondition.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include <QMutex>
#include <cmath>
#include <vector>

namespace {

// Rows stand in the order of TFilterOperatorIndex: row 6 is foStarts, row 21 is foUntilToday. The
// array has a fixed size, so a row left out would still compile, shift the later ones and leave a
// null caption at the end.
struct OperatorRow {
    const char *caption;
    bool needsValue;
};

// Captions 14 and 15 end with one blank, which tells them from 12 and 13.
constexpr OperatorRow kOperators[kFilterOperatorCount] = {
    {"=", true},           {"<>", true},           {"<", true},           {"<=", true},
    {">", true},           {">=", true},           {"začíná", true},      {"nezačíná", true},
    {"končí", true},       {"nekončí", true},      {"obsahuje", true},    {"neobsahuje", true},
    {"je prázdné", false}, {"není prázdné", false}, {"je prázdné ", false}, {"není prázdné ", false},
    {"= dnešní datum", false}, {"<> dnešní datum", false}, {"> dnešní datum", false},
    {">= dnešní datum", false}, {"< dnešní datum", false}, {"<= dnešní datum", false},
};

// Shares its index with kConjunctionSQL. Both texts are also accepted as stored values by
// findFilterConjunction, so changing one makes filters saved with it unreadable.
constexpr const char *kConjunctionCaptions[] = {"každá", "alespoň jedna", "žádná"};
// listCondition treats index 2 as the negated conjunction by number, so the order here must stay.
constexpr const char *kConjunctionSQL[] = {"AND", "OR", "AND NOT"};

// The translated captions, at the same indexes as kOperators and kConjunctionCaptions.
struct Captions {
    QString operators[kFilterOperatorCount];
    QString conjunctions[3];
};

// Created on first use, so it is ready whenever the first caller comes. The mutex is not
// recursive: code that holds it must not call filterOperatorCaption or filterConjunctionCaption,
// which take it themselves.
QMutex &captionsLock()
{
    static QMutex m;
    return m;
}

// The catalogue is asked for the trimmed caption, so operators 12 and 14 share one translation and
// differ only by the blank put back afterwards.
Captions loadCaptions()
{
    Captions c;
    for (int i = 0; i < kFilterOperatorCount; ++i) {
        const QString original = QString::fromUtf8(kOperators[i].caption);
        // A translation keeps the trailing blank that tells 14 and 15 apart.
        QString t = gtr(original.trimmed());
        // Without this blank findFilterOperatorByCaption would find 12 for a translated caption of
        // 14, because it returns the first match.
        if (original.endsWith(u' ') && !t.endsWith(u' '))
            t += u' ';
        c.operators[i] = t;
    }
    for (int i = 0; i < 3; ++i)
        c.conjunctions[i] = gtr(kConjunctionCaptions[i]);
    return c;
}

// Hands out a reference to the shared table, so callers hold captionsLock for as long as they read
// or replace it.
Captions &captions()
{
    static Captions c = loadCaptions();
    return c;
}

QString storedTextOf(const TGConfigurationContainer &c, const QString &key)
{
    return c.currentGetStringDefault(key, QString());
}

// Only a stored boolean that is true counts. With the key missing, or holding a value of another
// type, the line is treated as a field condition.
bool isOwnCondition(const TGConfigurationContainer &c)
{
    const TGConfigurationContainer *e = c.currentFindElement(FilterKeys::IsOwnCondition);
    return e && e->isBoolean() && e->readAsBoolean();
}

// Being [[noreturn]], it lets valueLiteral end a branch with it and needs no dummy return value
// there.
[[noreturn]] void badValue(const QString &value, const QString &what)
{
    throw EFilterConditionError(QStringLiteral("Hodnotu \"%1\" nelze převést na %2!").arg(value, what));
}

// The value of a field condition as a validated literal of the field's type.
QString valueLiteral(TFieldType type, const QString &value, const TDBConnectionInfo &dialect)
{
    const QString trimmed = value.trimmed();
    // The number is parsed and printed again, so the SQL holds only digits and a sign: " 0012 "
    // becomes 12. An empty value fails to parse and is refused.
    if (isIntegerType(type)) {
        bool ok = false;
        const qint64 n = trimmed.toLongLong(&ok);
        if (!ok)
            badValue(value, QStringLiteral("číslo"));
        return QString::number(n);
    }
    if (type == TFieldType::Float || type == TFieldType::Currency || type == TFieldType::BCD) {
        QString t = trimmed;
        // The user types the separator of the script format, while the C locale reads a point.
        // With a comma as separator, "1,5" becomes "1.5" and then the number 1.5.
        t.replace(TScriptFormatSettings::defaults().decimalSeparator, u'.');
        bool ok = false;
        const double d = QLocale::c().toDouble(t, &ok);
        // The parser accepts words such as "inf" and "nan", which have no numeric literal in SQL.
        if (!ok || !std::isfinite(d))
            badValue(value, QStringLiteral("číslo"));
        return DB_VariantToSQLConst(dialect, d);
    }
    if (type == TFieldType::Boolean) {
        // The words are compared whole and without regard to case, so "ano" and "A" mean true,
        // while "an" is in neither list and raises an error.
        static const QStringList yes = QStringLiteral("TRUE;T;YES;Y;ANO;A;1").split(u';');
        static const QStringList no = QStringLiteral("FALSE;F;NO;NOT;NE;N;0").split(u';');
        if (yes.contains(trimmed, Qt::CaseInsensitive))
            return DB_VariantToSQLConst(dialect, true);
        if (no.contains(trimmed, Qt::CaseInsensitive))
            return DB_VariantToSQLConst(dialect, false);
        badValue(value, QStringLiteral("logickou hodnotu"));
    }
    if (type == TFieldType::Date || type == TFieldType::DateTime || type == TFieldType::TimeStamp) {
        TDateTime d = 0;
        // A date that parses to 0 is refused along with text that does not parse at all.
        if (!kvorix::script::tryStrToDateTime(trimmed, d, TScriptFormatSettings::defaults()) || d == 0)
            badValue(value, QStringLiteral("datum"));
        // The fraction of a TDateTime is the time of day. A value without one becomes a date
        // literal, a value such as 45000.5 (noon) a date and time literal.
        return d == std::trunc(d) ? DB_DateToSQLConst(dialect, false, d) : DB_DateTimeToSQLConst(dialect, false, d);
    }
    if (type == TFieldType::Time) {
        TDateTime t = 0;
        if (!kvorix::script::tryStrToTime(trimmed, t, TScriptFormatSettings::defaults()))
            badValue(value, QStringLiteral("čas"));
        return DB_VariantToSQLConst(dialect, dateTimeToQDateTime(t).time());
    }
    // Other types, texts among them, get the value as typed. It is not trimmed, since blanks may
    // be part of a text.
    return DB_VariantToSQLConst(dialect, value, false);
}

// Midnight of today moved by whole days. With context.today = 45000.75 the time is cut off to
// 45000, and daysAfter = 1 gives the literal for 45001.
QString todayLiteral(const TFilterSQLContext &context, int daysAfter)
{
    const TDateTime today = context.today != 0 ? std::trunc(context.today) : Date();
    return DB_DateToSQLConst(context.dialect, false, today + daysAfter);
}

// The name of the column an expression reads, without table and quotes
// ("o.\"Plat\"" reads PLAT); empty for anything but a name.
QString columnNameOf(const QString &expression)
{
    // Keeps what follows the last dot, so a table name or alias in front is dropped. The letter
    // case stays as written; checkFieldReadable raises it before comparing.
    QString name = expression.section(u'.', -1).trimmed();
    if (name.size() >= 2
        && ((name.startsWith(u'"') && name.endsWith(u'"')) || (name.startsWith(u'[') && name.endsWith(u']'))
            || (name.startsWith(u'`') && name.endsWith(u'`'))))
        name = name.mid(1, name.size() - 2);
    return name;
}

// A line or simple condition on a field tests its value: a field the user
// may not read gives nothing away by halving its range either.
void checkFieldReadable(const TField &field, const QSet<QString> &unreadableColumns)
{
    if (unreadableColumns.isEmpty())
        return;
    // Both names are tested because a query may rename a column: a field shown as PAY with the
    // origin o."Plat" is refused when PLAT is in the set. The message names the field, not the
    // column behind it.
    const QString column = columnNameOf(field.origin());
    if (unreadableColumns.contains(field.fieldName().toUpper())
        || (!column.isEmpty() && unreadableColumns.contains(column.toUpper())))
        throw EFilterConditionError(unreadableFilterFieldMessage(field.fieldName()));
}

// The field of the data set a line or an item of the simple form tests.
TField &filterField(TDataSet &dataSet, const QString &name)
{
    // A missing field is an error and not a skipped line, because leaving out one condition of an
    // AND list would let more rows through.
    if (TField *field = dataSet.findField(name))
        return *field;
    throw EFilterConditionError(QStringLiteral("Filtr testuje pole \"%1\", které seznam nemá!").arg(name));
}

// Holds the data set and the context by reference, so it must not outlive them.
// GetFilterSQLCondition uses it as a temporary for a single call.
struct ListBuilder {
    TDataSet &dataSet;
    const TGConfigurationContainer *parameters;
    const TFilterSQLContext &context;
    // What the names of own conditions stand for.
    TOwnConditionColumns columns;

    QString listCondition(const TGConfigurationContainer &list) const;
    QString lineCondition(const TGConfigurationContainer &line) const;
};

// The readability check comes before any SQL is built. The column is the field's origin where it
// has one, otherwise the plain field name.
QString ListBuilder::lineCondition(const TGConfigurationContainer &line) const
{
    TField &field = filterField(dataSet, storedTextOf(line, FilterKeys::FieldName));
    checkFieldReadable(field, context.unreadableColumns);
    const QString column = field.origin().isEmpty() ? field.fieldName() : field.origin();
    return filterFieldCondition(column, field.dataType(), filterConditionOperator(line),
                                storedTextOf(line, FilterKeys::LeftOperand), context, &field);
}

// Joins the lines of one list with its conjunction and calls itself for nested lists. Each piece
// is in parentheses before it is joined, so an OR inside a line cannot spread to its neighbours.
// With conjunction 2, two lines a and b give "NOT(a) AND NOT (b)".
QString ListBuilder::listCondition(const TGConfigurationContainer &list) const
{
    const int conjunction = findFilterConjunction(storedTextOf(list, FilterKeys::SpojkaSQL));
    if (conjunction < 0)
        throw EFilterConditionError(QStringLiteral("Spojka podmínek filtru \"%1\" není známa!")
                                        .arg(storedTextOf(list, FilterKeys::SpojkaSQL)));
    const QString word = filterConjunctionSQL(conjunction);
    const bool negated = conjunction == 2;
    QString result;
    // The count covers all elements, the conjunction key included, so it is an upper bound for the
    // line numbers. A list holding SpojkaSQL, Line0 and Line1 counts 3, and the search for Line2
    // finds nothing and is skipped.
    const int count = list.currentGetCountOfElements();
    for (int i = 0; i < count; ++i) {
        const TGConfigurationContainer *line = list.currentFindElement(FilterKeys::line(i));
        if (!line || !line->isContainer())
            continue;
        // A line that has a conjunction key of its own is a nested list. This is tested first, so
        // such a line is not read as a field or own condition.
        if (line->currentIndexOf(FilterKeys::SpojkaSQL) >= 0) {
            const QString nested = listCondition(*line);
            // A list without conditions adds nothing (not "()").
            if (nested.isEmpty())
                continue;
            // The first piece has no conjunction in front, so a negated list has to add its NOT
            // here. Later pieces get it from the word "AND NOT".
            if (result.isEmpty())
                result = negated ? QStringLiteral("NOT(") + nested + u')' : u'(' + nested + u')';
            else
                result += word + u'(' + nested + u')';
            continue;
        }
        QString condition;
        if (isOwnCondition(*line)) {
            QString own = storedTextOf(*line, FilterKeys::OwnCondition);
            // With no parameter container, or an empty one, the own condition goes on to the
            // checks as it was stored.
            if (parameters && parameters->currentGetCountOfElements() > 0)
                own = replaceSQLParametersByValues(context.dialect, *parameters, own);
            // Checked as the database will receive it, values in place.
            own = checkedOwnSQLCondition(own, context.dialect.platform(), columns);
            checkOwnSQLConditionColumns(own, context.dialect.platform(), context.unreadableColumns);
            condition = u'(' + own + u')';
        } else {
            condition = lineCondition(*line);
        }
        if (result.isEmpty())
            result = negated ? QStringLiteral("NOT") + condition : condition;
        else
            result += u' ' + word + u' ' + condition;
    }
    return result;
}

// Each item is named after the field it restricts, and the items are joined with AND. An emptiness
// test on a text field A and on a number B gives "((A='') OR (A IS NULL)) AND ((B IS NULL))".
QString simpleCondition(TDataSet &dataSet, const TGConfigurationContainer &simple, const TFilterSQLContext &context)
{
    QString result;
    const int count = simple.currentGetCountOfElements();
    for (int i = 0; i < count; ++i) {
        const TGConfigurationContainer *item = simple.currentGetElement(i);
        if (!item->isContainer())
            continue;
        TField &field = filterField(dataSet, simple.currentGetNameOfElement(i));
        checkFieldReadable(field, context.unreadableColumns);
        QString table, columnName;
        if (context.structure)
            context.structure->getTableAndFieldNameFromField(&field, table, columnName);
        QString column = field.origin().trimmed();
        // A field without an origin is named by the table and column that the structure gave for
        // it.
        if (column.isEmpty())
            column = table + u'.' + columnName;
        const TDBFieldKind kind = context.structure ? context.structure->getFieldType(table, columnName)
                                                    : TDBFieldKind::Unknown;
        // Only a column the structure reports as a string is also compared with ''. Without a
        // structure the kind is Unknown and the test is for NULL alone.
        const bool text = kind == TDBFieldKind::String;
        QString condition;
        // Types 1 and 2 test for empty and not empty, type 3 applies a range text. Any other type,
        // or a missing one (read as 0), adds no condition, though the field must still exist and
        // be readable.
        switch (item->currentGetIntegerDefault(FilterKeys::TypPodminky, 0)) {
        case 1:
            condition = text ? QStringLiteral("(%1='') OR (%1 IS NULL)").arg(column)
                             : QStringLiteral("(%1 IS NULL)").arg(column);
            break;
        case 2:
            condition = text ? QStringLiteral("NOT((%1='') OR (%1 IS NULL))").arg(column)
                             : QStringLiteral("NOT(%1 IS NULL)").arg(column);
            break;
        case 3: {
            const QString range = item->currentGetStringDefault(FilterKeys::RozsahHodnotVycet, QString());
            // The routine in the context writes the condition for the range. An empty range text
            // or an unset routine leaves the item without a condition.
            if (!range.isEmpty() && context.rangeCondition)
                condition = context.rangeCondition(column, range, kind);
            break;
        }
        default:
            break;
        }
        if (condition.isEmpty())
            continue;
        result += result.isEmpty() ? u'(' + condition + u')' : QStringLiteral(" AND (") + condition + u')';
    }
    return result;
}

} // namespace

QString FilterKeys::line(int index)
{
    return QStringLiteral("Line") + QString::number(index);
}

// The catalogue is read while the lock is held, so no reader sees a half replaced table.
void refreshFilterCaptions()
{
    QMutexLocker lock(&captionsLock());
    captions() = loadCaptions();
}

// Returns a copy made under the lock, so the caller's text stays valid after a later refresh. An
// index out of range gives an empty string.
QString filterOperatorCaption(int index)
{
    QMutexLocker lock(&captionsLock());
    return index >= 0 && index < kFilterOperatorCount ? captions().operators[index] : QString();
}

QString filterOperatorOriginalCaption(int index)
{
    return index >= 0 && index < kFilterOperatorCount ? QString::fromUtf8(kOperators[index].caption) : QString();
}

bool filterOperatorNeedsValue(int index)
{
    return index >= 0 && index < kFilterOperatorCount && kOperators[index].needsValue;
}

// The lock is taken anew for each caption and not held over the loop. Trailing blanks count in the
// comparison: "je prázdné" is 12 and "je prázdné " is 14, so callers must not trim the caption.
int findFilterOperatorByCaption(const QString &caption)
{
    for (int i = 0; i < kFilterOperatorCount; ++i)
        if (filterOperatorCaption(i) == caption)
            return i;
    for (int i = 0; i < kFilterOperatorCount; ++i)
        if (filterOperatorOriginalCaption(i) == caption)
            return i;
    return -1;
}

int filterConditionOperator(const TGConfigurationContainer &condition)
{
    const TGConfigurationContainer *index = condition.currentFindElement(FilterKeys::OperatorIndex);
    if (index && index->isInteger()) {
        const int i = index->readAsInteger();
        // An index outside the table does not fail at once: the caption stored beside it gets its
        // chance first.
        if (i >= 0 && i < kFilterOperatorCount)
            return i;
    }
    const QString caption = storedTextOf(condition, FilterKeys::Operator);
    const int i = findFilterOperatorByCaption(caption);
    if (i < 0)
        throw EFilterConditionError(QStringLiteral("Operátor podmínky filtru \"%1\" není znám!").arg(caption));
    return i;
}

// The original Czech caption is stored, not the translated one, so the filter can be read under
// another language. The index must lie within the table.
void storeFilterConditionOperator(TGConfigurationContainer &condition, int index)
{
    condition.currentSetInteger(FilterKeys::OperatorIndex, index, true);
    condition.currentSetString(FilterKeys::Operator, filterOperatorOriginalCaption(index), true);
}

// Operators 12 and 13 are not offered for any type, yet filters that hold them still resolve
// through filterConditionOperator. Types without a case of their own get the other operators in
// full.
QList<int> offeredFilterOperators(TFieldType type)
{
    QList<int> ops;
    auto range = [&ops](int from, int to) {
        for (int i = from; i <= to; ++i)
            ops.append(i);
    };
    switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString:
        range(0, 11);
        range(14, 15);
        break;
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::LargeInt:
    case TFieldType::Float:
        range(0, 5);
        range(14, 15);
        break;
    case TFieldType::Boolean:
        ops = {0, 1, 14, 15};
        break;
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        range(0, 5);
        range(14, 21);
        break;
    default:
        range(0, 11);
        range(14, 21);
        break;
    }
    return ops;
}

QString filterConjunctionCaption(int index)
{
    QMutexLocker lock(&captionsLock());
    return index >= 0 && index < 3 ? captions().conjunctions[index] : QString();
}

QString filterConjunctionSQL(int index)
{
    return index >= 0 && index < 3 ? QString::fromLatin1(kConjunctionSQL[index]) : QString();
}

// Matches exactly and in the original Czech only, unlike operators, whose translated captions are
// accepted too. An empty text gives -1.
int findFilterConjunction(const QString &stored)
{
    for (int i = 0; i < 3; ++i)
        if (stored == QLatin1String(kConjunctionSQL[i]) || stored == QString::fromUtf8(kConjunctionCaptions[i]))
            return i;
    return -1;
}

// The value is escaped first and the outer wildcards are added afterwards, so only those act as
// wildcards. For "50%" with both sides open the pattern is %50\%% in general and %50[%]% on Jet.
QString sqlLikeCondition(const TDBConnectionInfo &dialect, const QString &column, const QString &value,
                         bool anyBefore, bool anyAfter, bool negated, bool memo)
{
    const bool jet = dialect.platform() == dbpJet;
    QString pattern;
    for (const QChar c : value) {
        // Jet has no escape character here; a wildcard is taken literally inside brackets. Both
        // its own signs (*, ?, #) and those of standard SQL are covered.
        if (jet && (c == u'%' || c == u'_' || c == u'[' || c == u'*' || c == u'?' || c == u'#'))
            pattern += u'[' + QString(c) + u']';
        else if (!jet && (c == u'%' || c == u'_' || c == u'\\'))
            pattern += u'\\' + QString(c);
        else
            pattern += c;
    }
    if (anyBefore)
        pattern.prepend(u'%');
    if (anyAfter)
        pattern += u'%';
    // Firebird keeps the blanks that fill a CHAR column in LIKE: a pattern
    // anchored at the end sees the value without them.
    const QString tested = !anyAfter && !memo && dialect.platform() == dbpInterBase
        ? QStringLiteral("TRIM(TRAILING FROM ") + column + u')'
        : column;
    QString condition = tested + (negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
        + DB_VariantToSQLConst(dialect, pattern, false);
    // Names the backslash as the escape character, on which the pattern built above relies. The
    // brackets used for Jet need no such clause.
    if (!jet)
        condition += QStringLiteral(" ESCAPE '\\'");
    return condition;
}

// Builds one comparison and returns it in parentheses. The value is used only by the operators up
// to foNotContains; the others ignore it.
QString filterFieldCondition(const QString &column, TFieldType type, int op, const QString &value,
                             const TFilterSQLContext &context, const TField *field)
{
    const TDBConnectionInfo &dialect = context.dialect;
    const bool memo = isBlobType(type);
    QString text;
    switch (op) {
    case foEqual: case foNotEqual: case foLess: case foLessEqual: case foGreater: case foGreaterEqual: {
        // Indexed directly by the operator, so the signs must keep the order of foEqual (0) to
        // foGreaterEqual (5).
        static const char *const signs[] = {"=", "<>", "<", "<=", ">", ">="};
        const QString sign = QLatin1String(signs[op]);
        const QString literal = valueLiteral(type, value, dialect);
        // Ordering texts may need a form that depends on the platform and the column, so
        // textOrderComparison is asked first. If it returns nothing, the plain comparison below is
        // used.
        if (isTextType(type) && op != foEqual && op != foNotEqual && !dialect.isAbsent())
            text = textOrderComparison(context.connection, dialect.platform(), column, sign, value,
                                       field ? field->baseTableName() : QString(), field ? field->size() : 0,
                                       field && field->dataSet() ? field->dataSet()->sqlLines() : QStringList());
        if (text.isEmpty())
            text = column + u' ' + sign + u' ' + literal;
        break;
    }
    case foStarts: case foNotStarts:
        text = sqlLikeCondition(dialect, column, value, false, true, op == foNotStarts, memo);
        break;
    case foEnds: case foNotEnds:
        text = sqlLikeCondition(dialect, column, value, true, false, op == foNotEnds, memo);
        break;
    case foContains: case foNotContains:
        text = sqlLikeCondition(dialect, column, value, true, true, op == foNotContains, memo);
        break;
    case foEqualsNull:
        text = column + QStringLiteral(" = NULL");
        break;
    case foNotEqualsNull:
        text = column + QStringLiteral(" <> NULL");
        break;
    case foIsNull:
        text = column + QStringLiteral(" IS NULL");
        break;
    case foIsNotNull:
        text = QStringLiteral("NOT(") + column + QStringLiteral(" IS NULL)");
        break;
    case foToday:
        // A half-open range and not an equality, so a column with a time of day matches too: 14:30
        // today lies between midnight today and midnight tomorrow.
        text = QStringLiteral("(%1 >= %2) AND (%1 < (%3))").arg(column, todayLiteral(context, 0), todayLiteral(context, 1));
        break;
    case foNotToday:
        // The exact opposite range for rows that have a date. A NULL column makes both comparisons
        // unknown, so such a row passes neither this test nor foToday.
        text = QStringLiteral("(%1 < %2) OR (%1 >= (%3))").arg(column, todayLiteral(context, 0), todayLiteral(context, 1));
        break;
    case foAfterToday:
    case foUntilToday:
        // Both compare with tomorrow's midnight: "after today" starts there, and "until today"
        // ends just before it, which keeps every time of today.
        text = column + (op == foAfterToday ? QStringLiteral(" >= ") : QStringLiteral(" < ")) + todayLiteral(context, 1);
        break;
    case foFromToday:
    case foBeforeToday:
        text = column + (op == foFromToday ? QStringLiteral(" >= ") : QStringLiteral(" < ")) + todayLiteral(context, 0);
        break;
    default:
        throw EFilterConditionError(QStringLiteral("Operátor podmínky filtru \"%1\" není znám!").arg(op));
    }
    // The parentheses are part of the contract: listCondition puts NOT directly in front of the
    // first line, and foNotToday contains an OR.
    return u'(' + text + u')';
}

bool filterHoldsOwnCondition(const TGConfigurationContainer &filter)
{
    const TGConfigurationContainer *root = filter.currentFindElement(FilterKeys::Line0);
    if (!root || !root->isContainer())
        return false;
    // Without recursion: a file may nest lists as deep as it likes.
    std::vector<const TGConfigurationContainer *> pending{root};
    while (!pending.empty()) {
        const TGConfigurationContainer *node = pending.back();
        pending.pop_back();
        if (isOwnCondition(*node))
            return true;
        // Goes through all child containers and not just those named Line followed by a number, so
        // a condition that listCondition would skip is found as well.
        for (int i = 0; i < node->currentGetCountOfElements(); ++i)
            if (const TGConfigurationContainer *child = node->currentGetElement(i); child->isContainer())
                pending.push_back(child);
    }
    return false;
}

QString unreadableFilterFieldMessage(const QString &field)
{
    return QStringLiteral("Filtr nesmí číst sloupec \"%1\", na jehož čtení nemáte právo!").arg(field);
}

// Checks the stored filter without building SQL, so it needs no valid operators or values. Own
// conditions are checked as stored, with their parameters not yet filled in.
void checkFilterReadsReadableColumns(TDataSet &dataSet, const TGConfigurationContainer &filter,
                                     const TFilterSQLContext &context)
{
    if (context.unreadableColumns.isEmpty())
        return;
    // Every line, used or not, of lists nested as deep as a file likes.
    std::vector<const TGConfigurationContainer *> pending;
    if (const TGConfigurationContainer *root = filter.currentFindElement(FilterKeys::Line0); root && root->isContainer())
        pending.push_back(root);
    while (!pending.empty()) {
        const TGConfigurationContainer *node = pending.back();
        pending.pop_back();
        if (isOwnCondition(*node)) {
            checkOwnSQLConditionColumns(storedTextOf(*node, FilterKeys::OwnCondition), context.dialect.platform(),
                                        context.unreadableColumns);
        } else if (node->currentIndexOf(FilterKeys::FieldName) >= 0) {
            const QString name = storedTextOf(*node, FilterKeys::FieldName);
            if (const TField *field = dataSet.findField(name))
                checkFieldReadable(*field, context.unreadableColumns);
            else if (context.unreadableColumns.contains(name.toUpper()))
                throw EFilterConditionError(unreadableFilterFieldMessage(name));
        }
        for (int i = 0; i < node->currentGetCountOfElements(); ++i)
            if (const TGConfigurationContainer *child = node->currentGetElement(i); child->isContainer())
                pending.push_back(child);
    }
    // The simple form is checked even when a condition tree exists, although GetFilterSQLCondition
    // would then use the tree alone.
    if (const TGConfigurationContainer *simple = filter.currentFindElement(FilterKeys::SimpleFilter);
        simple && simple->isContainer())
        for (int i = 0; i < simple->currentGetCountOfElements(); ++i) {
            if (!simple->currentGetElement(i)->isContainer())
                continue;
            const QString name = simple->currentGetNameOfElement(i);
            if (const TField *field = dataSet.findField(name))
                checkFieldReadable(*field, context.unreadableColumns);
            else if (context.unreadableColumns.contains(name.toUpper()))
                throw EFilterConditionError(unreadableFilterFieldMessage(name));
        }
}

QString GetFilterSQLCondition(TDataSet &dataSet, const TGConfigurationContainer &filter,
                              const TGConfigurationContainer *parameters, const TFilterSQLContext &context)
{
    // The tree takes precedence as soon as Line0 is a container. If its lists hold no conditions
    // the result is empty, and the simple form is not consulted.
    if (const TGConfigurationContainer *root = filter.currentFindElement(FilterKeys::Line0);
        root && root->isContainer()) {
        // The columns for own conditions are looked up only when the tree holds one; field lines
        // do not use them.
        const bool holdsOwnCondition = filterHoldsOwnCondition(filter);
        const QString condition =
            ListBuilder{dataSet, parameters, context,
                        holdsOwnCondition ? ownConditionColumnsOf(dataSet, context.structure) : TOwnConditionColumns{}}
                .listCondition(*root);
        // Each own condition is bounded, and so is the whole: a filter may hold
        // any number of them, nested as deep as its lists go.
        if (holdsOwnCondition)
            checkOwnSQLConditionSize(condition, context.dialect.platform());
        return condition;
    }
    if (const TGConfigurationContainer *simple = filter.currentFindElement(FilterKeys::SimpleFilter);
        simple && simple->isContainer())
        return simpleCondition(dataSet, *simple, context);
    return {};
}
