/*
 * Loads, edits and saves an ordered list of user scripts and separators held in one configuration
 * container. A caller gets the list from load, changes it through the add, move, remove and title
 * functions, and hands it to save, since no edit here stores anything by itself. Item indexes
 * count just the child containers, and elementIndex turns such an index into the container's own
 * position before an element is read, moved or deleted. The place of an item is its place in the
 * menu, so the container has to stay unsorted.
 */
#include "UserScriptList.h"

#include "GStrUtil.h"
#include "GTranslate.h"
#include "PublicVariables.h"
#include "TConnection.h"

namespace UserScriptList {

namespace {

// These names are stored with the items, so after a rename the values of saved lists would no
// longer be found and the readers below would answer their defaults.
const QString kCategoryName = QStringLiteral("CategoryName");
const QString kScriptName = QStringLiteral("ScriptName");
const QString kTitle = QStringLiteral("Title");
const QString kSeparator = QStringLiteral("Separator");
const QString kSeparatorPrefix = QStringLiteral("UserScriptSeparator_");

// The list's position of the item of that index among the items.
int elementIndex(const TGConfigurationContainer &list, int itemIndex)
{
    // Starts at -1 so that the first container found counts as item 0. With the elements value, A,
    // B, item 1 is B at position 2; a negative or too large index ends in -1.
    int seen = -1;
    for (int i = 0; i < list.currentGetCountOfElements(); ++i)
        if (list.currentGetElement(i)->isContainer() && ++seen == itemIndex)
            return i;
    return -1;
}

int addItem(TGConfigurationContainer &list, const QString &name)
{
    list.currentAddItem(name, TGConfigurationContainer::Create());
    // The new item's index, which holds because an unsorted list takes the item at its end.
    return itemCount(list) - 1;
}

} // namespace

std::unique_ptr<TGConfigurationContainer> load(TConnection *connection, const QString &applicationID)
{
    auto list = TGConfigurationContainer::Create();
    list->setIsUnSortedContainer(true);
    try {
        // With no open connection the load is not tried and the list stays empty as created. If
        // the load answers false or throws, the list is cleared, so nothing half-read is returned.
        if (connection && connection->connected() && !TryLoadPublicBlobContainer(connection, applicationID,
                                                                                  kVariableName, *list))
            list->currentClear();
    } catch (const std::exception &) {
        list->currentClear();
    }
    // Set once more after the load or the clearing, so that the list is unsorted whatever these
    // did to the flag.
    list->setIsUnSortedContainer(true);
    return list;
}

void save(TConnection *connection, const QString &applicationID, const TGConfigurationContainer &list)
{
    // Nothing is caught here, unlike in load, so an exception from storing reaches the caller.
    StorePublicBlobContainer(connection, applicationID, kVariableName, list, QStringLiteral("User script list"));
}

QString itemName(const QString &category, const QString &script)
{
    // Both texts pair up by position: a letter added to one needs its replacement at the same
    // place in the other.
    static const QString from = QStringLiteral(
        "áÁčČďĎéÉěĚíÍóÓĺĹľĽńŃňŇóÓŕŔřŘśŚšŠťŤůŮúÚýÝźŹžŽäÄëËöÖüÜ");
    static const QString to = QStringLiteral("aAcCdDeEeEiIoOlLlLnNnNoOrRrRsSsStTuUuUyYzZzZaAeEoOuU");
    const QString plain = DelAllSpaces(TranslateStr(category + u'_' + script, from, to));
    QString name;
    for (const QChar c : plain) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // Digits are dropped until a first letter or "_" is in the name. Category "2024 Účet" with
        // script "A" gives "Ucet_A", and "Tisk" with "Měsíční 2" gives "Tisk_Mesicni2". Different
        // scripts can therefore share a name, and addScript refuses the second one.
        if (letter || (digit && !name.isEmpty()))
            name += c;
    }
    return name;
}

