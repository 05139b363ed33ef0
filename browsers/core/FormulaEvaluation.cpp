// Values of formula nodes: operators with Null taken as the zero of the other
// operand's type, short-circuit and/or, if and case, the functions, and SQL
// sub-queries with their parameters bound to variables.

#include "FormulaElements.h"

#include "GDatutil.h"
#include "GNumbers.h"
#include "TDataSet.h"

#include <QLocale>
#include <cmath>

namespace {

const QString kNoNumber = QStringLiteral("Výraz nemá číselnou hodnotu");

QString typeName(TFormulaValue::Kind kind)
{
    switch (kind) {
    case TFormulaValue::Null: return QStringLiteral("Null");
    case TFormulaValue::Boolean: return QStringLiteral("Boolean");
    case TFormulaValue::Integer: return QStringLiteral("Int64");
    case TFormulaValue::Float: return QStringLiteral("Double");
    case TFormulaValue::Date: return QStringLiteral("Date");
    case TFormulaValue::String: return QStringLiteral("String");
    case TFormulaValue::Other: break;
    }
    return QStringLiteral("Unknown");
}

[[noreturn]] void conversionError(TFormulaValue::Kind from, const char *to)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(typeName(from), QLatin1String(to)));
}

// A text read as a number: a whole number when it is one, else a decimal
// number with a point or the locale's decimal separator.
bool parseNumber(const QString &text, TFormulaValue &out)
{
    // Whole numbers are tried first so that they stay exact; one too large for qint64 goes on to
    // the decimal reading. "12" gives an Integer, "1.5" a Float. On failure out is left untouched.
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok) {
        out = TFormulaValue::integer(i);
        return true;
    }
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    if (!ok)
        return false;
    out = TFormulaValue::floating(d);
    return true;
}

// The operand as a number for arithmetic and comparison (dates as day numbers,
// truth values as 1 and 0).
TFormulaValue numeric(const TFormulaValue &v)
{
    // Dates keep their kind, because arithmetic later decides from it whether the result is a
    // date. Callers must deal with Null beforehand; here it raises the conversion error, as
    // unreadable text does.
    switch (v.kind) {
    case TFormulaValue::Integer:
    case TFormulaValue::Float:
    case TFormulaValue::Date:
        return v;
    case TFormulaValue::Boolean:
        return TFormulaValue::integer(v.b ? 1 : 0);
    case TFormulaValue::String: {
        TFormulaValue n;
        if (!parseNumber(v.s, n))
            conversionError(v.kind, "Double");
        return n;
    }
    case TFormulaValue::Null:
    case TFormulaValue::Other:
        break;
    }
    conversionError(v.kind, "Double");
}

double asDouble(const TFormulaValue &n)
{
    return n.kind == TFormulaValue::Integer ? double(n.i) : n.f;
}

// The zero of a value's type, which a Null operand becomes.
TFormulaValue zeroOfType(const TFormulaValue &v)
{
    // A date's zero is an Integer, not a Date, so date + Null remains a date while Null - date
    // becomes a plain number. Two Nulls stay Null, so their sum is empty, not 0.
    switch (v.kind) {
    case TFormulaValue::Integer:
    case TFormulaValue::Float:
    case TFormulaValue::Date:
        return TFormulaValue::integer(0);
    case TFormulaValue::Boolean:
        return TFormulaValue::boolean(false);
    case TFormulaValue::String:
        return TFormulaValue::string(QString());
    case TFormulaValue::Null:
        return TFormulaValue::null();
    case TFormulaValue::Other:
        break;
    }
    throw TEvaluatorException(kNoNumber, 0);
}

