#pragma once
// What a host routine receives when a script calls it: the arguments, already
// converted to the types its declaration names (so a String parameter holds
// text, an Integer parameter a number, a Char parameter a text of one
// character), the name the script called, and the engine. Var parameters are
// written back into the script's variables after the routine returns.

#include "TScriptObject.h"
#include "TScriptValue.h"

#include <typeinfo>

class TScriptClass;
class TScriptEngine;
struct TScriptFormatSettings;

class TScriptCall {
public:
    TScriptCall(TScriptEngine *engine, const QString &name, TScriptValue *args, int count)
        : m_engine(engine), m_name(name), m_args(args), m_count(count)
    {
    }

    int count() const { return m_count; }
    const TScriptValue &arg(int i) const { return m_args[i]; }
    const TScriptValue &operator[](int i) const { return m_args[i]; }
    // The routine's name as the script wrote it.
    const QString &name() const { return m_name; }
    TScriptEngine *engine() const { return m_engine; }
    const TScriptFormatSettings &formatSettings() const;

    QString asString(int i) const;
    qint64 asInt64(int i) const { return m_args[i].toInt64(); }
    int asInteger(int i) const { return int(m_args[i].toInt64()); }
    double asFloat(int i) const;
    bool asBoolean(int i) const { return m_args[i].toBoolean(); }
    TDateTime asDateTime(int i) const;
    // The first character of a Char parameter.
    QChar asChar(int i) const;
    // The object of a parameter as the C++ type T; nullptr for nil. An object
    // that is no longer valid raises the script's access error.
    template <class T>
    T *object(int i) const
    {
        return static_cast<T *>(objectAs(i, typeid(T)));
    }
    void *objectAs(int i, const std::type_info &type) const;

    // Refuses (with the script's EOutOfMemory) a text of n characters longer
    // than the engine lets a script build, or one that with what the run
    // holds would pass its memory limit; before the text is made.
    void checkStringLength(qint64 n) const;

    // Raises the refusal (TGException) of a routine that would reach past
    // what the host gave the script, where the engine forbids it
    // (TScriptEngine::setOutsideAccess); what says what the routine would do
    // ("otevřít vlastní spojení s databází").
    void requireOutsideAccess(const QString &what) const;

    // Stores the new value of a var parameter.
    void setVar(int i, const TScriptValue &value) { m_args[i] = value; }

    // A result that hands the script a new object, owned by the script's engine
    // (Free or the engine's end destroys it), or an object the host keeps.
    template <class T>
    TScriptValue newObject(T *instance) const
    {
        return makeObject(instance, typeid(T), true, nullptr);
    }
    template <class T>
    TScriptValue borrowedObject(T *instance, QObject *guard = nullptr) const
    {
        return makeObject(instance, typeid(T), false, guard);
    }
    TScriptValue makeObject(void *instance, const std::type_info &type, bool owned, QObject *guard) const;
    TScriptValue makeObject(void *instance, const TScriptClass *cls, bool owned, QObject *guard) const;

private:
    TScriptEngine *m_engine;
    const QString &m_name;
    TScriptValue *m_args;
    int m_count;
};
