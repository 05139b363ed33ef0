#pragma once
// The right to change scripts: the custom right Edit_scripts of the logged-in
// user (administrators hold every right). The windows ask it anew in every
// rule that enables an action and in every handler, so a right taken away
// while a window is open is taken away there too.

#include <QString>
#include <functional>

class TSecurity;

inline const QString kEditScriptsRight = QStringLiteral("Edit_scripts");

using TScriptRight = std::function<bool()>;

// The right as the security object answers it now; a right that cannot be
// read denies.
TScriptRight editScriptsRight(const TSecurity *security);

// What the script manager window lets the user do with what is selected.
struct TScriptManagerActions {
    bool run = false;
    bool create = false; // new, new from copy, load, save, delete
    bool edit = false;   // edit and rename
    bool deleteButton = false;
};

enum class TScriptSelection { None, Category, Script };

// Running needs a script and the right; creating the right; editing and
// renaming the right and a script that is not a system script (or the
// program runs with the switch "maintenance").
TScriptManagerActions scriptManagerActions(TScriptSelection selection, bool systemScript, bool right,
                                           bool maintenance);