// -1, 0 or 1.
int compareValues(const TFormulaValue &l, const TFormulaValue &r)
{
    if (l.isNull() && r.isNull())
        return 0;
    if (l.kind == TFormulaValue::String && r.kind == TFormulaValue::String) {
        if (l.s == r.s)
            return 0;
        // Collation may rank two different texts as equal; the plain character order then decides,
        // so that only identical texts give 0.
        const int c = QString::localeAwareCompare(l.s, r.s);
        return c < 0 ? -1 : (c > 0 ? 1 : (l.s < r.s ? -1 : 1));
    }
    if (l.kind == TFormulaValue::Boolean && r.kind == TFormulaValue::Boolean)
        return int(l.b) - int(r.b);
    if (l.kind == TFormulaValue::Other || r.kind == TFormulaValue::Other)
        throw TEvaluatorException(kNoNumber, 0);
    // From here on mixed kinds are compared as numbers: text "12" equals 12 and true equals 1. Two
    // integers are compared as such, since double cannot hold every whole number beyond 2^53.
    const TFormulaValue a = numeric(l), b = numeric(r);
    if (a.kind == TFormulaValue::Integer && b.kind == TFormulaValue::Integer)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = asDouble(a), y = asDouble(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The kind of the result follows from the operands: text for two strings under +, Float for a
// division, Integer for whole numbers that fit, a date where days are added or taken away,
// otherwise Float.
TFormulaValue arithmetic(int op, const TFormulaValue &l, const TFormulaValue &r)
{
    if (l.isNull() && r.isNull())
        return TFormulaValue::null();
    // Only + joins, and only two strings: "1" + "2" is "12", while "1" + 2 is 3 and "3" * "2" is
    // 6.
    if (op == opAdd && l.kind == TFormulaValue::String && r.kind == TFormulaValue::String)
        return TFormulaValue::string(l.s + r.s);
    const TFormulaValue a = numeric(l), b = numeric(r);
    const bool leftDate = a.kind == TFormulaValue::Date, rightDate = b.kind == TFormulaValue::Date;
    if (op == opDivide) {
        const double d = asDouble(b);
        if (d == 0)
            throw EZeroDivide(QStringLiteral("Floating point division by zero"));
        return TFormulaValue::floating(asDouble(a) / d);
    }
    // Whole numbers stay exact. A result that does not fit into 64 bits falls through to the
    // double calculation below, which trades the last digits for range.
    if (a.kind == TFormulaValue::Integer && b.kind == TFormulaValue::Integer) {
        qint64 result = 0;
        bool overflow = false;
        switch (op) {
        case opAdd: overflow = __builtin_add_overflow(a.i, b.i, &result); break;
        case opSubtract: overflow = __builtin_sub_overflow(a.i, b.i, &result); break;
        default: overflow = __builtin_mul_overflow(a.i, b.i, &result); break;
        }
        if (!overflow)
            return TFormulaValue::integer(result);
    }
    const double x = asDouble(a), y = asDouble(b);
    // A date plus 1 is the next day. A date minus a date is the Float number of days between them,
    // and a number minus a date is no date either.
    switch (op) {
    case opAdd:
        return leftDate || rightDate ? TFormulaValue::date(x + y) : TFormulaValue::floating(x + y);
    case opSubtract:
        return leftDate && !rightDate ? TFormulaValue::date(x - y) : TFormulaValue::floating(x - y);
    default:
        return TFormulaValue::floating(x * y);
    }
}

} // namespace

TFormulaValue TFormulaValue::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return boolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return integer(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return floating(v.toDouble());
    case QMetaType::QDateTime:
        return date(qDateTimeToDateTime(v.toDateTime()));
    case QMetaType::QDate:
        return date(qDateTimeToDateTime(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC)));
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // A time is the fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
        return date(t.msecsSinceStartOfDay() / 86400000.0);
    }
    case QMetaType::QString:
        return string(v.toString());
    default:
        break;
    }
    // An unsupported type is carried along as Other; it raises once it is compared, calculated
    // with or used as a condition, and toVariant turns it into an invalid QVariant.
    TFormulaValue r;
    r.kind = Other;
    return r;
}

QVariant TFormulaValue::toVariant() const
{
    switch (kind) {
    case Boolean: return b;
    case Integer: return i;
    case Float: return f;
    case Date: return dateTimeToQDateTime(f);
    case String: return s;
    case Null:
    case Other: break;
    }
    return {};
}

