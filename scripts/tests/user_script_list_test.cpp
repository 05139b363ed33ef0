// The user-script list: item names, separators, duplicates, order and keys.
#include "ScriptsTestUtil.h"
#include "UserScriptList.h"

namespace {

using namespace UserScriptList;

// Checks the functions that keep user scripts and separators as named items of a
// TGConfigurationContainer. An item's name is folded from category and script and decides what is
// a duplicate, while title and key keep the original spelling. Items are addressed by position,
// which adding and moving return.
TEST(UserScriptList, ItemNamesHoldOnlyAsciiLettersDigitsAndUnderscores)
{
    // Diacritics are stripped and other characters dropped, so № leaves nothing, not "No". Digits
    // at the start go too: "2024" becomes empty and gives "_X", while the 5 in "Vykaz5" stays.
    const struct {
        const char16_t *category, *script, *name;
    } cases[] = {
        {u"Účty", u"Denní přehled", u"Ucty_Denniprehled"},
        {u"2024", u"X", u"_X"},
        {u"Mzdy", u"Výkaz №5 (€)", u"Mzdy_Vykaz5"},
        {u"Ńový", u"Ĺ", u"Novy_L"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemName(QString::fromUtf16(c.category), QString::fromUtf16(c.script)), QString::fromUtf16(c.name));
}

TEST(UserScriptList, ScriptsAndSeparatorsInOrder)
{
    TGConfigurationContainer list;
    // The positions checked below hold only while the container keeps the order of insertion.
    list.setIsUnSortedContainer(true);
    EXPECT_EQ(addScript(list, u"Účty"_qs, u"Denní přehled"_qs), 0);
    EXPECT_EQ(addSeparator(list), 1);
    EXPECT_EQ(addScript(list, u"Mzdy"_qs, u"Výkaz"_qs), 2);
    // Categories differing only in diacritics or case fold to the same item.
    for (const QString &category : {u"Ucty"_qs, u"účty"_qs}) {
        try {
            addScript(list, category, u"Denní přehled"_qs);
            ADD_FAILURE() << category.toStdString();
        } catch (const TGException &e) {
            EXPECT_EQ(e.message(), u"Daný skript jíž mezi uživatelskými skripty existuje!\rZvolte jiný skript!"_qs);
        }
    }
    // The two refused scripts left nothing behind.
    EXPECT_EQ(itemCount(list), 3);
    const TGConfigurationContainer &first = *item(list, 0);
    EXPECT_EQ(title(first), u"Denní přehled"_qs);
    EXPECT_EQ(scriptKey(first), u"\"Účty\"/\"Denní přehled\""_qs);
    const TGConfigurationContainer &separator = *item(list, 1);
    EXPECT_TRUE(isSeparator(separator));
    EXPECT_EQ(title(separator), QString(80, u'-'));
    // The number is the count of items before the adding, here 1.
    EXPECT_EQ(list.currentGetNameOfElement(1), u"UserScriptSeparator_1"_qs);

    // A cleared title is absent.
    setTitle(*item(list, 2), QString());
    EXPECT_EQ(title(*item(list, 2)), QString());
    EXPECT_FALSE(item(list, 2)->currentFindElement(u"Title"_qs));

    // Moving past either end changes nothing.
    EXPECT_EQ(moveItem(list, 0, -1), 0);
    EXPECT_EQ(moveItem(list, 2, +1), 2);
    EXPECT_EQ(moveItem(list, 2, -1), 1);
    EXPECT_EQ(scriptName(*item(list, 1)), u"Výkaz"_qs);
    EXPECT_TRUE(isSeparator(*item(list, 2)));
}

TEST(UserScriptList, ANewSeparatorNeverTakesTheNameOfAnother)
{
    TGConfigurationContainer list;
    list.setIsUnSortedContainer(true);
    addScript(list, u"A"_qs, u"a"_qs);
    addScript(list, u"B"_qs, u"b"_qs);
    addSeparator(list);                 // UserScriptSeparator_2
    removeItem(list, 0);                // two items left: the number 2 is taken
    // Numbering starts at the item count, 2, finds that name still in use and goes on to 3.
    const int added = addSeparator(list);
    EXPECT_EQ(itemCount(list), 3);
    EXPECT_TRUE(isSeparator(*item(list, added)));
    EXPECT_EQ(list.currentGetNameOfElement(added), u"UserScriptSeparator_3"_qs);
}

TEST(UserScriptList, ScriptKeysSplitBack)
{
    QString category, script;
    splitScriptKey(u"\"Účty\"/\"Denní přehled\""_qs, category, script);
    EXPECT_EQ(category, u"Účty"_qs);
    EXPECT_EQ(script, u"Denní přehled"_qs);
    // Both strings still hold the parts of the previous key, so this also shows that a key without
    // a separator clears them.
    splitScriptKey(u"bez oddělovače"_qs, category, script);
    EXPECT_TRUE(category.isEmpty() && script.isEmpty());
}

} // namespace
