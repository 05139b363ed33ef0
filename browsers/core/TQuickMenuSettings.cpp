/*
 * Reads and writes the quick menu directly in the settings tree, so the object itself holds no
 * copy that could go stale. Each access starts at quickMenu(), which asks the stored function for
 * the window's container and finds or makes the "QuickMenu" part in it; even a const getter can
 * therefore add an empty part to the settings. View values are single elements of that part. Items
 * are child containers of a nested "Items" container, named by their keys: items() turns them into
 * values, while the add and remove methods change them in place.
 */
#include "TQuickMenuSettings.h"

#include "TGConfigurationContainer.h"

namespace {

const QString kQuickMenu = QStringLiteral("QuickMenu");
const QString kVisible = QStringLiteral("QuickMenuVisible");
const QString kViewStyle = QStringLiteral("QuickMenuViewStyle");
const QString kViewAlign = QStringLiteral("QuickMenuViewAlign");
const QString kSize = QStringLiteral("QuickMenuSize");
const QString kItems = QStringLiteral("Items");
const QString kItemType = QStringLiteral("Type");
const QString kPicture = QStringLiteral("Picture");
const QString kScriptName = QStringLiteral("scriptName");
const QString kCategoryName = QStringLiteral("categoryName");
const QString kMenuAction = QStringLiteral("menu/action");
const QString kScript = QStringLiteral("script");

TGConfigurationContainer &childContainer(TGConfigurationContainer &parent, const QString &name, bool unsorted)
{
    if (TGConfigurationContainer *c = parent.currentFindElement(name))
        return *c;
    // Unsorted mode is set only on a container made here; one already in the settings keeps the
    // mode it has.
    auto c = TGConfigurationContainer::Create();
    if (unsorted)
        c->setIsUnSortedContainer(true);
    // The move leaves c empty, so the new child is reached again through the index that
    // currentAddItem returns.
    return *parent.currentGetElement(parent.currentAddItem(name, std::move(c)));
}

} // namespace

// The lambda captures the container by reference, so it must outlive this object.
TQuickMenuSettings::TQuickMenuSettings(TGConfigurationContainer &windowSettings, int defaultSize)
    : m_settings([&windowSettings]() -> TGConfigurationContainer & { return windowSettings; }), m_defaultSize(defaultSize)
{
}

// The function is not called here but on every access, so it must not be empty.
TQuickMenuSettings::TQuickMenuSettings(std::function<TGConfigurationContainer &()> windowSettings, int defaultSize)
    : m_settings(std::move(windowSettings)), m_defaultSize(defaultSize)
{
}

TGConfigurationContainer &TQuickMenuSettings::quickMenu() const { return childContainer(m_settings(), kQuickMenu, false); }

TGConfigurationContainer &TQuickMenuSettings::itemsContainer() const { return childContainer(quickMenu(), kItems, true); }

// Category Tisk and script Faktura give "Tisk"/"Faktura", quotes included.
QString TQuickMenuSettings::scriptKey(const QString &categoryName, const QString &scriptName)
{
    return u'"' + categoryName + QStringLiteral("\"/\"") + scriptName + u'"';
}

bool TQuickMenuSettings::visible() const { return quickMenu().currentGetBooleanDefault(kVisible, true); }
// The default, true, is the one visible() uses; change both together.
void TQuickMenuSettings::setVisible(bool v) { quickMenu().currentSetBooleanDefault(kVisible, v, true); }

TQuickMenuSettings::TViewStyle TQuickMenuSettings::viewStyle() const
{
    const int v = quickMenu().currentGetIntegerDefault(kViewStyle, 0);
    // Any stored number other than 0 or 1, such as 7 or -1, reads as the list style.
    return v == 0 ? vsLargeIcons : v == 1 ? vsSmallIcons : vsList;
}
void TQuickMenuSettings::setViewStyle(TViewStyle s) { quickMenu().currentSetIntegerDefault(kViewStyle, s, 0); }

TQuickMenuSettings::TAlign TQuickMenuSettings::align() const
{
    const int v = quickMenu().currentGetIntegerDefault(kViewAlign, 0);
    // Numbers outside 0 to 2 read as the bottom edge.
    return v == 0 ? qaLeft : v == 1 ? qaRight : v == 2 ? qaTop : qaBottom;
}
void TQuickMenuSettings::setAlign(TAlign a) { quickMenu().currentSetIntegerDefault(kViewAlign, a, 0); }

