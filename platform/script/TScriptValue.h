#pragma once
// The value a script variable of type Variant holds, and the form in which host
// routines receive their arguments and give their results: unassigned, null,
// Boolean, integer (64 bits), floating-point number, currency (scaled by 10000),
// date and time (a day number, see TDateTime), text, object reference, array.
// Conversions follow the platform's variant rules: a text converts to a number
// only when it reads as one, null converts to nothing but text and variants.

#include "ScriptMemory.h"
#include "TDateTime.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class TScriptObject;
class TScriptArray;
struct TScriptFormatSettings;

enum class TScriptValueType : quint8 {
    Unassigned,
    Null,
    Boolean,
    Integer,
    Float,
    Currency,
    DateTime,
    // Internal: a reference to another value (the slot of a var parameter).
    Reference,
    // From here on a value owns what it refers to.
    String,
    Object,
    Array,
};

class TScriptValue {
public:
    TScriptValue() noexcept : m_type(TScriptValueType::Unassigned) { m_i = 0; }
    TScriptValue(bool b) noexcept : m_type(TScriptValueType::Boolean) { m_i = 0; m_b = b; }
    TScriptValue(int i) noexcept : m_type(TScriptValueType::Integer) { m_i = i; }
    TScriptValue(qint64 i) noexcept : m_type(TScriptValueType::Integer) { m_i = i; }
    TScriptValue(double d) noexcept : m_type(TScriptValueType::Float) { m_d = d; }
    TScriptValue(const QString &s) : m_type(TScriptValueType::String) { new (&m_s) QString(s); }
    TScriptValue(QString &&s) noexcept : m_type(TScriptValueType::String) { new (&m_s) QString(std::move(s)); }
    TScriptValue(const char16_t *s) : TScriptValue(QString::fromUtf16(s)) {}
    // A char pointer would silently become a Boolean: say QStringLiteral or u"".
    TScriptValue(const char *) = delete;
    TScriptValue(QChar c) : TScriptValue(QString(c)) {}
    TScriptValue(TScriptObject *object) noexcept;
    TScriptValue(TScriptArray *array) noexcept;
    TScriptValue(const TScriptValue &other);
    TScriptValue(TScriptValue &&other) noexcept;
    ~TScriptValue() { release(); }
    TScriptValue &operator=(const TScriptValue &other);
    TScriptValue &operator=(TScriptValue &&other) noexcept;

    static TScriptValue null();
    static TScriptValue dateTime(TDateTime value);
    // A currency value from its scaled integer (value * 10000).
    static TScriptValue currencyScaled(qint64 scaled);
    // A currency value rounded from a number to four decimal places.
    static TScriptValue currency(double value);

    TScriptValueType type() const { return m_type; }
    bool isUnassigned() const { return m_type == TScriptValueType::Unassigned; }
    bool isNull() const { return m_type == TScriptValueType::Null; }
    // Unassigned or null.
    bool isEmpty() const { return m_type <= TScriptValueType::Null; }
    bool isString() const { return m_type == TScriptValueType::String; }
    bool isObject() const { return m_type == TScriptValueType::Object; }
    bool isNumeric() const
    {
        return m_type == TScriptValueType::Integer || m_type == TScriptValueType::Float
            || m_type == TScriptValueType::Currency || m_type == TScriptValueType::DateTime;
    }

    // Conversions; a value that does not convert raises EVariantTypeCastError
    // ("Could not convert variant of type (%s) into type (%s)"); text is read
    // and written with the given settings (the process-wide ones when none).
    bool toBoolean() const;
    qint64 toInt64() const;
    double toDouble(const TScriptFormatSettings *fs = nullptr) const;
    qint64 toCurrencyScaled(const TScriptFormatSettings *fs = nullptr) const;
    TDateTime toDateTime(const TScriptFormatSettings *fs = nullptr) const;
    QString toString(const TScriptFormatSettings *fs = nullptr) const;
    // The object, or nullptr for nil, unassigned and null.
    TScriptObject *toObject() const;
    TScriptArray *toArray() const { return m_type == TScriptValueType::Array ? m_a : nullptr; }

    // The platform's name of the variant type: "Empty", "Null", "Boolean", "Int64", "Double", ...
    QString typeName() const;

    // Direct access for values whose type is known (no checks).
    qint64 rawInt() const { return m_i; }
    double rawDouble() const { return m_d; }
    bool rawBool() const { return m_b; }
    const QString &rawString() const { return m_s; }

private:
    friend struct ScriptValueAccess;
    void release() noexcept
    {
        if (m_type >= TScriptValueType::String)
            releaseManaged();
    }
    void releaseManaged() noexcept;
    void copyFrom(const TScriptValue &other);

    TScriptValueType m_type;
    union {
        qint64 m_i;
        double m_d;
        bool m_b;
        TScriptObject *m_o;
        TScriptArray *m_a;
        TScriptValue *m_ref;
        QString m_s;
    };
};

// The variant equality of the platform: numbers by value, texts exactly, null
// equals only null.
bool operator==(const TScriptValue &a, const TScriptValue &b);
inline bool operator!=(const TScriptValue &a, const TScriptValue &b) { return !(a == b); }

// An array value: its items (each a value) and the index of the first one.
// Shared by reference and counted; a static array is copied when assigned.
// Its items' storage counts as memory the scripts hold (ScriptMemory.h).
class TScriptArray {
public:
    TScriptArray() = default;
    TScriptArray(qint64 low, std::vector<TScriptValue> items) : m_low(low), items(std::move(items)) { recharge(); }
    ~TScriptArray() { kvorix::script::chargeScriptMemory(-m_charged); }
    TScriptArray(const TScriptArray &) = delete;
    TScriptArray &operator=(const TScriptArray &) = delete;
    qint64 low() const { return m_low; }
    qint64 high() const { return m_low + qint64(items.size()) - 1; }
    qint64 length() const { return qint64(items.size()); }

    void addRef() { ++m_refs; }
    void release()
    {
        if (--m_refs == 0)
            delete this;
    }
    int refCount() const { return m_refs; }
    // Counts the items' storage again after they were resized.
    void recharge()
    {
        const qint64 now = qint64(items.capacity() * sizeof(TScriptValue));
        kvorix::script::chargeScriptMemory(now - m_charged);
        m_charged = now;
    }

private:
    int m_refs = 0;
    qint64 m_low = 0;
    qint64 m_charged = 0;

public:
    std::vector<TScriptValue> items;
};
