// The script container: plain and masked source, the password lock, and the
// effective values of user variables.
#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "PasswordHash.h"
#include "ScriptUserVariables.h"
#include "ScriptsTestUtil.h"
#include "TScriptManager.h"

namespace {

using C = TGConfigurationContainer;

class ScriptContainerTest : public testing::Test {
protected:
    // Argon2 is costly on purpose; the lowest cost, set once before the first test, keeps the
    // hashing here quick.
    static void SetUpTestSuite() { PasswordHash::useMinimalCostForTests(); }
    C script;
};

TEST_F(ScriptContainerTest, SourceIsPlainUntilLockedAndMaskedAfter)
{
    TScriptManager::StoreSourceCode(script, u"begin ShowMessage('tajné'); end."_qs);
    EXPECT_EQ(script.currentGetString(u"SourceCode"_qs), u"begin ShowMessage('tajné'); end."_qs);
    EXPECT_FALSE(script.currentFindElement(u"CryptedSourceCode"_qs));

    TScriptManager::StorePassword(script, u"Heslo"_qs);
    // The source takes its locked form at the next store.
    EXPECT_TRUE(script.currentFindElement(u"SourceCode"_qs));
    // With a password set, the same call must write the masked element and remove the plain one,
    // or the readable text would stay beside it.
    TScriptManager::StoreSourceCode(script, u"begin ShowMessage('tajné'); end."_qs);
    EXPECT_FALSE(script.currentFindElement(u"SourceCode"_qs));
    const QByteArray masked = script.currentGetBinaryObject(u"CryptedSourceCode"_qs);
    EXPECT_FALSE(masked.contains("ShowMessage"));
    // Loading takes no password and gives the same text from either form, so callers need not know
    // which one is stored.
    EXPECT_EQ(TScriptManager::LoadSourceCode(script), u"begin ShowMessage('tajné'); end."_qs);

    // An empty password unlocks; the next store writes the plain source again.
    TScriptManager::StorePassword(script, QString());
    EXPECT_FALSE(TScriptManager::IsLocked(script));
    TScriptManager::StoreSourceCode(script, u"x"_qs);
    EXPECT_EQ(script.currentGetString(u"SourceCode"_qs), u"x"_qs);
    EXPECT_FALSE(script.currentFindElement(u"CryptedSourceCode"_qs));
    // An empty source removes the element instead of storing an empty text, and loading then gives
    // an empty string.
    TScriptManager::StoreSourceCode(script, QString());
    EXPECT_FALSE(script.currentFindElement(u"SourceCode"_qs));
    EXPECT_EQ(TScriptManager::LoadSourceCode(script), QString());
}

TEST_F(ScriptContainerTest, PasswordIsAHashComparedExactly)
{
    TScriptManager::StorePassword(script, u"Tajné1"_qs);
    const QByteArray stored = script.currentGetBinaryObject(u"PWD"_qs);
    // The encoded Argon2 text carries its own salt and parameters, so a password is checked by
    // hashing it again, not by comparing stored bytes.
    EXPECT_TRUE(stored.startsWith("$argon2"));
    EXPECT_FALSE(stored.contains("Tajn"));
    EXPECT_TRUE(TScriptManager::PasswordMatches(script, u"Tajné1"_qs));
    EXPECT_FALSE(TScriptManager::PasswordMatches(script, u"tajné1"_qs));
    // An empty password must not match a locked script, although storing one is what unlocks it.
    EXPECT_FALSE(TScriptManager::PasswordMatches(script, QString()));
    EXPECT_FALSE(TScriptManager::HasLegacyPassword(script));
}

TEST_F(ScriptContainerTest, OlderPasswordFormsAreReadAndComparedWithoutCase)
{
    // Bytes scrambled the older way.
    script.currentSetBinaryObject(u"PWD"_qs, ScrambleStr(u"Šéf"_qs), true);
    EXPECT_TRUE(TScriptManager::IsLocked(script));
    EXPECT_TRUE(TScriptManager::HasLegacyPassword(script));
    EXPECT_TRUE(TScriptManager::PasswordMatches(script, u"šÉF"_qs));
    // Case is ignored in the older forms, but accents still count.
    EXPECT_FALSE(TScriptManager::PasswordMatches(script, u"sef"_qs));

    // A text in the single-byte form, as the older routine scrambled "AB".
    C text;
    QByteArray scrambled(2, '\0');
    // Finds the scrambled bytes by trial: for each position it tries all 256 values until
    // unscrambling gives the wanted letter. The first byte is settled before the second is tried.
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 256; ++b) {
            scrambled[i] = char(b);
            if (UnscrambleAnsiStr(scrambled).at(i) == "AB"[i])
                break;
        }
    // If no value matched, the loop would end silently with a wrong byte, so the result is checked
    // before it is used.
    ASSERT_EQ(UnscrambleAnsiStr(scrambled), QByteArray("AB"));
    // This form is stored as a string element, the one above as a binary object; both under PWD.
    text.currentSetString(u"PWD"_qs, fromAnsi(scrambled), true);
    EXPECT_TRUE(TScriptManager::PasswordMatches(text, u"ab"_qs));
    EXPECT_FALSE(TScriptManager::PasswordMatches(text, u"abc"_qs));
}

// A script with the given definitions: name, default element.
void define(C &script, const QString &name, C::Ptr defaultValue)
{
    C *definitions = script.setContext(kVariableDefinitions, true);
    // Opening the definitions moved the script's context; this sets it back, so that the next call
    // does not start from inside them.
    script.setContext(QString(), false);
    C *d = definitions->setContext(name, true);
    d->currentSetString(kDescription, name, true);
    // A null default adds no element, which gives a variable without a value.
    if (defaultValue)
        d->currentAddItem(kDefaultValue, std::move(defaultValue));
}

TEST_F(ScriptContainerTest, EffectiveValuesTakeUserValuesOfTheRightTypeOnly)
{
    define(script, u"Od"_qs, C::CreateDateTime(EncodeDate(2024, 1, 1)));
    define(script, u"Pocet"_qs, C::CreateInteger(5));
    define(script, u"Text"_qs, C::CreateString(u"x"_qs));
    define(script, u"BezHodnoty"_qs, nullptr);
    C values;
    values.currentSetInteger(u"Pocet"_qs, 7, true);
    // A value left from an earlier definition of another type.
    values.currentSetInteger(u"Text"_qs, 3, true);
    values.currentSetString(u"Neznama"_qs, u"y"_qs, true);

    const auto effective = TScriptManager::GetUserVariableValues(script, &values);
    ASSERT_TRUE(effective);
    // The three are Od, Pocet and Text. BezHodnoty has neither a default nor a user value, and
    // Neznama has no definition.
    EXPECT_EQ(effective->currentGetCountOfElements(), 3);
    // The user's 7 replaces the default 5, as both are integers.
    EXPECT_EQ(effective->currentGetInteger(u"Pocet"_qs), 7);
    // Only the stale value falls back to its default.
    EXPECT_EQ(effective->currentGetString(u"Text"_qs), u"x"_qs);
    EXPECT_EQ(effective->currentGetDateTime(u"Od"_qs), EncodeDate(2024, 1, 1));
    EXPECT_FALSE(effective->currentFindElement(u"BezHodnoty"_qs));
    EXPECT_FALSE(effective->currentFindElement(u"Neznama"_qs));

    // A script without definitions gives null rather than an empty container, even when user
    // values are passed.
    EXPECT_FALSE(TScriptManager::GetUserVariableValues(C(), &values));
}

} // namespace
