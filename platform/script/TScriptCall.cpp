/*
 * Turns the arguments of a script's call into C++ values and wraps C++ instances as script values
 * for its result. Conversions to text, numbers and dates use the engine's format settings, or the
 * defaults when the call has no engine. Objects pass both ways through the script class registered
 * for their C++ type, looked up in the engine's unit or, without an engine, in the global one.
 */
#include "TScriptCall.h"

#include "ScriptRuntime.h"
#include "TScriptClass.h"
#include "TScriptEngine.h"

using namespace kvorix::script;

const TScriptFormatSettings &TScriptCall::formatSettings() const
{
    return m_engine ? m_engine->formatSettings() : TScriptFormatSettings::defaults();
}

QString TScriptCall::asString(int i) const
{
    return m_args[i].toString(&formatSettings());
}

double TScriptCall::asFloat(int i) const
{
    return m_args[i].toDouble(&formatSettings());
}

TDateTime TScriptCall::asDateTime(int i) const
{
    return m_args[i].toDateTime(&formatSettings());
}

QChar TScriptCall::asChar(int i) const
{
    const QString s = asString(i);
    // An empty text gives a null QChar, since at(0) needs at least one character.
    return s.isEmpty() ? QChar() : s.at(0);
}

void TScriptCall::requireOutsideAccess(const QString &what) const
{
    if (!m_engine || m_engine->outsideAccess())
        return;
    throw TGException(QStringLiteral("Skript nesmí %1: spustil ho uživatel, který nesmí číst celou databázi, a skript "
                                     "smí pracovat jen s daty, která mu program předal. Takový skript spustí jen "
                                     "správce.")
                          .arg(what));
}

void TScriptCall::checkStringLength(qint64 n) const
{
    // Without an engine the bound is 1 << 28, or 268,435,456 characters; a text of exactly that
    // length passes.
    if (n > (m_engine ? m_engine->maxStringLength() : (1 << 28)))
        kvorix::script::raiseOutOfMemory();
    kvorix::script::reserveScriptText(n);
}

void *TScriptCall::objectAs(int i, const std::type_info &type) const
{
    TScriptObject *o = m_args[i].toObject();
    if (!o)
        return nullptr;
    const TScriptUnit &unit = m_engine ? m_engine->unit() : TScriptUnit::global();
    const TScriptClass *target = unit.findClass(type);
    // A descendant of the target passes too. The check matters because object<T>() casts the
    // returned void pointer to T without any test of its own.
    if (!target || !o->scriptClass()->inheritsFrom(target))
        raiseFault("EInvalidCast", QStringLiteral("Invalid class typecast"));
    return requireInstance(o, target);
}

TScriptValue TScriptCall::makeObject(void *instance, const std::type_info &type, bool owned, QObject *guard) const
{
    // Tested before the class lookup, so a null instance of an unregistered type gives nil and
    // raises nothing.
    if (!instance)
        return TScriptValue(static_cast<TScriptObject *>(nullptr));
    const TScriptUnit &unit = m_engine ? m_engine->unit() : TScriptUnit::global();
    const TScriptClass *cls = unit.findClass(type);
    if (!cls)
        raiseFault("Exception", QStringLiteral("No script class is registered for %1").arg(QLatin1String(type.name())));
    return makeObject(instance, cls, owned, guard);
}

TScriptValue TScriptCall::makeObject(void *instance, const TScriptClass *cls, bool owned, QObject *guard) const
{
    if (!instance)
        return TScriptValue(static_cast<TScriptObject *>(nullptr));
    TScriptObject *o = TScriptObject::create(instance, cls, owned, guard);
    TScriptValue v(o);
    // Only an owned object goes to the engine, which counts its size and sees to its end; a
    // borrowed one stays the host's to destroy.
    if (owned && m_engine)
        m_engine->adoptObject(o);
    return v;
}
