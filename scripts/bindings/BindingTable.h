#pragma once
// What the binding modules share: a table of functions, each with its Pascal
// declaration, its description for the script editor and its handler,
// registered in the table's order under one category.

#include "GStrUtil.h"
#include "TScriptUnit.h"

#include <QString>
#include <vector>

struct TScriptBinding {
    QString declaration;
    QString description;
    TScriptFunction handler;
};

void registerBindings(TScriptUnit &unit, const QString &category, const std::vector<TScriptBinding> &bindings);

// A word-delimiter parameter as a set of characters (empty text: no delimiter).
inline TCharSet wordDelims(const QString &text)
{
    return charSet(text);
}