QString categoryName(const TGConfigurationContainer &item)
{
    return item.currentGetStringDefault(kCategoryName, QString());
}

QString scriptName(const TGConfigurationContainer &item)
{
    return item.currentGetStringDefault(kScriptName, QString());
}

QString title(const TGConfigurationContainer &item)
{
    return item.currentGetStringDefault(kTitle, QString());
}

bool isSeparator(const TGConfigurationContainer &item)
{
    return item.currentGetBooleanDefault(kSeparator, false);
}

QString scriptKey(const TGConfigurationContainer &item)
{
    return u'"' + categoryName(item) + QStringLiteral("\"/\"") + scriptName(item) + u'"';
}

void splitScriptKey(const QString &key, QString &category, QString &script)
{
    const qsizetype at = key.indexOf(QStringLiteral("\"/\""));
    if (at < 0) {
        category.clear();
        script.clear();
        return;
    }
    // For the key "A"/"B" the middle part is found at 2, so the category is the 1 character from 1
    // and the script the 7 - 2 - 4 = 1 character from 5; the outer quotes fall away.
    category = key.mid(1, at - 1);
    script = key.mid(at + 3, key.size() - at - 4);
}

int itemCount(const TGConfigurationContainer &list)
{
    int n = 0;
    for (int i = 0; i < list.currentGetCountOfElements(); ++i)
        n += list.currentGetElement(i)->isContainer();
    return n;
}

TGConfigurationContainer *item(TGConfigurationContainer &list, int index)
{
    const int at = elementIndex(list, index);
    return at < 0 ? nullptr : list.currentGetElement(at);
}

int addScript(TGConfigurationContainer &list, const QString &category, const QString &script)
{
    const QString name = itemName(category, script);
    // Checked before anything is added, so a refused script leaves the list unchanged.
    if (list.currentFindElement(name))
        throw TGException(QStringLiteral("Daný skript jíž mezi uživatelskými skripty existuje!\rZvolte jiný skript!"));
    const int index = addItem(list, name);
    TGConfigurationContainer *added = item(list, index);
    added->currentSetString(kCategoryName, category, true);
    added->currentSetString(kScriptName, script, true);
    added->currentSetString(kTitle, script, true);
    return index;
}

int addSeparator(TGConfigurationContainer &list)
{
    // Numbered by the length of the list, or the first number after it that
    // no item has (an earlier deletion may have left one in use).
    int number = itemCount(list);
    // With separators 0 and 1 and the first one deleted, the count is 1, but number 1 is still in
    // use, so the new one gets 2.
    while (list.currentFindElement(kSeparatorPrefix + QString::number(number)))
        ++number;
    const int index = addItem(list, kSeparatorPrefix + QString::number(number));
    TGConfigurationContainer *added = item(list, index);
    const QString separator = gtr("<Oddělovač>");
    added->currentSetString(kCategoryName, separator, true);
    added->currentSetString(kScriptName, separator, true);
    added->currentSetString(kTitle, QString(80, u'-'), true);
    // isSeparator goes by this flag, not by the translated text stored above.
    added->currentSetBoolean(kSeparator, true, true);
    return index;
}

void setTitle(TGConfigurationContainer &item, const QString &text)
{
    if (text.isEmpty())
        item.currentDeleteItem(kTitle);
    else
        item.currentSetString(kTitle, text, true);
}

void removeItem(TGConfigurationContainer &list, int index)
{
    const int at = elementIndex(list, index);
    if (at >= 0)
        list.currentDelete(at);
}

int moveItem(TGConfigurationContainer &list, int index, int delta)
{
    // The inner maximum keeps the upper bound at 0 for an empty list, as clamp needs bounds in
    // order. In a list of three, moving item 2 down gives 3, cut to 2, and nothing is moved.
    const int target = std::clamp(index + delta, 0, std::max(0, itemCount(list) - 1));
    if (target != index)
        list.currentMove(elementIndex(list, index), elementIndex(list, target));
    return target;
}

} // namespace UserScriptList
