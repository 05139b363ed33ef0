/*
 * Holds one script value as a type tag plus a 64-bit-wide union or a QString, and converts it
 * between types on request. The tag decides which union member is live, so copying, moving and
 * releasing branch on it: text is constructed and destroyed in place, objects and arrays are
 * counted, the rest is copied as raw bits. The conversions switch on the same tag, pass a
 * Reference on to the value it points to, and raise through cannotConvert when no rule fits.
 * Equality is built on top of those conversions.
 */
#include "TScriptValue.h"

#include "FormatRoutines.h"
#include "ScriptRuntime.h"
#include "TScriptObject.h"

#include <cmath>

using namespace kvorix::script;

namespace {

// Being noreturn lets the conversion switches end in this call without a return value. A Reference
// has been followed before this point, so the message names the type of the value behind it.
[[noreturn]] void cannotConvert(const TScriptValue &v, const char *target)
{
    raiseFault("EVariantTypeCastError", QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                            .arg(v.typeName(), QLatin1String(target)));
}

const TScriptFormatSettings &settingsOr(const TScriptFormatSettings *fs)
{
    return fs ? *fs : TScriptFormatSettings::defaults();
}

// Rounds by the current floating-point mode, by default halves to even: 2.5 gives 2 and 3.5 gives
// 4. The value v serves just for the error message.
qint64 roundToInt64(double d, const TScriptValue &v)
{
    const double r = std::nearbyint(d);
    // The limit is 2^63, the first double past the qint64 range, where the cast would be
    // undefined. The test is negated so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(r) < 9.2233720368547758e18))
        cannotConvert(v, "Int64");
    return qint64(r);
}

} // namespace

// Takes a counted reference of its own. A null pointer is kept as an Object value holding nil,
// which differs from Unassigned.
TScriptValue::TScriptValue(TScriptObject *object) noexcept : m_type(TScriptValueType::Object)
{
    m_o = object;
    if (object)
        object->addRef();
}

TScriptValue::TScriptValue(TScriptArray *array) noexcept : m_type(TScriptValueType::Array)
{
    m_a = array;
    if (array)
        array->addRef();
}

// copyFrom builds over the union without releasing anything, so the value starts out as an empty,
// unowned one.
TScriptValue::TScriptValue(const TScriptValue &other) : m_type(TScriptValueType::Unassigned)
{
    m_i = 0;
    copyFrom(other);
}

// Takes over the reference an object or array value holds, so no count changes.
TScriptValue::TScriptValue(TScriptValue &&other) noexcept : m_type(other.m_type)
{
    if (m_type == TScriptValueType::String) {
        new (&m_s) QString(std::move(other.m_s));
        // The union does not destroy its QString by itself; the moved-from text has to be ended by
        // hand before other is retagged, since an Unassigned value releases nothing.
        other.m_s.~QString();
    } else {
        // One 64-bit copy carries whichever plain member is live: integer, double, Boolean or
        // pointer.
        m_i = other.m_i;
    }
    other.m_type = TScriptValueType::Unassigned;
    other.m_i = 0;
}

TScriptValue &TScriptValue::operator=(const TScriptValue &other)
{
    // Without this test, assigning a value to itself would release the content that is about to be
    // copied.
    if (this != &other) {
        // Two texts can use QString's own assignment; in the other cases the old content must be
        // released before a different member is built in its place.
        if (m_type == TScriptValueType::String && other.m_type == TScriptValueType::String) {
            m_s = other.m_s;
        } else {
            release();
            m_type = TScriptValueType::Unassigned;
            copyFrom(other);
        }
    }
    return *this;
}

TScriptValue &TScriptValue::operator=(TScriptValue &&other) noexcept
{
    if (this != &other) {
        if (m_type == TScriptValueType::String && other.m_type == TScriptValueType::String) {
            m_s = std::move(other.m_s);
            other.m_s.~QString();
        } else {
            release();
            m_type = other.m_type;
            if (m_type == TScriptValueType::String) {
                new (&m_s) QString(std::move(other.m_s));
                other.m_s.~QString();
            } else {
                m_i = other.m_i;
            }
        }
        other.m_type = TScriptValueType::Unassigned;
        other.m_i = 0;
    }
    return *this;
}

