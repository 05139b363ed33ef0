#pragma once
// The user-script list: the scripts, with their menu captions and separators,
// that the main window shows as its user-scripts menu. It is an unsorted
// configuration container kept as the public blob variable UserScriptList of
// the application; its child containers are the items, in menu order:
//   CategoryName, ScriptName  the script ("<Oddělovač>" for a separator)
//   Title                     the menu caption (absent when cleared)
//   Separator                 true for a separator (absent: false)
// A script item is named after its category and script (itemName); a
// separator "UserScriptSeparator_" and a number no other item has.

#include "TGConfigurationContainer.h"

#include <QString>
#include <memory>

class TConnection;

namespace UserScriptList {

inline const QString kVariableName = QStringLiteral("UserScriptList");

// A new, empty list: the stored one, or empty when there is none, the
// connection is closed or anything fails.
std::unique_ptr<TGConfigurationContainer> load(TConnection *connection, const QString &applicationID);
void save(TConnection *connection, const QString &applicationID, const TGConfigurationContainer &list);

// Category "_" script, with Czech letters turned into plain ones, without
// spaces, and only ASCII letters, digits and "_" (a letter or "_" first).
QString itemName(const QString &category, const QString &script);

QString categoryName(const TGConfigurationContainer &item);
QString scriptName(const TGConfigurationContainer &item);
QString title(const TGConfigurationContainer &item);
bool isSeparator(const TGConfigurationContainer &item);
// "\"<category>\"/\"<script>\"": how the menu remembers an item.
QString scriptKey(const TGConfigurationContainer &item);
// The category and the script of a key; both empty when it holds no "/".
void splitScriptKey(const QString &key, QString &category, QString &script);

// The items (child containers) of the list in order.
int itemCount(const TGConfigurationContainer &list);
TGConfigurationContainer *item(TGConfigurationContainer &list, int index);

// Adds a script at the end; a script whose item name is in the list already
// (letter case aside) raises "Daný skript jíž mezi uživatelskými skripty existuje!\rZvolte jiný skript!".
int addScript(TGConfigurationContainer &list, const QString &category, const QString &script);
// Adds a separator at the end.
int addSeparator(TGConfigurationContainer &list);
// Sets the title of an item (removed when empty).
void setTitle(TGConfigurationContainer &item, const QString &title);
void removeItem(TGConfigurationContainer &list, int index);
// Moves an item one place up (-1) or down (+1), kept within the list; answers its new index.
int moveItem(TGConfigurationContainer &list, int index, int delta);

} // namespace UserScriptList
