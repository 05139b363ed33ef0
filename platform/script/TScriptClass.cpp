/*
 * Builds the description of a class for scripts and answers questions about it by walking from the
 * class up through its parents. Registration parses a declaration or resolves type names through
 * the unit, then stores a Member that m_members owns and m_index finds by case-folded name.
 * Lookups take the first answer on the way up, so a descendant's member hides one of the same name
 * in a parent. What setCppType stores lets the class destroy an instance, tell its size and reach
 * its QObject.
 */
#include "TScriptClass.h"

#include "EScriptError.h"
#include "ScriptCompiler.h"
#include "ScriptTypes.h"
#include "TScriptUnit.h"

using namespace kvorix::script;

TScriptClass::TScriptClass(TScriptUnit *unit, const QString &name, const TScriptClass *parent)
    : m_unit(unit), m_name(name), m_parent(parent), m_type(std::make_unique<ScriptType>())
{
    // The type points back to this class, so a pointer got from type() is good only while the
    // class lives.
    m_type->kind = TypeKind::Class;
    m_type->name = name;
    m_type->cls = this;
}

// Defined here because the header only forward-declares ScriptType, and the unique_ptr needs the
// complete type to delete it.
TScriptClass::~TScriptClass() = default;

bool TScriptClass::inheritsFrom(const TScriptClass *other) const
{
    // The walk starts at the class itself, so a class inherits from itself; a null other gives
    // false.
    for (const TScriptClass *c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

TScriptClass::Member &TScriptClass::add(MemberKind kind, const QString &name)
{
    const QString k = name.toCaseFolded();
    // A member registered again replaces the earlier one; the old stays alive
    // for programs compiled against it.
    auto m = std::make_unique<Member>();
    m->kind = kind;
    m->name = name;
    m->owner = this;
    Member &ref = *m;
    // Only the pointer moves; the Member stays where it is on the heap, so ref and the pointers in
    // m_index hold as the vector grows.
    m_members.push_back(std::move(m));
    m_index.insert(k, &ref);
    return ref;
}

TScriptClass &TScriptClass::addConstructor(const QString &declaration, TScriptConstructor constructor)
{
    // Parsed before add(), so a declaration that raises leaves the class as it was.
    auto sig = parseDeclaration(*m_unit, declaration);
    if (!sig->isConstructor)
        throw EScriptError(QStringLiteral("CONSTRUCTOR expected: %1").arg(declaration), 1, 1);
    // A constructor yields this class, whatever the declaration says of a result.
    sig->result = m_type.get();
    Member &m = add(MemberKind::Constructor, sig->name);
    // Copied before the next line moves sig away.
    m.declaration = sig->declaration;
    m.signature = std::move(sig);
    m.constructor = std::move(constructor);
    return *this;
}

TScriptClass &TScriptClass::addMethod(const QString &declaration, TScriptMethod method)
{
    auto sig = parseDeclaration(*m_unit, declaration);
    Member &m = add(MemberKind::Method, sig->name);
    m.declaration = sig->declaration;
    m.signature = std::move(sig);
    m.method = std::move(method);
    return *this;
}

TScriptClass &TScriptClass::addProperty(const QString &name, const QString &typeName, TScriptGetter getter,
                                        TScriptSetter setter)
{
    // The empty index list splits into no parts, which leaves indexTypes empty and marks a plain
    // property.
    return addIndexedProperty(name, QString(), typeName, std::move(getter), std::move(setter), false);
}

TScriptClass &TScriptClass::addIndexedProperty(const QString &name, const QString &indexTypes, const QString &typeName,
                                               TScriptGetter getter, TScriptSetter setter, bool isDefault)
{
    const ScriptType *type = m_unit->resolveType(typeName);
    std::vector<const ScriptType *> indexes;
    QStringList indexNames;
    // "Integer, String" gives two index types, and the declaration then reads "property
    // Name[Integer, String]: Type".
    for (const QString &t : indexTypes.split(u',', Qt::SkipEmptyParts)) {
        indexes.push_back(m_unit->resolveType(t.trimmed()));
        indexNames << t.trimmed();
    }
    Member &m = add(MemberKind::Property, name);
    m.type = type;
    m.indexTypes = std::move(indexes);
    m.getter = std::move(getter);
    m.setter = std::move(setter);
    m.isDefault = isDefault;
    // The setter is tested through the member, because the parameter has already been moved from.
    m.declaration = QStringLiteral("property %1%2: %3%4%5")
                        .arg(name, indexNames.isEmpty() ? QString() : u'[' + indexNames.join(QStringLiteral(", ")) + u']',
                             typeName, m.setter ? QString() : QStringLiteral(" (read only)"),
                             isDefault ? QStringLiteral("; default") : QString());
    if (isDefault)
        m_default = &m;
    return *this;
}

const TScriptClass::Member *TScriptClass::findMember(const QString &name) const
{
    const QString k = name.toCaseFolded();
    for (const TScriptClass *c = this; c; c = c->m_parent) {
        auto it = c->m_index.constFind(k);
        if (it != c->m_index.constEnd())
            return *it;
    }
    return nullptr;
}

const TScriptClass::Member *TScriptClass::defaultProperty() const
{
    for (const TScriptClass *c = this; c; c = c->m_parent)
        if (c->m_default)
            return c->m_default;
    return nullptr;
}

void TScriptClass::setCppType(const std::type_info &type, std::function<void(void *)> destroy,
                              std::function<void *(void *)> toParent, std::function<QObject *(void *)> asQObject,
                              qint64 instanceSize)
{
    m_cppType = &type;
    m_instanceSize = instanceSize;
    m_destroy = std::move(destroy);
    m_toParent = std::move(toParent);
    m_asQObject = std::move(asQObject);
}

qint64 TScriptClass::instanceSize() const
{
    // The nearest class with a C++ type answers, even when it was registered with size 0.
    for (const TScriptClass *c = this; c; c = c->m_parent)
        if (c->m_cppType)
            return c->m_instanceSize;
    return 0;
}

bool TScriptClass::freedWhenUnreachable() const
{
    // A descendant inherits the mark and cannot switch it off for itself.
    for (const TScriptClass *c = this; c; c = c->m_parent)
        if (c->m_freedWhenUnreachable)
            return true;
    return false;
}

void TScriptClass::destroy(void *instance) const
{
    // A class without a C++ type leaves destruction to its parent. The pointer needs no conversion
    // on the way, since toParent is set only together with a C++ type, and such a class ends the
    // walk. Going past it would hand the instance to a parent's handler as the wrong type.
    for (const TScriptClass *c = this; c; c = c->m_parent) {
        if (c->m_destroy) {
            c->m_destroy(instance);
            return;
        }
        if (c->m_cppType)
            return; // a C++ type that cannot be destroyed from here
    }
}

QObject *TScriptClass::asQObject(void *instance) const
{
    void *p = instance;
    for (const TScriptClass *c = this; c; c = c->m_parent) {
        if (c->m_asQObject)
            return c->m_asQObject(p);
        // With multiple inheritance the parent part may lie at another address, so the pointer is
        // converted at each step before the parent's handler sees it.
        if (c->m_parent)
            p = c->toParent(p);
    }
    return nullptr;
}
