/*
 * Hands the rows of a binding table one by one to the unit.
 */
#include "BindingTable.h"

void registerBindings(TScriptUnit &unit, const QString &category, const std::vector<TScriptBinding> &bindings)
{
    for (const TScriptBinding &b : bindings)
        unit.addFunction(b.declaration, b.handler, category, b.description);
}
