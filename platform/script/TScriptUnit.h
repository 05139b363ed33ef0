#pragma once
// A scope of names published to scripts: host functions (each registered from
// its Pascal declaration text, with a category and a description for the
// script editor), classes, types, constants and variables. Units chain to a
// parent: a script sees its engine's own unit, then the parents up to the
// process-wide global unit, which holds the system library and every binding
// module the program registers at start.
//
// Registration is not thread-safe; the global unit is filled at program start,
// before any script runs, and only read afterwards.

#include "TScriptClass.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace kvorix::script {
struct ScriptType;
struct ScriptSignature;
}

// A host function: the call's arguments in, its result out (ignored for a procedure).
using TScriptFunction = std::function<TScriptValue(TScriptCall &call)>;

class TScriptUnit {
public:
    struct Function {
        QString name;
        QString declaration;
        QString category;
        QString description;
        std::shared_ptr<kvorix::script::ScriptSignature> signature;
        TScriptFunction handler;
        // Nothing but its result depends on the call (lets the compiler append in place).
        bool pure = false;
    };
    struct Constant {
        QString name;
        const kvorix::script::ScriptType *type;
        TScriptValue value;
    };
    struct Variable {
        QString name;
        const kvorix::script::ScriptType *type;
        TScriptValue value; // the script reads and writes this cell
    };

    explicit TScriptUnit(TScriptUnit *parent = nullptr);
    ~TScriptUnit();
    TScriptUnit(const TScriptUnit &) = delete;
    TScriptUnit &operator=(const TScriptUnit &) = delete;

    // The process-wide unit: the system routines, the classes and the data layer's
    // wrappers, then what the program's modules add.
    static TScriptUnit &global();

    TScriptUnit *parent() const { return m_parent; }
    void setParent(TScriptUnit *parent) { m_parent = parent; }

    // Registration. A declaration or type name that does not resolve raises
    // EScriptError; registering a name again replaces the earlier entry.
    Function &addFunction(const QString &declaration, TScriptFunction handler, const QString &category = {},
                          const QString &description = {});
    TScriptClass &addClass(const QString &name, const QString &parentName);
    // A class whose instances are C++ objects of type T (its parent's instances
    // being of type P, which T derives from or contains: toParent reaches it).
    template <class T, class P = void>
    TScriptClass &addClass(const QString &name, const QString &parentName,
                           std::function<void *(void *)> toParent = {});
    void addConstant(const QString &name, const QString &typeName, const TScriptValue &value);
    void addType(const QString &name, const QString &typeName);
    void addType(const QString &name, const kvorix::script::ScriptType *type);
    void addEnum(const QString &name, const QStringList &valueNames);
    void addSet(const QString &name, const QString &baseTypeName);
    Variable &addVariable(const QString &name, const QString &typeName, const TScriptValue &value = {});
    // A variable of a class type holding the object (borrowed, not owned).
    Variable &addObject(const QString &name, void *instance, const TScriptClass *cls);
    // Removes what the unit holds (the parent stays).
    void clear();

    // Look-up here and in the parents; nullptr when absent.
    const Function *findFunction(const QString &name) const;
    const TScriptClass *findClass(const QString &name) const;
    const TScriptClass *findClass(const std::type_info &type) const;
    const kvorix::script::ScriptType *findType(const QString &name) const;
    const Constant *findConstant(const QString &name) const;
    Variable *findVariable(const QString &name);
    // The type of a name as declarations write it ("Integer", "array of String",
    // "TStringList"); raises EScriptError for an unknown name.
    const kvorix::script::ScriptType *resolveType(const QString &typeText);

    // What this unit itself holds, in registration order (the editor's tree).
    const std::vector<const Function *> &functions() const { return m_functionOrder; }
    const std::vector<const TScriptClass *> &classes() const { return m_classOrder; }
    const std::vector<const Constant *> &constants() const { return m_constantOrder; }
    const std::deque<Variable> &variables() const { return m_variables; }
    QStringList typeNames() const;
    // The categories of the functions, in order of first use; "" for none.
    QStringList categories() const;

    // Owns a type made while registering (array and set types, enumerations).
    const kvorix::script::ScriptType *keepType(std::unique_ptr<kvorix::script::ScriptType> type);

private:
    static QString key(const QString &name) { return name.toCaseFolded(); }
    void setCppType(TScriptClass &cls, const std::type_info &type, std::function<void(void *)> destroy,
                    std::function<void *(void *)> toParent, std::function<QObject *(void *)> asQObject,
                    qint64 instanceSize);

    TScriptUnit *m_parent;
    QHash<QString, std::shared_ptr<Function>> m_functions;
    std::vector<const Function *> m_functionOrder;
    QHash<QString, std::shared_ptr<TScriptClass>> m_classes;
    std::vector<const TScriptClass *> m_classOrder;
    QHash<std::type_index, const TScriptClass *> m_classesByType;
    QHash<QString, const kvorix::script::ScriptType *> m_types;
    QStringList m_typeOrder;
    QHash<QString, std::shared_ptr<Constant>> m_constants;
    std::vector<const Constant *> m_constantOrder;
    std::deque<Variable> m_variables;
    QHash<QString, Variable *> m_variableIndex;
    std::vector<std::unique_ptr<kvorix::script::ScriptType>> m_ownedTypes;
    // Replaced entries stay alive: compiled programs may still point at them.
    std::vector<std::shared_ptr<void>> m_retired;
};

template <class T, class P>
TScriptClass &TScriptUnit::addClass(const QString &name, const QString &parentName,
                                    std::function<void *(void *)> toParent)
{
    TScriptClass &cls = addClass(name, parentName);
    if (!toParent) {
        if constexpr (!std::is_void_v<P> && std::is_base_of_v<P, T>)
            toParent = [](void *p) -> void * { return static_cast<P *>(static_cast<T *>(p)); };
    }
    std::function<QObject *(void *)> asQObject;
    if constexpr (std::is_base_of_v<QObject, T>)
        asQObject = [](void *p) -> QObject * { return static_cast<T *>(p); };
    std::function<void(void *)> destroy;
    if constexpr (std::is_destructible_v<T>)
        destroy = [](void *p) { delete static_cast<T *>(p); };
    setCppType(cls, typeid(T), std::move(destroy), std::move(toParent), std::move(asQObject), qint64(sizeof(T)));
    return cls;
}
