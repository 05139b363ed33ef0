/*
 * Holds the names a script can use and finds them through a chain of units. The add methods store
 * entries under key(name), resolving type texts with resolveType; the find methods look in the own
 * unit first and then up the parents, so a nearer name hides one further up. Entries are handed
 * out as raw pointers, so a replaced function, class or constant moves to m_retired instead of
 * being freed, and types made here stay in m_ownedTypes; clear() ends both. A parent class must be
 * registered before the classes derived from it.
 */
#include "TScriptUnit.h"

#include "EScriptError.h"
#include "ScriptCompiler.h"
#include "ScriptLibraries.h"
#include "ScriptNodes.h"
#include "ScriptParser.h"
#include "ScriptTypes.h"

using namespace kvorix::script;

TScriptUnit::TScriptUnit(TScriptUnit *parent) : m_parent(parent) {}

TScriptUnit::~TScriptUnit() = default;

TScriptUnit &TScriptUnit::global()
{
    // Made on the heap and not deleted, so it stays valid while other static objects are destroyed
    // at exit. The types are registered before the routines, whose declarations are parsed against
    // this unit. The registering functions must use the unit they are given: calling global() from
    // them would re-enter this initialization.
    static TScriptUnit *unit = [] {
        auto *u = new TScriptUnit(nullptr);
        registerSystemTypes(*u);
        registerClassesLibrary(*u);
        registerSystemRoutines(*u);
        registerMathLibrary(*u);
        registerDateLibrary(*u);
        registerTextLibrary(*u);
        registerDataLibrary(*u);
        return u;
    }();
    return *unit;
}

TScriptUnit::Function &TScriptUnit::addFunction(const QString &declaration, TScriptFunction handler,
                                                const QString &category, const QString &description)
{
    auto sig = parseDeclaration(*this, declaration);
    if (sig->isConstructor)
        throw EScriptError(QStringLiteral("A constructor belongs to a class: %1").arg(declaration), 1, 1);
    auto f = std::make_shared<Function>();
    f->name = sig->name;
    f->declaration = sig->declaration;
    f->category = category;
    f->description = description;
    // Name and declaration are copied out above because the move empties sig.
    f->signature = std::move(sig);
    f->handler = std::move(handler);
    const QString k = key(f->name);
    auto old = m_functions.find(k);
    if (old != m_functions.end()) {
        // The old entry must reach m_retired before insert() overwrites the map's reference to it.
        // The order list holds plain pointers, so the old one is taken out and the new one goes to
        // the end.
        m_retired.push_back(*old);
        std::erase(m_functionOrder, old->get());
    }
    m_functions.insert(k, f);
    m_functionOrder.push_back(f.get());
    return *f;
}

TScriptClass &TScriptUnit::addClass(const QString &name, const QString &parentName)
{
    const TScriptClass *parent = nullptr;
    if (!parentName.isEmpty()) {
        // Looked up before the new class is stored, so a class may take the name of its own
        // parent: the old one is retired but stays alive as the ancestor.
        parent = findClass(parentName);
        if (!parent)
            throw EScriptError(QStringLiteral("Undeclared identifier: '%1'").arg(parentName), 1, 1);
    }
    auto cls = std::make_shared<TScriptClass>(this, name, parent);
    const QString k = key(name);
    auto old = m_classes.find(k);
    if (old != m_classes.end()) {
        m_retired.push_back(*old);
        std::erase(m_classOrder, old->get());
    }
    m_classes.insert(k, cls);
    m_classOrder.push_back(cls.get());
    return *cls;
}

void TScriptUnit::setCppType(TScriptClass &cls, const std::type_info &type, std::function<void(void *)> destroy,
                             std::function<void *(void *)> toParent, std::function<QObject *(void *)> asQObject,
                             qint64 instanceSize)
{
    cls.setCppType(type, std::move(destroy), std::move(toParent), std::move(asQObject), instanceSize);
    // A later class set for the same C++ type takes over the lookup by type.
    m_classesByType.insert(std::type_index(type), &cls);
}