// Precondition: this value owns nothing, or the old text or reference would leak. The tag is set
// last, once the content it describes exists.
void TScriptValue::copyFrom(const TScriptValue &other)
{
    switch (other.m_type) {
    case TScriptValueType::String:
        new (&m_s) QString(other.m_s);
        break;
    case TScriptValueType::Object:
        m_o = other.m_o;
        if (m_o)
            m_o->addRef();
        break;
    case TScriptValueType::Array:
        m_a = other.m_a;
        if (m_a)
            m_a->addRef();
        break;
    default:
        m_i = other.m_i;
        break;
    }
    m_type = other.m_type;
}

// Reached through release(), which calls it for tags from String on; the order of TScriptValueType
// therefore decides what gets released. Leaves an Unassigned value, so a second release does
// nothing.
void TScriptValue::releaseManaged() noexcept
{
    switch (m_type) {
    case TScriptValueType::String:
        m_s.~QString();
        break;
    case TScriptValueType::Object:
        if (m_o)
            m_o->release();
        break;
    case TScriptValueType::Array:
        if (m_a)
            m_a->release();
        break;
    default:
        break;
    }
    m_type = TScriptValueType::Unassigned;
    m_i = 0;
}

TScriptValue TScriptValue::null()
{
    TScriptValue v;
    v.m_type = TScriptValueType::Null;
    return v;
}

// Built as a Float and then retagged, as both types keep their number in m_d.
TScriptValue TScriptValue::dateTime(TDateTime value)
{
    TScriptValue v(value);
    v.m_type = TScriptValueType::DateTime;
    return v;
}

// Currency shares m_i with Integer, so only the tag tells them apart: 15000 is 1.5 as Currency.
TScriptValue TScriptValue::currencyScaled(qint64 scaled)
{
    TScriptValue v(scaled);
    v.m_type = TScriptValueType::Currency;
    return v;
}

TScriptValue TScriptValue::currency(double value)
{
    return currencyScaled(currencyFromDouble(value));
}

QString TScriptValue::typeName() const
{
    switch (m_type) {
    case TScriptValueType::Unassigned: return QStringLiteral("Empty");
    case TScriptValueType::Null: return QStringLiteral("Null");
    case TScriptValueType::Boolean: return QStringLiteral("Boolean");
    case TScriptValueType::Integer: return QStringLiteral("Int64");
    case TScriptValueType::Float: return QStringLiteral("Double");
    case TScriptValueType::Currency: return QStringLiteral("Currency");
    case TScriptValueType::DateTime: return QStringLiteral("Date");
    case TScriptValueType::String: return QStringLiteral("String");
    case TScriptValueType::Object: return QStringLiteral("Object");
    case TScriptValueType::Array: return QStringLiteral("Array");
    case TScriptValueType::Reference: return m_ref ? m_ref->typeName() : QStringLiteral("Empty");
    }
    return {};
}