bool TFormulaEvaluation::truthValue(const TFormulaValue &v)
{
    switch (v.kind) {
    case TFormulaValue::Null:
        return false;
    case TFormulaValue::Boolean:
        return v.b;
    case TFormulaValue::Integer:
        return v.i != 0;
    case TFormulaValue::Float:
    case TFormulaValue::Date:
        return v.f != 0;
    case TFormulaValue::String: {
        // Text serves as a condition only as "true" or "false" in any case or as a number, so "0"
        // is false and "2" is true; other text raises the conversion error.
        const QString t = v.s.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        TFormulaValue n;
        if (!parseNumber(t, n))
            conversionError(v.kind, "Boolean");
        return asDouble(n) != 0;
    }
    case TFormulaValue::Other:
        break;
    }
    conversionError(v.kind, "Boolean");
}

TFormulaValue TFormulaEvaluation::operate(int op, TFormulaValue left, TFormulaValue right)
{
    // At most one side is replaced. The maximum of Null and -5 is therefore 0, not -5. A missing
    // left operand arrives as Null too, which makes the unary minus of a number a subtraction from
    // 0.
    if (left.isNull())
        left = zeroOfType(right);
    else if (right.isNull())
        right = zeroOfType(left);
    switch (op) {
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide:
        return arithmetic(op, left, right);
    case opLess: return TFormulaValue::boolean(compareValues(left, right) < 0);
    case opLessEqual: return TFormulaValue::boolean(compareValues(left, right) <= 0);
    case opGreater: return TFormulaValue::boolean(compareValues(left, right) > 0);
    case opGreaterEqual: return TFormulaValue::boolean(compareValues(left, right) >= 0);
    case opEqual: return TFormulaValue::boolean(compareValues(left, right) == 0);
    case opNotEqual: return TFormulaValue::boolean(compareValues(left, right) != 0);
    // On a tie both max and min return the right operand, which matters when equal values differ
    // in kind, such as 2 and 2.0.
    case opMax: return compareValues(left, right) > 0 ? left : right;
    case opMin: return compareValues(left, right) < 0 ? left : right;
    default: break;
    }
    throw TGException(methodErrorPrefix(QStringLiteral("TEvaluatorElement.GetOperatorValue")));
}

// Walks the tree recursively, so stack use grows with the height of the node. Nothing is stored in
// the nodes, and a later call reads the variables afresh.
TFormulaValue TFormulaEvaluation::value(const TEvaluatorElement *e)
{
    switch (e->kind) {
    case TEvaluatorElement::Constant:
        return e->constant;
    case TEvaluatorElement::Variable:
        return TFormulaValue::fromVariant(e->variable->getValue());
    case TEvaluatorElement::Condition:
        // Only the chosen branch is evaluated: if(x = 0; 0; 1 / x) does not divide when x is 0.
        return truthValue(value(e->condition)) ? value(e->thenBranch) : value(e->elseBranch);
    case TEvaluatorElement::Case:
        return caseValue(e);
    case TEvaluatorElement::SQL:
        return sqlValue(e);
    case TEvaluatorElement::Function:
        return functionValue(e);
    case TEvaluatorElement::CaseAlternative:
        break;
    case TEvaluatorElement::Operator:
        switch (e->op) {
        case opAnd:
            // The right operand is returned as it is, not turned into a Boolean; whoever needs a
            // truth value applies truthValue to it.
            return truthValue(value(e->left)) ? value(e->right) : TFormulaValue::boolean(false);
        case opOr:
            return truthValue(value(e->left)) ? TFormulaValue::boolean(true) : value(e->right);
        case opNot:
            // Logical for every operand: the truth value negated.
            return TFormulaValue::boolean(!truthValue(value(e->left)));
        case opAverage:
            // The left child yields the sum. The divisor is the count held in the node, so an item
            // that turns out Null still counts.
            return TFormulaValue::floating(floatArg(e->left) / double(e->itemCount));
        default:
            return operate(e->op, e->left ? value(e->left) : TFormulaValue::null(), value(e->right));
        }
    }
    throw TGException(methodErrorPrefix(QStringLiteral("TEvaluatorElement.GetValue")));
}