void TScriptUnit::addConstant(const QString &name, const QString &typeName, const TScriptValue &value)
{
    auto c = std::make_shared<Constant>();
    c->name = name;
    c->type = resolveType(typeName);
    // Converted once, here, to the form of its type, with the process-wide formats rather than
    // those of an engine. This also fixes defaults() at the locale of the first such call.
    c->value = slotValueOf(value, c->type, TScriptFormatSettings::defaults());
    const QString k = key(name);
    auto old = m_constants.find(k);
    if (old != m_constants.end()) {
        m_retired.push_back(*old);
        std::erase(m_constantOrder, old->get());
    }
    m_constants.insert(k, c);
    m_constantOrder.push_back(c.get());
}

void TScriptUnit::addType(const QString &name, const QString &typeName)
{
    addType(name, resolveType(typeName));
}

void TScriptUnit::addType(const QString &name, const ScriptType *type)
{
    // A redefined type keeps its place in the order, unlike a function or constant, which moves to
    // the end. The unit does not take over the type passed in; it must outlive its use here.
    if (!m_types.contains(key(name)))
        m_typeOrder << name;
    m_types.insert(key(name), type);
}

void TScriptUnit::addEnum(const QString &name, const QStringList &valueNames)
{
    auto t = std::make_unique<ScriptType>();
    t->kind = TypeKind::Enum;
    t->name = name;
    t->enumNames = valueNames;
    t->low = 0;
    // Ordinals run from 0, so three names give 0..2.
    t->high = valueNames.size() - 1;
    const ScriptType *kept = keepType(std::move(t));
    if (!m_types.contains(key(name)))
        m_typeOrder << name;
    // The type must be in the map before the loop, because addConstant resolves it by name. The
    // values become plain constants of the unit: when two enums share a value name, the later one
    // wins.
    m_types.insert(key(name), kept);
    for (int i = 0; i < valueNames.size(); ++i)
        addConstant(valueNames.at(i), name, TScriptValue(qint64(i)));
}

void TScriptUnit::addSet(const QString &name, const QString &baseTypeName)
{
    const ScriptType *base = resolveType(baseTypeName);
    // The ordinals themselves must lie in 0..63; an enum of 64 names just fits.
    if (lowOf(*base) < 0 || highOf(*base) > 63)
        throw EScriptError(QStringLiteral("Sets may have at most 64 elements"), 1, 1);
    auto t = std::make_unique<ScriptType>();
    t->kind = TypeKind::Set;
    t->name = name;
    t->elem = base;
    t->low = lowOf(*base);
    t->high = highOf(*base);
    if (!m_types.contains(key(name)))
        m_typeOrder << name;
    m_types.insert(key(name), keepType(std::move(t)));
}

TScriptUnit::Variable &TScriptUnit::addVariable(const QString &name, const QString &typeName, const TScriptValue &value)
{
    const ScriptType *t = resolveType(typeName);
    // Converted before the lookup, so a conversion that throws leaves an existing variable as it
    // was.
    TScriptValue v = slotValueOf(value, t, TScriptFormatSettings::defaults());
    auto it = m_variableIndex.find(key(name));
    // An existing variable is changed in place, so pointers to it stay good.
    if (it != m_variableIndex.end()) {
        (*it)->type = t;
        (*it)->value = std::move(v);
        return **it;
    }
    m_variables.push_back(Variable{name, t, std::move(v)});
    // The index keeps the element's address, so m_variables must be a container whose push_back
    // does not move its elements.
    m_variableIndex.insert(key(name), &m_variables.back());
    return m_variables.back();
}

TScriptUnit::Variable &TScriptUnit::addObject(const QString &name, void *instance, const TScriptClass *cls)
{
    // The handle is made as not owned, so dropping the variable leaves the host's instance alone.
    // A null instance gives a variable of the class's type that holds no object; cls itself must
    // not be null, as its type is read either way.
    TScriptValue v(instance ? TScriptObject::create(instance, cls, false) : nullptr);
    if (!instance) {
        v = TScriptValue(static_cast<TScriptObject *>(nullptr));
    }
    auto it = m_variableIndex.find(key(name));
    if (it != m_variableIndex.end()) {
        (*it)->type = cls->type();
        (*it)->value = std::move(v);
        return **it;
    }
    m_variables.push_back(Variable{name, cls->type(), std::move(v)});
    m_variableIndex.insert(key(name), &m_variables.back());
    return m_variables.back();
}

