#pragma once
// The handle through which a script holds an object: the instance, its script
// class, and whether the script owns it. A handle outlives its instance: once
// the instance is freed (by the script's Free, by the engine that owns it, or
// by its host when a guard object goes), the handle answers nullptr and the
// script gets an error instead of reaching freed memory.

#include <QObject>
#include <QPointer>
#include <functional>

class TScriptClass;

class TScriptObject {
public:
    // A new handle with no references yet (a value holding it adds the first).
    // An owned instance is destroyed by the handle's class when freed; a guard
    // invalidates the handle when that QObject is destroyed.
    static TScriptObject *create(void *instance, const TScriptClass *cls, bool owned, QObject *guard = nullptr);

    // The instance, or nullptr once freed or no longer valid.
    void *instance() const;
    // The instance as the C++ type of the class given (an ancestor of the
    // object's class); nullptr when not valid or not related.
    void *instanceAs(const TScriptClass *target) const;
    const TScriptClass *scriptClass() const { return m_class; }
    // What two handles compare by: the instance they were made for (also after it was freed).
    const void *identity() const { return m_identity; }
    static bool same(const TScriptObject *a, const TScriptObject *b)
    {
        return (a ? a->m_identity : nullptr) == (b ? b->m_identity : nullptr);
    }
    bool owned() const { return m_owned; }
    bool freed() const { return m_freed; }
    QObject *guard() const { return m_guard.data(); }

    // Destroys an owned instance (a borrowed one is only let go); the handle stays.
    void free();
    // An owned instance of a class freed when unreachable (exceptions): freed
    // with the handle's last reference (unless the script freed it before);
    // the engine does not keep it.
    bool freesWithLastReference() const { return m_freeWithLastReference; }

    void addRef() { ++m_refs; }
    void release()
    {
        if (--m_refs == 0)
            lastReferenceGone();
    }

private:
    TScriptObject(void *instance, const TScriptClass *cls, bool owned, QObject *guard);
    void lastReferenceGone();

    int m_refs = 0;
    void *m_instance;
    const void *m_identity;
    const TScriptClass *m_class;
    QPointer<QObject> m_guard;
    bool m_guarded;
    bool m_owned;
    bool m_freed = false;
    bool m_freeWithLastReference = false;
};
