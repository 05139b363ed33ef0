/*
 * Decides whether a script may still reach the object behind its handle. instance() is the gate:
 * it answers nullptr after free(), once the guard is gone or when a class validator refuses, and
 * instanceAs() and free() both ask it. The handle itself lives until release() drops the last
 * reference.
 */
#include "TScriptObject.h"

#include "TScriptClass.h"

TScriptObject::TScriptObject(void *instance, const TScriptClass *cls, bool owned, QObject *guard)
    : m_instance(instance), m_identity(instance), m_class(cls), m_guard(guard), m_guarded(guard != nullptr), m_owned(owned)
{
}

TScriptObject *TScriptObject::create(void *instance, const TScriptClass *cls, bool owned, QObject *guard)
{
    if (!guard && instance && cls)
        guard = cls->asQObject(instance);
    auto *o = new TScriptObject(instance, cls, owned, guard);
    o->m_freeWithLastReference = owned && cls && cls->freedWhenUnreachable();
    return o;
}

void *TScriptObject::instance() const
{
    if (m_freed || !m_instance)
        return nullptr;
    if (m_guarded) {
        // A null QPointer alone could also mean that there was no guard; m_guarded tells the two
        // apart.
        if (!m_guard)
            return nullptr;
        for (const TScriptClass *c = m_class; c; c = c->parent())
            if (c->validator && !c->validator(m_instance, m_guard.data()))
                return nullptr;
    }
    return m_instance;
}

void *TScriptObject::instanceAs(const TScriptClass *target) const
{
    void *p = instance();
    if (!p)
        return nullptr;
    for (const TScriptClass *c = m_class; c; c = c->parent()) {
        if (c == target)
            return p;
        // A base may lie at another address than the derived object, so the pointer is converted
        // at each step up.
        if (c->parent())
            p = c->toParent(p);
    }
    return nullptr;
}

void TScriptObject::free()
{
    if (m_freed)
        return;
    // Read before m_freed is set, since instance() answers nullptr afterwards. Setting the flag
    // before destroy() makes a nested free() return at once.
    void *p = instance();
    m_freed = true;
    if (m_owned && p && m_class)
        m_class->destroy(p);
    m_instance = nullptr;
}

void TScriptObject::lastReferenceGone()
{
    if (m_freeWithLastReference)
        free();
    delete this;
}