void TScriptUnit::clear()
{
    // Frees the retired entries as well, so a compiled program that points into the unit has to be
    // dropped first. The types go last, after the entries that refer to them. The parent unit is
    // not touched.
    m_functions.clear();
    m_functionOrder.clear();
    m_classes.clear();
    m_classOrder.clear();
    m_classesByType.clear();
    m_types.clear();
    m_typeOrder.clear();
    m_constants.clear();
    m_constantOrder.clear();
    m_variableIndex.clear();
    m_variables.clear();
    m_retired.clear();
    m_ownedTypes.clear();
}

const TScriptUnit::Function *TScriptUnit::findFunction(const QString &name) const
{
    const QString k = key(name);
    for (const TScriptUnit *u = this; u; u = u->m_parent) {
        auto it = u->m_functions.constFind(k);
        if (it != u->m_functions.constEnd())
            return it->get();
    }
    return nullptr;
}

const TScriptClass *TScriptUnit::findClass(const QString &name) const
{
    const QString k = key(name);
    for (const TScriptUnit *u = this; u; u = u->m_parent) {
        auto it = u->m_classes.constFind(k);
        if (it != u->m_classes.constEnd())
            return it->get();
    }
    return nullptr;
}

const TScriptClass *TScriptUnit::findClass(const std::type_info &type) const
{
    // Only the exact type matches: for an unregistered C++ subclass of a registered class the
    // answer is nullptr.
    for (const TScriptUnit *u = this; u; u = u->m_parent) {
        auto it = u->m_classesByType.constFind(std::type_index(type));
        if (it != u->m_classesByType.constEnd())
            return *it;
    }
    return nullptr;
}

const ScriptType *TScriptUnit::findType(const QString &name) const
{
    const QString k = key(name);
    for (const TScriptUnit *u = this; u; u = u->m_parent) {
        auto it = u->m_types.constFind(k);
        if (it != u->m_types.constEnd())
            return *it;
    }
    return nullptr;
}

const TScriptUnit::Constant *TScriptUnit::findConstant(const QString &name) const
{
    const QString k = key(name);
    for (const TScriptUnit *u = this; u; u = u->m_parent) {
        auto it = u->m_constants.constFind(k);
        if (it != u->m_constants.constEnd())
            return it->get();
    }
    return nullptr;
}

// The variable found may belong to a parent unit; a change made through the pointer is then seen
// by every unit below that parent.
TScriptUnit::Variable *TScriptUnit::findVariable(const QString &name)
{
    const QString k = key(name);
    for (TScriptUnit *u = this; u; u = u->m_parent) {
        auto it = u->m_variableIndex.constFind(k);
        if (it != u->m_variableIndex.constEnd())
            return *it;
    }
    return nullptr;
}

const ScriptType *TScriptUnit::resolveType(const QString &typeText)
{
    const QString t = typeText.trimmed();
    // Type names are tried through the whole chain before class names, so a type in a parent unit
    // wins over a class of that name in this one. Other text is parsed as a type expression, and
    // the types the compiler makes for it are handed to this unit to keep.
    if (const ScriptType *found = findType(t))
        return found;
    if (const TScriptClass *c = findClass(t))
        return c->type();
    Parser parser(t);
    auto ast = parser.parseTypeOnly();
    Compiler compiler(*this, TScriptFormatSettings::defaults(),
                      [this](std::unique_ptr<ScriptType> owned) { return keepType(std::move(owned)); });
    return compiler.type(*ast);
}

const ScriptType *TScriptUnit::keepType(std::unique_ptr<ScriptType> type)
{
    m_ownedTypes.push_back(std::move(type));
    // The list owns the type through a pointer, so the address returned stays valid while the list
    // grows.
    return m_ownedTypes.back().get();
}

QStringList TScriptUnit::typeNames() const
{
    // This unit's names only, spelled as first registered; classes are not among them.
    return m_typeOrder;
}

QStringList TScriptUnit::categories() const
{
    QStringList out;
    // Categories come in the order of their first function, so replacing that function can move
    // its category back. The parent's functions are not counted.
    for (const Function *f : m_functionOrder)
        if (!out.contains(f->category))
            out << f->category;
    return out;
}
