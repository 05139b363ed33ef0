/*
 * Holds one constant object for each built-in type and answers questions about types: how a number
 * is cut to a width, which range a type has, whether two types match and what a type is called.
 * Composite types point to their element type and do not own it, so sameType and typeName follow
 * elem downwards. Fields left at their defaults carry meaning, above all low 0 with high -1, an
 * empty range that tells a plain integer from a subrange.
 */
#include "ScriptTypes.h"

#include "TScriptClass.h"

#include <limits>

namespace kvorix::script {

namespace {
ScriptType make(TypeKind kind, const char *name, IntWidth width = IntWidth::S64)
{
    ScriptType t;
    t.kind = kind;
    t.name = QString::fromLatin1(name);
    t.width = width;
    return t;
}
ScriptType makeSingle()
{
    ScriptType t = make(TypeKind::Float, "Single");
    t.single = true;
    return t;
}
ScriptType makeChar()
{
    ScriptType t = make(TypeKind::Char, "Char", IntWidth::U16);
    // lowOf and highOf use the width only for Integer, so a Char must carry its range itself.
    t.low = 0;
    t.high = 0xFFFF;
    return t;
}
ScriptType makeBoolean()
{
    ScriptType t = make(TypeKind::Boolean, "Boolean");
    t.low = 0;
    t.high = 1;
    return t;
}
ScriptType makeByteSet()
{
    ScriptType t = make(TypeKind::Set, "set of Byte");
    t.elem = &types::Byte;
    t.low = 0;
    // 63 is the highest element that fits a 64-bit mask, and it keeps isWideSet false.
    t.high = 63;
    return t;
}
// The type of a set constructor that names elements beyond 63 ([1, 200]).
ScriptType makeWideByteSet()
{
    ScriptType t = make(TypeKind::Set, "set of Byte");
    t.elem = &types::Byte;
    t.low = 0;
    // 16 * 16 - 1 = 255 makes isWideSet true. Nothing else tells this type from ByteSet, whose
    // name and element type it shares.
    t.high = kMaxSetElement;
    return t;
}
ScriptType makeArrayOfConst()
{
    // elem stays null, so sameType matches this type only with another open array that has no item
    // type.
    ScriptType t = make(TypeKind::OpenArray, "array of const");
    t.dynamic = true;
    return t;
}
} // namespace

namespace types {
const ScriptType Void = make(TypeKind::Void, "");
const ScriptType Boolean = makeBoolean();
const ScriptType Integer = make(TypeKind::Integer, "Integer", IntWidth::S32);
const ScriptType Int64 = make(TypeKind::Integer, "Int64", IntWidth::S64);
const ScriptType Cardinal = make(TypeKind::Integer, "Cardinal", IntWidth::U32);
const ScriptType SmallInt = make(TypeKind::Integer, "SmallInt", IntWidth::S16);
const ScriptType ShortInt = make(TypeKind::Integer, "ShortInt", IntWidth::S8);
const ScriptType Byte = make(TypeKind::Integer, "Byte", IntWidth::U8);
const ScriptType Word = make(TypeKind::Integer, "Word", IntWidth::U16);
const ScriptType Char = makeChar();
const ScriptType Double = make(TypeKind::Float, "Double");
const ScriptType Single = makeSingle();
const ScriptType Currency = make(TypeKind::Currency, "Currency");
const ScriptType DateTime = make(TypeKind::DateTime, "TDateTime");
const ScriptType String = make(TypeKind::String, "String");
const ScriptType Variant = make(TypeKind::Variant, "Variant");
const ScriptType Nil = make(TypeKind::Nil, "Pointer");
const ScriptType ArrayOfConst = makeArrayOfConst();
const ScriptType ByteSet = makeByteSet();
const ScriptType WideByteSet = makeWideByteSet();
} // namespace types

// The value is cut to the unsigned type of the width, then read as signed where needed: 300 as U8
// gives 44, 200 as S8 gives -56.
qint64 wrapInteger(qint64 value, IntWidth width)
{
    switch (width) {
    case IntWidth::S8: return qint8(quint8(value));
    case IntWidth::U8: return quint8(value);
    case IntWidth::S16: return qint16(quint16(value));
    case IntWidth::U16: return quint16(value);
    case IntWidth::S32: return qint32(quint32(value));
    case IntWidth::U32: return quint32(value);
    case IntWidth::S64: return value;
    }
    return value;
}

qint64 lowOf(const ScriptType &t)
{
    // A subrange 1..10 gives 1. A plain integer has the default low 0 above high -1 and goes on to
    // its width.
    if (t.kind == TypeKind::Integer && t.low <= t.high) // a subrange
        return t.low;
    if (t.kind == TypeKind::Integer) {
        switch (t.width) {
        case IntWidth::S8: return std::numeric_limits<qint8>::min();
        case IntWidth::S16: return std::numeric_limits<qint16>::min();
        case IntWidth::S32: return std::numeric_limits<qint32>::min();
        case IntWidth::S64: return std::numeric_limits<qint64>::min();
        // The unsigned widths start at 0.
        default: return 0;
        }
    }
    return t.low;
}

qint64 highOf(const ScriptType &t)
{
    if (t.kind == TypeKind::Integer && t.low <= t.high) // a subrange
        return t.high;
    if (t.kind == TypeKind::Integer) {
        switch (t.width) {
        case IntWidth::S8: return std::numeric_limits<qint8>::max();
        case IntWidth::U8: return std::numeric_limits<quint8>::max();
        case IntWidth::S16: return std::numeric_limits<qint16>::max();
        case IntWidth::U16: return std::numeric_limits<quint16>::max();
        case IntWidth::S32: return std::numeric_limits<qint32>::max();
        case IntWidth::U32: return std::numeric_limits<quint32>::max();
        case IntWidth::S64: return std::numeric_limits<qint64>::max();
        }
    }
    return t.high;
}

bool sameType(const ScriptType *a, const ScriptType *b)
{
    if (a == b)
        return true;
    if (!a || !b || a->kind != b->kind)
        return false;
    switch (a->kind) {
    // Bounds are not compared, so a subrange counts as the same type as another integer of its
    // width.
    case TypeKind::Integer: return a->width == b->width;
    case TypeKind::Float: return a->single == b->single;
    case TypeKind::Boolean:
    case TypeKind::Char:
    case TypeKind::Currency:
    case TypeKind::DateTime:
    case TypeKind::String:
    case TypeKind::Variant:
    case TypeKind::Nil: return true;
    case TypeKind::Class:
    case TypeKind::ClassRef: return a->cls == b->cls;
    case TypeKind::Array:
        // Static arrays must agree in bounds as well as items: array[0..4] and array[1..5] of
        // Integer differ, though both hold five. Dynamic arrays have no fixed bounds to compare.
        return a->dynamic == b->dynamic && sameType(a->elem, b->elem)
            && (a->dynamic || (a->low == b->low && a->high == b->high));
    case TypeKind::OpenArray: return sameType(a->elem, b->elem);
    // A narrow set is kept as a mask and a wide one as a text, so the two cannot stand for each
    // other.
    case TypeKind::Set: return sameType(a->elem, b->elem) && isWideSet(a) == isWideSet(b);
    case TypeKind::Enum: return false; // each declaration is its own type
    case TypeKind::Void: return true;
    }
    return false;
}

QString typeName(const ScriptType *t)
{
    if (!t)
        return QStringLiteral("?");
    // A declared name wins; types without one are spelled out from their parts, down through elem,
    // as in 'array[1..3] of array of Byte'.
    if (!t->name.isEmpty())
        return t->name;
    switch (t->kind) {
    case TypeKind::Array:
        if (t->dynamic)
            return QStringLiteral("array of %1").arg(typeName(t->elem));
        return QStringLiteral("array[%1..%2] of %3").arg(t->low).arg(t->high).arg(typeName(t->elem));
    case TypeKind::OpenArray:
        return t->elem ? QStringLiteral("array of %1").arg(typeName(t->elem)) : QStringLiteral("array of const");
    case TypeKind::Set: return QStringLiteral("set of %1").arg(typeName(t->elem));
    case TypeKind::Class: return t->cls ? t->cls->name() : QStringLiteral("TObject");
    case TypeKind::ClassRef: return QStringLiteral("class of %1").arg(t->cls ? t->cls->name() : QString());
    case TypeKind::Void: return QStringLiteral("procedure");
    default: return QStringLiteral("?");
    }
}

} // namespace kvorix::script
