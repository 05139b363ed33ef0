// The quick menu's stored items and view: defaults of a new user, duplicate
// keys, script items of the same name in two categories, items stored under
// the older key, and restoring the defaults.

#include "TQuickMenuSettings.h"

#include "TGConfigurationContainer.h"

#include <gtest/gtest.h>

namespace {

TEST(QuickMenuSettings, NewUserGetsTheDefaultsAndRestoringResetsTheView)
{
    auto window = TGConfigurationContainer::Create();
    TQuickMenuSettings menu(*window);
    EXPECT_TRUE(menu.isEmpty());
    EXPECT_TRUE(menu.visible());
    EXPECT_EQ(menu.viewStyle(), TQuickMenuSettings::vsLargeIcons);
    EXPECT_EQ(menu.align(), TQuickMenuSettings::qaLeft);
    EXPECT_EQ(menu.size(), 80);
    menu.setAlign(TQuickMenuSettings::qaBottom);
    EXPECT_EQ(menu.size(), 90);
    menu.setSize(120);
    menu.setViewStyle(TQuickMenuSettings::vsList);
    menu.setVisible(false);
    menu.addMenuItem(QStringLiteral("A_Konec"), QByteArray("BMPxyz"));
    EXPECT_THROW(menu.addMenuItem(QStringLiteral("A_Konec"), {}), TQuickMenuException);
    ASSERT_EQ(menu.items().size(), 1);
    EXPECT_EQ(menu.items()[0].picture, QByteArray("BMPxyz"));

    // Stored, then read by a new object over the same settings.
    TQuickMenuSettings again(*window);
    EXPECT_EQ(again.size(), 120);
    EXPECT_EQ(again.viewStyle(), TQuickMenuSettings::vsList);
    EXPECT_FALSE(again.visible());
    again.clear();
    EXPECT_TRUE(again.isEmpty());
    EXPECT_TRUE(again.visible());
    EXPECT_EQ(again.align(), TQuickMenuSettings::qaLeft);
    EXPECT_EQ(again.size(), 80);
    // A default value is not stored.
    again.setViewStyle(TQuickMenuSettings::vsLargeIcons);
    EXPECT_EQ(window->currentFindElement(QStringLiteral("QuickMenu"))->currentIndexOf(QStringLiteral("QuickMenuViewStyle")),
              -1);
}

TEST(QuickMenuSettings, ScriptsOfOneNameInTwoCategoriesStayApart)
{
    auto window = TGConfigurationContainer::Create();
    // An item stored under the script's name alone.
    {
        auto items = TGConfigurationContainer::Create();
        items->setIsUnSortedContainer(true);
        auto old = TGConfigurationContainer::Create();
        old->currentSetString(QStringLiteral("Type"), QStringLiteral("script"), true);
        old->currentSetString(QStringLiteral("scriptName"), QStringLiteral("Export"), true);
        old->currentSetString(QStringLiteral("categoryName"), QStringLiteral("Mzdy"), true);
        items->currentAddItem(QStringLiteral("Export"), std::move(old));
        auto quick = TGConfigurationContainer::Create();
        quick->currentAddItem(QStringLiteral("Items"), std::move(items));
        window->currentAddItem(QStringLiteral("QuickMenu"), std::move(quick));
    }
    TQuickMenuSettings menu(*window);
    menu.addScriptItem(QStringLiteral("Docházka"), QStringLiteral("Export"), {});
    EXPECT_THROW(menu.addScriptItem(QStringLiteral("Mzdy"), QStringLiteral("Export"), {}), TQuickMenuException);
    menu.addScriptItem(QStringLiteral("Sklad"), QStringLiteral("Export"), {});
    const QList<TQuickMenuItem> items = menu.items();
    ASSERT_EQ(items.size(), 3);
    QStringList categories;
    for (const TQuickMenuItem &i : items) {
        EXPECT_TRUE(i.script);
        EXPECT_EQ(i.caption(), QStringLiteral("Export"));
        categories << i.categoryName;
    }
    EXPECT_EQ(categories, (QStringList{QStringLiteral("Mzdy"), QStringLiteral("Docházka"), QStringLiteral("Sklad")}));

    // Removing one leaves the others, the item under the older key included.
    menu.removeItem(items[1]);
    ASSERT_EQ(menu.items().size(), 2);
    EXPECT_EQ(menu.items()[0].categoryName, QStringLiteral("Mzdy"));
    EXPECT_EQ(menu.items()[1].categoryName, QStringLiteral("Sklad"));
    menu.removeItem(menu.items()[0]);
    ASSERT_EQ(menu.items().size(), 1);
    EXPECT_EQ(menu.items()[0].categoryName, QStringLiteral("Sklad"));
}

} // namespace
