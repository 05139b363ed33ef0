#pragma once
// The static types of the script language: every expression has one, known when
// the script compiles, so the compiled program converts and checks nothing that
// the compiler could decide.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class TScriptClass;

namespace kvorix::script {

enum class TypeKind : quint8 {
    Void,
    Boolean,
    Integer,  // every ordinal number; its width is in IntWidth
    Char,     // one UTF-16 code unit, an ordinal
    Enum,     // an enumeration: an ordinal with named values
    Float,    // Double, Extended, Real, Single
    Currency, // fixed point, four decimals, kept scaled in 64 bits
    DateTime, // a day number; a Float that becomes a date in a Variant
    String,
    Variant,
    Set,      // a set of an enumeration, of characters or of ordinals 0 to 255: a bit mask up to
              // 64 elements, a text of 16 code units holding its bits beyond (isWideSet)
    Class,    // an object reference of a class (or nil)
    Array,    // static (bounds known) or dynamic (length set at run time)
    OpenArray,// a parameter "array of T" or "array of const" (elem null)
    Nil,      // the type of the literal nil
    ClassRef, // a class named in an expression (TStringList.Create, "on E: Exception")
};

// How an integer is stored: what an assignment to a variable of the type keeps.
enum class IntWidth : quint8 { S8, U8, S16, U16, S32, U32, S64 };

struct ScriptType {
    TypeKind kind = TypeKind::Void;
    IntWidth width = IntWidth::S64;
    bool single = false;           // Float: rounded to single precision when stored
    QString name;                  // as declared ("Integer", "TStringList", "array of Integer")
    const TScriptClass *cls = nullptr; // Class, ClassRef
    const ScriptType *elem = nullptr;  // Array, OpenArray: item type; Set: base type
    const ScriptType *index = nullptr; // static Array: its index type when an enumeration, Char or Boolean
    qint64 low = 0, high = -1;     // static array bounds; Enum and Set base range
    bool dynamic = false;          // Array: dynamic
    QStringList enumNames;         // Enum: the value names in order

    bool isOrdinal() const
    {
        return kind == TypeKind::Integer || kind == TypeKind::Char || kind == TypeKind::Enum
            || kind == TypeKind::Boolean;
    }
    bool isNumeric() const
    {
        return kind == TypeKind::Integer || kind == TypeKind::Float || kind == TypeKind::Currency
            || kind == TypeKind::DateTime;
    }
    bool isReal() const { return kind == TypeKind::Float || kind == TypeKind::DateTime; }
    // Kept in a value that needs destruction (text, object, array, variant).
    bool isManaged() const
    {
        return kind == TypeKind::String || kind == TypeKind::Variant || kind == TypeKind::Class
            || kind == TypeKind::Array;
    }
};

// The built-in types.
namespace types {
extern const ScriptType Void, Boolean, Integer, Int64, Cardinal, SmallInt, ShortInt, Byte, Word, Char, Double,
    Single, Currency, DateTime, String, Variant, Nil, ArrayOfConst, ByteSet, WideByteSet;
}

// A set whose elements reach beyond 63: kept as a text of kWideSetUnits code
// units, element n being bit n % 16 of unit n / 16.
constexpr int kWideSetUnits = 16;
constexpr qint64 kMaxSetElement = kWideSetUnits * 16 - 1;
inline bool isWideSet(const ScriptType *t)
{
    return t->kind == TypeKind::Set && t->high > 63;
}

// The range of values an integer of the width holds, and a value cut to it.
qint64 wrapInteger(qint64 value, IntWidth width);
inline qint64 storeInteger(qint64 value, IntWidth width)
{
    return width == IntWidth::S64 ? value : wrapInteger(value, width);
}
qint64 lowOf(const ScriptType &t);
qint64 highOf(const ScriptType &t);

// Whether two types are the same for var parameters and array items.
bool sameType(const ScriptType *a, const ScriptType *b);
// The name shown in messages ("Integer", "String", "TStringList").
QString typeName(const ScriptType *t);

} // namespace kvorix::script
