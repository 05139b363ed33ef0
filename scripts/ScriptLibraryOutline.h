#pragma once
// The outline of what an engine offers its scripts, for the editor's tree:
// the functions by category (with their descriptions), the classes with their
// members, the types, the variables and the constants, from the engine's own
// unit up to the global unit. A name declared again nearer the script hides
// the farther one.

#include <QString>
#include <vector>

class TScriptEngine;

struct TScriptOutlineNode {
    QString text;       // what the tree shows
    QString hint;       // the description, the declaration
    QString insertText; // what a double click puts into the source (the name)
    std::vector<TScriptOutlineNode> children;
};

// The top nodes: "Funkce", "Třídy", "Typy", "Proměnné", "Konstanty".
std::vector<TScriptOutlineNode> scriptLibraryOutline(const TScriptEngine &engine);

// The group of functions as the user reads it (the libraries name their
// groups in their own words): "Převody" for "Conversion"; an unknown name as it is.
QString scriptCategoryCaption(const QString &category);
