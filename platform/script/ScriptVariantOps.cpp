/*
 * Applies the script's operators to values whose type is known only when the script runs. Operands
 * are first followed through a reference. Arithmetic and comparison then deal with objects, arrays
 * and Null, and turn what is left into numbers with numeric unless two texts or two Booleans have
 * a rule of their own. In arithmetic the resulting types decide the method: whole numbers stay
 * whole except under Slash, Currency stays in scaled integers unless a Float takes part, and the
 * rest is computed in double.
 */
#include "ScriptVariantOps.h"

#include "FormatRoutines.h"
#include "ScriptRuntime.h"

#include <cmath>

namespace kvorix::script {

namespace {

using T = TScriptValueType;

const TScriptValue &deref(const TScriptValue &v)
{
    return v.type() == T::Reference ? *VA::ref(v) : v;
}

[[noreturn]] void invalidOp(const TScriptValue &a, const TScriptValue &b)
{
    raiseFault("EVariantError", QStringLiteral("Invalid variant operation (%1, %2)").arg(a.typeName(), b.typeName()));
}

double checkedFloat(double r)
{
    if (std::isnan(r))
        raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
    if (std::isinf(r))
        raiseFault("EOverflow", QStringLiteral("Floating point overflow"));
    return r;
}

bool isIntLike(const TScriptValue &v)
{
    return v.type() == T::Integer || v.type() == T::Boolean || v.type() == T::Unassigned;
}

qint64 intOf(const TScriptValue &v)
{
    return v.type() == T::Unassigned ? 0 : v.toInt64();
}

// A text operand read as a number: an integer when it is one.
TScriptValue numeric(const TScriptValue &v, const TScriptFormatSettings &fs)
{
    // The integer reading is tried first, so '12' stays exact and takes part in whole-number
    // arithmetic, while other texts are read as a double.
    if (v.type() == T::String) {
        qint64 i = 0;
        if (tryStrToInt64(v.rawString(), i))
            return TScriptValue(i);
        return TScriptValue(v.toDouble(&fs));
    }
    // True is -1, all bits set, so True and 6 gives 6 when a Boolean meets a number.
    if (v.type() == T::Boolean)
        return TScriptValue(qint64(v.rawBool() ? -1 : 0));
    if (v.type() == T::Unassigned)
        return TScriptValue(qint64(0));
    return v;
}

} // namespace

TScriptValue variantArith(Tok op, const TScriptValue &ra, const TScriptValue &rb, const TScriptFormatSettings &fs)
{
    const TScriptValue &a = deref(ra);
    const TScriptValue &b = deref(rb);
    // This stands before the Null test, so an object or array combined with Null raises an
    // exception and does not give Null.
    if (a.type() == T::Object || b.type() == T::Object || a.type() == T::Array || b.type() == T::Array)
        invalidOp(a, b);
    if (a.isNull() || b.isNull())
        return TScriptValue::null();

    switch (op) {
    case Tok::Plus:
        // At least one operand must be a text: '2' + '3' gives '23', while '2' + 3 and two
        // unassigned values go on to be added as numbers.
        if ((a.isString() || a.isUnassigned()) && (b.isString() || b.isUnassigned()) && (a.isString() || b.isString()))
            return TScriptValue(a.toString(&fs) + b.toString(&fs));
        break;
    case Tok::And:
    case Tok::Or:
    case Tok::Xor:
        if (a.type() == T::Boolean && b.type() == T::Boolean) {
            const bool x = a.rawBool(), y = b.rawBool();
            return TScriptValue(op == Tok::And ? (x && y) : op == Tok::Or ? (x || y) : (x != y));
        }
        [[fallthrough]];
    case Tok::Div:
    case Tok::Mod:
    case Tok::Shl:
    case Tok::Shr: {
        const quint64 x = quint64(numeric(a, fs).toInt64()), y = quint64(numeric(b, fs).toInt64());
        switch (op) {
        case Tok::And: return TScriptValue(qint64(x & y));
        case Tok::Or: return TScriptValue(qint64(x | y));
        case Tok::Xor: return TScriptValue(qint64(x ^ y));
        // Shifting by 64 or more is undefined in C++, so the count is taken modulo 64 and 65
        // shifts by 1. Shr below works on unsigned bits and so fills with zeros.
        case Tok::Shl: return TScriptValue(qint64(x << (y & 63)));
        case Tok::Shr: return TScriptValue(qint64(x >> (y & 63)));
        default: break;
        }
        if (y == 0)
            raiseFault("EDivByZero", QStringLiteral("Division by zero"));
        const qint64 sx = qint64(x), sy = qint64(y);
        // The lowest 64-bit integer divided by -1 does not fit in 64 bits, so -1 is handled apart,
        // by an unsigned negation that wraps.
        if (sy == -1)
            return TScriptValue(op == Tok::Div ? qint64(quint64(0) - x) : qint64(0));
        return TScriptValue(op == Tok::Div ? sx / sy : sx % sy);
    }
    default:
        break;
    }

    const TScriptValue x = numeric(a, fs), y = numeric(b, fs);
    if (op == Tok::Slash) {
        const double d = y.toDouble(&fs);
        const double n = x.toDouble(&fs);
        // Zero over zero has no value and counts as an invalid operation; another number over zero
        // counts as a division by zero.
        if (d == 0)
            raiseFault(n == 0 ? "EInvalidOp" : "EZeroDivide",
                       n == 0 ? QStringLiteral("Invalid floating point operation")
                              : QStringLiteral("Floating point division by zero"));
        return TScriptValue(checkedFloat(n / d));
    }
    if (isIntLike(x) && isIntLike(y)) {
        // The sums are done unsigned, where overflow wraps; in signed integers it would be
        // undefined.
        const quint64 p = quint64(intOf(x)), q = quint64(intOf(y));
        switch (op) {
        case Tok::Plus: return TScriptValue(qint64(p + q));
        case Tok::Minus: return TScriptValue(qint64(p - q));
        case Tok::Star: return TScriptValue(qint64(p * q));
        default: invalidOp(a, b);
        }
    }
    // A date plus or minus a number is a date again, but a date minus a date is a plain number of
    // days: 101.5 - 100 = 1.5.
    const bool dateResult = (x.type() == T::DateTime) != (y.type() == T::DateTime) && op != Tok::Star;
    if ((x.type() == T::Currency || y.type() == T::Currency) && x.type() != T::Float && y.type() != T::Float
        && !dateResult) {
        const qint64 p = x.toCurrencyScaled(&fs), q = y.toCurrencyScaled(&fs);
        switch (op) {
        case Tok::Plus: return TScriptValue::currencyScaled(qint64(quint64(p) + quint64(q)));
        case Tok::Minus: return TScriptValue::currencyScaled(qint64(quint64(p) - quint64(q)));
        case Tok::Star: {
            // Both factors are scaled by 10000, so the product is scaled twice and may need more
            // than 64 bits. For 1.5 * 0.0001 it is 15000 * 1; adding half gives 20000 and dividing
            // gives 2, which is 0.0002. The half takes the sign of the product, so negative
            // results round away from zero too.
            const __int128 prod = __int128(p) * q;
            const __int128 half = prod < 0 ? -5000 : 5000;
            return TScriptValue::currencyScaled(qint64((prod + half) / 10000));
        }
        default: invalidOp(a, b);
        }
    }
    const double p = x.toDouble(&fs), q = y.toDouble(&fs);
    double r = 0;
    switch (op) {
    case Tok::Plus: r = p + q; break;
    case Tok::Minus: r = p - q; break;
    case Tok::Star: r = p * q; break;
    default: invalidOp(a, b);
    }
    r = checkedFloat(r);
    return dateResult ? TScriptValue::dateTime(r) : TScriptValue(r);
}

TScriptValue variantNegate(const TScriptValue &ra, const TScriptFormatSettings &fs)
{
    const TScriptValue &a = deref(ra);
    if (a.isNull())
        return a;
    // The text '5' gives -5, and True, read as -1, gives 1.
    const TScriptValue x = numeric(a, fs);
    switch (x.type()) {
    case T::Integer: return TScriptValue(qint64(quint64(0) - quint64(x.rawInt())));
    case T::Currency: return TScriptValue::currencyScaled(qint64(quint64(0) - quint64(x.rawInt())));
    case T::DateTime: return TScriptValue::dateTime(-x.rawDouble());
    case T::Float: return TScriptValue(-x.rawDouble());
    default: invalidOp(a, a);
    }
}

TScriptValue variantNot(const TScriptValue &ra)
{
    const TScriptValue &a = deref(ra);
    if (a.isNull())
        return a;
    if (a.type() == T::Boolean)
        return TScriptValue(!a.rawBool());
    if (a.type() == T::String) {
        // The words true and false are negated as Booleans; what remains is inverted bit by bit
        // below, so not 5 is -6.
        if (a.rawString().compare(u"true", Qt::CaseInsensitive) == 0
            || a.rawString().compare(u"false", Qt::CaseInsensitive) == 0)
            return TScriptValue(!a.toBoolean());
    }
    return TScriptValue(qint64(~quint64(a.toInt64())));
}

bool variantCompare(Tok op, const TScriptValue &ra, const TScriptValue &rb, const TScriptFormatSettings &fs)
{
    const TScriptValue &a = deref(ra);
    const TScriptValue &b = deref(rb);
    // A comparison must answer yes or no, so Null does not spread as it does in variantArith: it
    // equals only Null, and less or greater is false even between two Nulls.
    if (a.isNull() || b.isNull()) {
        const bool bothNull = a.isNull() && b.isNull();
        if (op == Tok::Eq)
            return bothNull;
        if (op == Tok::NotEq)
            return !bothNull;
        return bothNull && (op == Tok::LtEq || op == Tok::GtEq);
    }
    int cmp = 0;
    if (a.type() == T::Object || b.type() == T::Object || a.type() == T::Array || b.type() == T::Array) {
        if (op != Tok::Eq && op != Tok::NotEq)
            invalidOp(a, b);
        const bool same = a.type() == T::Array || b.type() == T::Array
            ? (a.type() == b.type() && a.toArray() == b.toArray())
            : TScriptObject::same(a.toObject(), b.toObject());
        return op == Tok::Eq ? same : !same;
    } else if ((a.isString() || a.isUnassigned()) && (b.isString() || b.isUnassigned())) {
        // Two texts are compared by code units, so '10' comes before '9'; '10' against the number
        // 9 is compared as numbers below and is greater.
        cmp = a.toString(&fs).compare(b.toString(&fs));
    } else if (a.type() == T::Boolean && b.type() == T::Boolean) {
        cmp = int(a.rawBool()) - int(b.rawBool());
    } else {
        const TScriptValue x = numeric(a, fs), y = numeric(b, fs);
        // Integers are compared as such because a double holds only 53 bits exactly:
        // 9007199254740993 and 9007199254740992 would come out equal.
        if (x.type() == T::Integer && y.type() == T::Integer) {
            cmp = x.rawInt() < y.rawInt() ? -1 : x.rawInt() > y.rawInt() ? 1 : 0;
        } else {
            const double p = x.toDouble(&fs), q = y.toDouble(&fs);
            cmp = p < q ? -1 : p > q ? 1 : 0;
        }
    }
    switch (op) {
    case Tok::Eq: return cmp == 0;
    case Tok::NotEq: return cmp != 0;
    case Tok::Lt: return cmp < 0;
    case Tok::Gt: return cmp > 0;
    case Tok::LtEq: return cmp <= 0;
    case Tok::GtEq: return cmp >= 0;
    default: return false;
    }
}

} // namespace kvorix::script