// One stored size serves all four edges; only the default depends on the edge. With nothing stored
// and a default size of 80, left gives 80 and top gives 90, while a stored 120 is returned for
// both.
int TQuickMenuSettings::size() const
{
    const bool horizontal = align() == qaTop || align() == qaBottom;
    return quickMenu().currentGetIntegerDefault(kSize, horizontal ? 90 : m_defaultSize);
}

void TQuickMenuSettings::setSize(int size)
{
    // The default is chosen by the edge in force now, so set a new edge before the size that
    // belongs to it.
    const bool horizontal = align() == qaTop || align() == qaBottom;
    quickMenu().currentSetIntegerDefault(kSize, size, horizontal ? 90 : m_defaultSize);
}

QList<TQuickMenuItem> TQuickMenuSettings::items() const
{
    QList<TQuickMenuItem> list;
    const TGConfigurationContainer &items = itemsContainer();
    for (int i = 0; i < items.currentGetCountOfElements(); ++i) {
        // Elements that are not containers cannot be items and are passed over.
        if (items.currentGetTypeOfElement(i) != etContainer)
            continue;
        const TGConfigurationContainer &c = *items.currentGetElement(i);
        TQuickMenuItem item;
        item.key = items.currentGetNameOfElement(i);
        // An item without a type counts as a menu command, and so does one of any type other than
        // "script", in whatever case it is written.
        item.script = c.currentGetStringDefault(kItemType, kMenuAction).compare(kScript, Qt::CaseInsensitive) == 0;
        item.scriptName = c.currentGetStringDefault(kScriptName, {});
        item.categoryName = c.currentGetStringDefault(kCategoryName, {});
        const int picture = c.currentIndexOf(kPicture);
        // A picture may be stored as a string or as a binary object; both end up as bytes. Without
        // the element the picture stays empty.
        if (picture >= 0)
            item.picture = c.currentGetTypeOfElement(picture) == etString ? c.currentGetString(kPicture).toLatin1()
                                                                          : c.currentGetBinaryObject(kPicture);
        list << item;
    }
    return list;
}

bool TQuickMenuSettings::isEmpty() const { return itemsContainer().currentGetCountOfElements() == 0; }

// The key is checked before anything is added, so a refused item leaves the settings unchanged.
// The container returned is empty and the caller fills it.
TGConfigurationContainer &TQuickMenuSettings::newItem(const QString &key)
{
    TGConfigurationContainer &items = itemsContainer();
    if (items.currentIndexOf(key) >= 0)
        throw TQuickMenuException(QStringLiteral("Položka rychlého menu s tímto názvem již existuje!"));
    return *items.currentGetElement(items.currentAddItem(key, TGConfigurationContainer::Create()));
}

void TQuickMenuSettings::addMenuItem(const QString &key, const QByteArray &picture)
{
    TGConfigurationContainer &item = newItem(key);
    item.currentSetString(kItemType, kMenuAction, true);
    if (!picture.isEmpty())
        item.currentSetBinaryObject(kPicture, picture, true);
}

void TQuickMenuSettings::addScriptItem(const QString &categoryName, const QString &scriptName,
                                       const QByteArray &picture)
{
    // Compares category and name rather than keys, because a script stored under its name alone,
    // such as Faktura, would not collide with the key "Tisk"/"Faktura" in newItem().
    for (const TQuickMenuItem &old : items())
        if (old.script && old.categoryName == categoryName && old.scriptName == scriptName)
            throw TQuickMenuException(QStringLiteral("Položka rychlého menu s tímto názvem již existuje!"));
    TGConfigurationContainer &item = newItem(scriptKey(categoryName, scriptName));
    item.currentSetString(kItemType, kScript, true);
    item.currentSetString(kScriptName, scriptName, true);
    item.currentSetString(kCategoryName, categoryName, true);
    if (!picture.isEmpty())
        item.currentSetBinaryObject(kPicture, picture, true);
}

void TQuickMenuSettings::removeItem(const TQuickMenuItem &item)
{
    // The item's own key: a script's old key (its name) names only that item.
    TGConfigurationContainer &items = itemsContainer();
    // An item that is no longer stored is ignored without an error.
    const int at = items.currentIndexOf(item.key);
    if (at >= 0)
        items.currentDelete(at);
}

void TQuickMenuSettings::clear()
{
    // The emptied container stays in place; the next use of the items makes a new "Items" in it.
    quickMenu().currentClear();
}
