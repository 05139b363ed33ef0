/*
 * Collects the units from the engine's own one through its parents once, then hands the same list
 * to five builders, one for each top branch. Each builder keeps its own set of names seen, so
 * hiding works within a branch only: a type and a function of the same name both appear. The order
 * of the units decides which declaration wins, and sorting afterwards changes only what the reader
 * sees. The nodes hold their own strings, not pointers into the engine.
 */
#include "ScriptLibraryOutline.h"

#include "ScriptTypes.h"
#include "TScriptEngine.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using kvorix::script::typeName;

namespace {

// Units from the engine's own one outwards.
std::vector<const TScriptUnit *> unitChain(const TScriptEngine &engine)
{
    std::vector<const TScriptUnit *> units;
    // Nearest first: the builders keep the first declaration they meet, so the reverse order would
    // let the farther one win. The pointers are borrowed from the engine.
    for (const TScriptUnit *u = &engine.unit(); u; u = u->parent())
        units.push_back(u);
    return units;
}

// Whether a name was not seen yet (a nearer unit's name hides a farther one).
bool firstSeen(QSet<QString> &seen, const QString &name)
{
    // Case is folded, so "IntToStr" and "INTTOSTR" count as one name.
    const QString key = name.toCaseFolded();
    if (seen.contains(key))
        return false;
    // Asking also records the name, so ask once for each declaration; a second call answers false.
    seen.insert(key);
    return true;
}

// The arguments follow the order of the node's fields; a leaf has no children.
TScriptOutlineNode leaf(const QString &text, const QString &hint, const QString &insert)
{
    return {text, hint, insert, {}};
}

// Sorts one level only, the children of the nodes stay as they are. Texts that differ only in case
// may come out in either order.
void sortByText(std::vector<TScriptOutlineNode> &nodes)
{
    std::sort(nodes.begin(), nodes.end(), [](const auto &a, const auto &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

QString scriptCategoryCaption(const QString &category)
{
    // Built at the first call. The keys are matched exactly, case included; the captions are UTF-8
    // literals, hence fromUtf8 below.
    static const QHash<QString, const char *> captions = {
        {QStringLiteral("Conversion"), "Převody"},
        {QStringLiteral("Strings"), "Řetězce"},
        {QStringLiteral("Mathematics"), "Matematika"},
        {QStringLiteral("Date and time"), "Datum a čas"},
        {QStringLiteral("File names"), "Názvy souborů"},
        {QStringLiteral("Translations"), "Překlady"},
        {QStringLiteral("G Database Utilities"), "Databáze"},
        {QStringLiteral("G Format functions"), "Formátování"},
        {QStringLiteral("G Date & time functions"), "Datum a čas – doplňky"},
        {QStringLiteral("G Messages"), "Hlášení"},
        {QStringLiteral("G Mathematical functions"), "Matematika – doplňky"},
        {QStringLiteral("G String functions"), "Řetězce – doplňky"},
        {QStringLiteral("G Public variables"), "Veřejné proměnné"},
        {QStringLiteral("G user settings functions"), "Nastavení uživatele"},
        {QStringLiteral("G Chart functions"), "Grafy"},
        {QStringLiteral("G dialog functions"), "Dialogy"},
        {QStringLiteral("G Reporting utils"), "Sestavy"},
        {QStringLiteral("G Translation"), "Překlad sestav"},
        {QStringLiteral("G SQL function"), "SQL"},
    };
    // Tested before the lookup, since an unknown name is returned as it is and an empty one would
    // give a group without a heading.
    if (category.isEmpty())
        return QStringLiteral("Ostatní");
    const auto found = captions.constFind(category);
    return found == captions.constEnd() ? category : QString::fromUtf8(*found);
}

namespace {

// Groups by the caption, not by the library's category, so categories with the same caption share
// a group. Only the groups are sorted; the functions within one keep the order of the units and of
// their declaration lists.
TScriptOutlineNode functions(const std::vector<const TScriptUnit *> &units)
{
    TScriptOutlineNode top{QStringLiteral("Funkce"), {}, {}, {}};
    QSet<QString> seen;
    for (const TScriptUnit *u : units) {
        for (const TScriptUnit::Function *f : u->functions()) {
            if (!firstSeen(seen, f->name))
                continue;
            const QString category = scriptCategoryCaption(f->category);
            auto node = std::find_if(top.children.begin(), top.children.end(),
                                     [&](const TScriptOutlineNode &n) { return n.text == category; });
            if (node == top.children.end()) {
                top.children.push_back({category, {}, {}, {}});
                // push_back may have moved the nodes and made the old iterator invalid, so it is
                // taken again.
                node = top.children.end() - 1;
            }
            // A function without a description shows its declaration as the hint; only the bare
            // name is inserted.
            node->children.push_back(
                leaf(f->declaration, f->description.isEmpty() ? f->declaration : f->description, f->name));
        }
    }
    sortByText(top.children);
    return top;
}

TScriptOutlineNode classes(const std::vector<const TScriptUnit *> &units)
{
    TScriptOutlineNode top{QStringLiteral("Třídy"), {}, {}, {}};
    QSet<QString> seen;
    for (const TScriptUnit *u : units) {
        for (const TScriptClass *cls : u->classes()) {
            if (!firstSeen(seen, cls->name()))
                continue;
            const QString parent = cls->parent() ? cls->parent()->name() : QString();
            // The hint names the parent, as in "TChild (TParent)"; a class without one shows just
            // its name.
            TScriptOutlineNode node{cls->name(), parent.isEmpty() ? cls->name() : cls->name() + QStringLiteral(" (") + parent + u')',
                                    cls->name(), {}};
            // Members are not checked against the names seen, so those sharing a name are all
            // listed.
            for (const auto &m : cls->members())
                node.children.push_back(leaf(m->declaration, m->declaration, m->name));
            top.children.push_back(std::move(node));
        }
    }
    sortByText(top.children);
    return top;
}

TScriptOutlineNode types(const std::vector<const TScriptUnit *> &units)
{
    TScriptOutlineNode top{QStringLiteral("Typy"), {}, {}, {}};
    QSet<QString> seen;
    for (const TScriptUnit *u : units)
        for (const QString &name : u->typeNames())
            if (firstSeen(seen, name))
                top.children.push_back(leaf(name, name, name));
    sortByText(top.children);
    return top;
}

TScriptOutlineNode variables(const std::vector<const TScriptUnit *> &units)
{
    TScriptOutlineNode top{QStringLiteral("Proměnné"), {}, {}, {}};
    QSet<QString> seen;
    for (const TScriptUnit *u : units)
        for (const TScriptUnit::Variable &v : u->variables())
            if (firstSeen(seen, v.name)) {
                const QString text = v.name + QStringLiteral(": ") + typeName(v.type);
                top.children.push_back(leaf(text, text, v.name));
            }
    sortByText(top.children);
    return top;
}

// Shows the name and the type of a constant, not its value.
TScriptOutlineNode constants(const std::vector<const TScriptUnit *> &units)
{
    TScriptOutlineNode top{QStringLiteral("Konstanty"), {}, {}, {}};
    QSet<QString> seen;
    for (const TScriptUnit *u : units)
        for (const TScriptUnit::Constant *c : u->constants())
            if (firstSeen(seen, c->name)) {
                const QString text = c->name + QStringLiteral(": ") + typeName(c->type);
                top.children.push_back(leaf(text, text, c->name));
            }
    sortByText(top.children);
    return top;
}

} // namespace

std::vector<TScriptOutlineNode> scriptLibraryOutline(const TScriptEngine &engine)
{
    const std::vector<const TScriptUnit *> units = unitChain(engine);
    // The order here is the order of the top nodes; a branch with nothing in it is still returned.
    return {functions(units), classes(units), types(units), variables(units), constants(units)};
}