double TFormulaEvaluation::floatArg(const TEvaluatorElement *e)
{
    const TFormulaValue v = value(e);
    if (v.isNull())
        return 0;
    return asDouble(numeric(v));
}

TDateTime TFormulaEvaluation::dateArg(const TEvaluatorElement *e)
{
    // Null raises here, unlike in floatArg, where it is 0; as a date, 0 would pass for 30 December
    // 1899. Text is read as a number of days, not as a written date.
    const TFormulaValue v = value(e);
    if (v.isNull())
        conversionError(v.kind, "Date");
    return asDouble(numeric(v));
}

TFormulaValue TFormulaEvaluation::functionValue(const TEvaluatorElement *e)
{
    // Fractional counts are rounded first; in the default rounding mode halves go to the even
    // side, so 2.5 becomes 2 and 3.5 becomes 4.
    auto wholeNumber = [](double d) { return qint64(std::nearbyint(d)); };
    switch (e->op) {
    case opInt:
        return TFormulaValue::floating(double(FltRoundToIncrement(floatArg(e->left), -1, 1)));
    case opFrac: {
        const double x = floatArg(e->left);
        // The fraction keeps the sign: -1.25 gives -0.25, matching the -1 that opTrunc returns by
        // cutting towards zero.
        return TFormulaValue::floating(x - std::trunc(x));
    }
    case opTrunc:
        return TFormulaValue::floating(std::trunc(floatArg(e->left)));
    case opRound: {
        const double x = floatArg(e->left);
        if (!e->right)
            return TFormulaValue::floating(double(FltRoundToIncrement(x, 0, 1)));
        const qint64 digits = wholeNumber(floatArg(e->right));
        // Turns the digits into a rounding step: 2 gives 0.01, 0 gives 1 and -2 gives 100. At most
        // one of the loops runs, and the limit of 400 keeps a huge digit count from looping for
        // long.
        Extended increment = 1;
        for (qint64 i = 0; i < digits && i < 400; ++i)
            increment /= 10;
        for (qint64 i = 0; i < -digits && i < 400; ++i)
            increment *= 10;
        return TFormulaValue::floating(double(FltRoundToIncrement(x, 0, increment)));
    }
    case opRoundToIncrement: {
        const double x = floatArg(e->args[0]);
        const int direction = int(wholeNumber(floatArg(e->args[1])));
        const double increment = floatArg(e->args[2]);
        return TFormulaValue::floating(double(FltRoundToIncrement(x, direction, increment)));
    }
    case opDayOfWeek: {
        quint16 y, m, d;
        DecodeDate(dateArg(e->args[0]), y, m, d);
        const int isoDay = QDate(y, m, d).dayOfWeek(); // Monday 1 .. Sunday 7
        // Sunday 7 becomes 1, Monday 1 becomes 2 and Saturday 6 becomes 7.
        return TFormulaValue::integer(isoDay % 7 + 1);
    }
    case opDayOf:
        return TFormulaValue::integer(ExtractDay(dateArg(e->args[0])));
    case opMonthOf:
        return TFormulaValue::integer(ExtractMonth(dateArg(e->args[0])));
    case opYearOf:
        return TFormulaValue::integer(ExtractYear(dateArg(e->args[0])));
    case opIncDay: {
        const TDateTime d = dateArg(e->args[0]);
        // A date is a count of days, so a day step is a plain addition; 1.6 days are rounded to 2
        // first.
        return TFormulaValue::date(d + double(wholeNumber(floatArg(e->args[1]))));
    }
    case opIncMonth:
        return TFormulaValue::date(IncMonth(dateArg(e->args[0]), int(wholeNumber(floatArg(e->args[1])))));
    case opIncYear:
        return TFormulaValue::date(IncYear(dateArg(e->args[0]), int(wholeNumber(floatArg(e->args[1])))));
    default:
        break;
    }
    throw TGException(methodErrorPrefix(QStringLiteral("TEvaluatorElement.GetValue")));
}