// Text is tried as a word first, then as a number, so "TRUE" and "1" give true, "0" gives false
// and other text raises. Null, objects and arrays raise as well.
bool TScriptValue::toBoolean() const
{
    switch (m_type) {
    case TScriptValueType::Unassigned: return false;
    case TScriptValueType::Boolean: return m_b;
    case TScriptValueType::Integer:
    case TScriptValueType::Currency: return m_i != 0;
    case TScriptValueType::Float:
    case TScriptValueType::DateTime: return m_d != 0;
    case TScriptValueType::String: {
        if (m_s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (m_s.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (tryStrToFloat(m_s, d, TScriptFormatSettings::defaults()))
            return d != 0;
        cannotConvert(*this, "Boolean");
    }
    case TScriptValueType::Reference: return m_ref->toBoolean();
    default: cannotConvert(*this, "Boolean");
    }
}

qint64 TScriptValue::toInt64() const
{
    switch (m_type) {
    case TScriptValueType::Unassigned: return 0;
    case TScriptValueType::Boolean: return m_b ? -1 : 0;
    case TScriptValueType::Integer: return m_i;
    case TScriptValueType::Float:
    case TScriptValueType::DateTime: return roundToInt64(m_d, *this);
    case TScriptValueType::Currency: return roundToInt64(currencyToDouble(m_i), *this);
    case TScriptValueType::String: {
        qint64 i = 0;
        // Whole numbers are tried first because a double holds just 53 bits exactly. Text with a
        // fraction takes the second way and is rounded: 3.7 becomes 4.
        if (tryStrToInt64(m_s, i))
            return i;
        double d = 0;
        if (tryStrToFloat(m_s, d, TScriptFormatSettings::defaults()))
            return roundToInt64(d, *this);
        cannotConvert(*this, "Int64");
    }
    case TScriptValueType::Reference: return m_ref->toInt64();
    default: cannotConvert(*this, "Int64");
    }
}

double TScriptValue::toDouble(const TScriptFormatSettings *fs) const
{
    switch (m_type) {
    case TScriptValueType::Unassigned: return 0;
    case TScriptValueType::Boolean: return m_b ? -1 : 0;
    case TScriptValueType::Integer: return double(m_i);
    case TScriptValueType::Float:
    case TScriptValueType::DateTime: return m_d;
    case TScriptValueType::Currency: return currencyToDouble(m_i);
    case TScriptValueType::String: {
        double d = 0;
        if (tryStrToFloat(m_s, d, settingsOr(fs)))
            return d;
        cannotConvert(*this, "Double");
    }
    case TScriptValueType::Reference: return m_ref->toDouble(fs);
    default: cannotConvert(*this, "Double");
    }
}

qint64 TScriptValue::toCurrencyScaled(const TScriptFormatSettings *fs) const
{
    switch (m_type) {
    case TScriptValueType::Currency: return m_i;
    case TScriptValueType::Integer: return currencyFromDouble(double(m_i));
    case TScriptValueType::String: {
        qint64 scaled = 0;
        if (tryStrToCurr(m_s, scaled, settingsOr(fs)))
            return scaled;
        cannotConvert(*this, "Currency");
    }
    case TScriptValueType::Reference: return m_ref->toCurrencyScaled(fs);
    default: return currencyFromDouble(toDouble(fs));
    }
}

TDateTime TScriptValue::toDateTime(const TScriptFormatSettings *fs) const
{
    switch (m_type) {
    case TScriptValueType::String: {
        TDateTime d = 0;
        if (tryStrToDateTime(m_s, d, settingsOr(fs)))
            return d;
        cannotConvert(*this, "Date");
    }
    case TScriptValueType::Reference: return m_ref->toDateTime(fs);
    // A date is a day number, so a number converts unchanged: Integer 2 is day 2.0.
    default: return toDouble(fs);
    }
}

// Unassigned and null both give empty text, so the result cannot tell them from an empty string.
// Objects and arrays have no text form and raise.
QString TScriptValue::toString(const TScriptFormatSettings *fs) const
{
    switch (m_type) {
    case TScriptValueType::Unassigned:
    case TScriptValueType::Null: return {};
    case TScriptValueType::Boolean: return m_b ? QStringLiteral("True") : QStringLiteral("False");
    case TScriptValueType::Integer: return QString::number(m_i);
    case TScriptValueType::Float: return floatToStr(m_d, settingsOr(fs));
    case TScriptValueType::Currency: return currToStr(m_i, settingsOr(fs));
    case TScriptValueType::DateTime: return dateTimeToStr(m_d, settingsOr(fs));
    case TScriptValueType::String: return m_s;
    case TScriptValueType::Reference: return m_ref->toString(fs);
    default: cannotConvert(*this, "String");
    }
}

// The pointer is borrowed: no reference is added for the caller, who must keep the value alive or
// count the object.
TScriptObject *TScriptValue::toObject() const
{
    switch (m_type) {
    case TScriptValueType::Object: return m_o;
    case TScriptValueType::Unassigned:
    case TScriptValueType::Null: return nullptr;
    case TScriptValueType::Reference: return m_ref->toObject();
    default: cannotConvert(*this, "Object");
    }
}

bool operator==(const TScriptValue &a, const TScriptValue &b)
{
    using T = TScriptValueType;
    // Null is settled first because the numeric conversions below raise for it.
    if (a.type() == T::Null || b.type() == T::Null)
        return a.type() == b.type();
    if (a.type() == T::String && b.type() == T::String)
        return a.rawString() == b.rawString();
    // Unassigned counts as nil here, as toObject gives nullptr for both.
    if (a.type() == T::Object || b.type() == T::Object)
        return TScriptObject::same(a.toObject(), b.toObject());
    // Arrays are equal by identity, not by their items.
    if (a.type() == T::Array || b.type() == T::Array)
        return a.type() == b.type() && a.toArray() == b.toArray();
    if (a.type() == T::Unassigned && b.type() == T::Unassigned)
        return true;
    try {
        // Integers are compared as such, since 9007199254740993 and 9007199254740992 become the
        // same double.
        if (a.type() == T::Integer && b.type() == T::Integer)
            return a.rawInt() == b.rawInt();
        // Mixed types meet as numbers: Unassigned equals 0, and the text "5" equals 5. Text that
        // reads as no number raises, and the handler turns that into unequal.
        return a.toDouble() == b.toDouble();
    } catch (const TGException &) {
        return false;
    }
}
