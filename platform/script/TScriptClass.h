#pragma once
// A class published to scripts: its name and parent, the C++ type of its
// instances, and its constructors, methods and properties, each registered
// from its Pascal declaration text with a handler. Names are found without
// regard to case; a member of a parent class is a member of its descendants.

#include "TScriptCall.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

class TScriptUnit;
namespace kvorix::script {
struct ScriptType;
struct ScriptSignature;
}

// A handler of a method: the instance (as the C++ type of the class that
// declares the method) and the call.
using TScriptMethod = std::function<TScriptValue(void *self, TScriptCall &call)>;
// A constructor: makes a new instance (owned by the script's engine).
using TScriptConstructor = std::function<void *(TScriptCall &call)>;
// Property access; an indexed property's indexes are the call's arguments.
using TScriptGetter = std::function<TScriptValue(void *self, TScriptCall &call)>;
using TScriptSetter = std::function<void(void *self, TScriptCall &call, const TScriptValue &value)>;

class TScriptClass {
public:
    enum class MemberKind { Constructor, Method, Property };
    struct Member {
        MemberKind kind;
        QString name;
        QString declaration;  // the method's declaration, or the property's "property Name[...]: Type"
        std::shared_ptr<kvorix::script::ScriptSignature> signature; // constructors and methods
        TScriptMethod method;
        TScriptConstructor constructor;
        const kvorix::script::ScriptType *type = nullptr; // property
        std::vector<const kvorix::script::ScriptType *> indexTypes;
        TScriptGetter getter;
        TScriptSetter setter;
        bool isDefault = false;
        const TScriptClass *owner = nullptr;
    };

    TScriptClass(TScriptUnit *unit, const QString &name, const TScriptClass *parent);
    ~TScriptClass();
    TScriptClass(const TScriptClass &) = delete;
    TScriptClass &operator=(const TScriptClass &) = delete;

    const QString &name() const { return m_name; }
    const TScriptClass *parent() const { return m_parent; }
    TScriptUnit *unit() const { return m_unit; }
    bool inheritsFrom(const TScriptClass *other) const;
    // The type of the class in declarations.
    const kvorix::script::ScriptType *type() const { return m_type.get(); }

    // Registration; a declaration that does not parse raises EScriptError.
    TScriptClass &addConstructor(const QString &declaration, TScriptConstructor constructor);
    TScriptClass &addMethod(const QString &declaration, TScriptMethod method);
    TScriptClass &addProperty(const QString &name, const QString &typeName, TScriptGetter getter,
                              TScriptSetter setter = {});
    // indexTypes: the index types, separated by commas ("Integer", "String").
    TScriptClass &addIndexedProperty(const QString &name, const QString &indexTypes, const QString &typeName,
                                     TScriptGetter getter, TScriptSetter setter = {}, bool isDefault = false);

    // Typed forms: the handler gets the instance as T&.
    template <class T, class F>
    TScriptClass &method(const QString &declaration, F f)
    {
        return addMethod(declaration, [f](void *self, TScriptCall &c) -> TScriptValue {
            if constexpr (std::is_void_v<decltype(f(*static_cast<T *>(self), c))>) {
                f(*static_cast<T *>(self), c);
                return {};
            } else {
                return TScriptValue(f(*static_cast<T *>(self), c));
            }
        });
    }
    template <class T, class G>
    TScriptClass &property(const QString &name, const QString &typeName, G get)
    {
        return addProperty(name, typeName, [get](void *self, TScriptCall &) -> TScriptValue {
            return TScriptValue(get(*static_cast<T *>(self)));
        });
    }
    template <class T, class G, class S>
    TScriptClass &property(const QString &name, const QString &typeName, G get, S set)
    {
        return addProperty(
            name, typeName,
            [get](void *self, TScriptCall &) -> TScriptValue { return TScriptValue(get(*static_cast<T *>(self))); },
            [set](void *self, TScriptCall &, const TScriptValue &v) { set(*static_cast<T *>(self), v); });
    }

    // The member of the name, here or in a parent; nullptr when none.
    const Member *findMember(const QString &name) const;
    const Member *defaultProperty() const;
    // The members registered on this class itself, in registration order.
    const std::vector<std::unique_ptr<Member>> &members() const { return m_members; }

    // The C++ side: the type of instances, how to destroy an owned one, how to
    // reach the parent class's C++ type from an instance, and the QObject of an
    // instance (a handle is guarded by it).
    void setCppType(const std::type_info &type, std::function<void(void *)> destroy,
                    std::function<void *(void *)> toParent, std::function<QObject *(void *)> asQObject,
                    qint64 instanceSize = 0);
    const std::type_info *cppType() const { return m_cppType; }
    // The bytes of an instance as far as its C++ type tells (here or in a
    // parent); what a new object counts against the script's memory limit.
    qint64 instanceSize() const;
    // Instances no host ever holds (exception objects): freed when the script
    // holds them no more, instead of living until the engine is cleared.
    void setFreedWhenUnreachable(bool freed) { m_freedWhenUnreachable = freed; }
    bool freedWhenUnreachable() const;
    void destroy(void *instance) const;
    void *toParent(void *instance) const { return m_toParent ? m_toParent(instance) : instance; }
    QObject *asQObject(void *instance) const;
    // An extra validity check of an instance whose handle is guarded (for
    // objects that live inside another one, as fields inside a data set).
    std::function<bool(void *instance, QObject *guard)> validator;

private:
    Member &add(MemberKind kind, const QString &name);

    TScriptUnit *m_unit;
    QString m_name;
    QHash<QString, Member *> m_index;
    const Member *m_default = nullptr;
    const TScriptClass *m_parent;
    std::unique_ptr<kvorix::script::ScriptType> m_type;
    std::vector<std::unique_ptr<Member>> m_members;
    const std::type_info *m_cppType = nullptr;
    std::function<void(void *)> m_destroy;
    std::function<void *(void *)> m_toParent;
    std::function<QObject *(void *)> m_asQObject;
    qint64 m_instanceSize = 0;
    bool m_freedWhenUnreachable = false;
};