// The selector is evaluated once, so a sub-query in it is not repeated for each alternative.
// Branches are linked by elseBranch and the alternatives of one branch by left; the first match
// wins, and its result is taken from the branch's first node. No match gives Null. With selector 5
// and branches 1, 3..7 and 5, the second branch is chosen.
TFormulaValue TFormulaEvaluation::caseValue(const TEvaluatorElement *e)
{
    if (!e->left)
        throw TGException(methodErrorPrefix(QStringLiteral("TEvaluatorElement.GetCaseValue")));
    const TFormulaValue selector = value(e->left);
    for (const TEvaluatorElement *branch = e->right; branch; branch = branch->elseBranch)
        for (const TEvaluatorElement *alt = branch; alt; alt = alt->left)
            if (findCase(alt, selector))
                return value(branch->thenBranch);
    return TFormulaValue::null();
}

bool TFormulaEvaluation::findCase(const TEvaluatorElement *alternative, const TFormulaValue &selector)
{
    if (!alternative->condition)
        throw TGException(QStringLiteral("Chyba v metodě TEvaluatorElement.FindCase - není spravně zadána podmínka"));
    // Equality goes through operate, so a Null selector matches the alternative 0.
    if (!alternative->isRange)
        return operate(opEqual, value(alternative->condition), selector).b;
    if (!alternative->secondValue)
        throw TGException(QStringLiteral("Chyba v metodě TEvaluatorElement.FindCase - není zadána druhá podmínka"));
    // Both ends belong to the range, and the upper one is evaluated only when the lower one holds.
    // A range of numbers that starts above its end matches nothing.
    return operate(opGreaterEqual, selector, value(alternative->condition)).b
        && operate(opLessEqual, selector, value(alternative->secondValue)).b;
}

TFormulaValue TFormulaEvaluation::sqlValue(const TEvaluatorElement *e)
{
    if (!e->connection)
        throw TEvaluatorException(QStringLiteral("Není nastavena ADOConnection"), 0);
    // Every ":name" is a parameter bound to the variable's current value; a
    // name that is no variable raises the variable error.
    QStringList names;
    TParameters::toPositional(e->sqlText, &names);
    // The values are read before the lookup because they are part of the cache key. This is
    // outside the try block, so a variable error passes on without the SQL message around it.
    QVariantList values;
    for (const QString &name : std::as_const(names))
        values.append(e->variables->getValueOf(name));
    // An entry is tied to the address of a node, so it must not outlive the tree it was made for.
    for (const auto &cached : m_owner.m_sqlCache)
        if (cached.node == e && cached.parameters == values)
            return cached.result;
    TFormulaValue result;
    try {
        TDataSet query(e->connection);
        query.setReadOnly(true);
        query.setSQL(e->sqlText);
        for (int i = 0; i < names.size(); ++i)
            query.parameters().paramByName(names.at(i)).setValue(values.at(i));
        query.open();
        if (query.fieldCount() != 1)
            throw TEvaluatorException(
                QStringLiteral("Je zadán nesprávný SQL výraz - výsledná tabulka musí mít jedno pole"), 0);
        // No row at all gives 0, whereas a row with an empty field gives Null.
        if (query.isEmpty()) {
            result = TFormulaValue::integer(0);
        } else {
            query.first();
            TField *f = query.field(0);
            result = f->isNull() ? TFormulaValue::null() : TFormulaValue::fromVariant(f->value());
            query.next();
            if (!query.eof())
                throw TEvaluatorException(
                    QStringLiteral("Je zadán nesprávný SQL výraz - výsledná tabulka má více záznamů"), 0);
        }
    } catch (const TEvaluatorException &) {
        // This handler must come first: TEvaluatorException derives from TGException, and the next
        // handler would put the general SQL message in front of the specific ones raised above.
        throw;
    } catch (const TGException &err) {
        throw TEvaluatorException(QStringLiteral("Je zadán nesprávný SQL výraz\r\n") + err.message(), 0);
    }
    // Reached only on success, so a failed query is not remembered. m_passOpen is not looked at
    // here; how long the entry lives is up to the owner.
    m_owner.m_sqlCache.push_back({e, values, result});
    return result;
}
