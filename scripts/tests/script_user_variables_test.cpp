// User-variable definitions and values as the dialogs store them.
#include "ScriptUserVariables.h"
#include "ScriptsTestUtil.h"

#include <QLocale>

namespace {

using C = TGConfigurationContainer;
using E = EUserVariableInputError;

// Each test starts with an empty container under the Czech locale. The texts depend on it: "2,5"
// is a number only with a decimal comma, and "01.02.2024" reads day first. The default locale is
// shared by the whole process, so TearDown gives back the one found before.
class UserVariablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    // The description is filled from the identifier, giving "Popis Pocet" for Pocet, so that only
    // a case which blanks it meets the description check. An empty bound means no bound.
    TVariableDefinitionInput input(TGElementType type, const QString &id, const QString &value,
                                   const QString &min = {}, const QString &max = {})
    {
        TVariableDefinitionInput in;
        in.type = type;
        in.identifier = id;
        in.description = u"Popis "_qs + id;
        in.defaultText = value;
        in.minText = min;
        in.maxText = max;
        return in;
    }
    // A definition that is accepted returns "stored", which matches none of the expected messages,
    // so a missing refusal shows up as a failed comparison. Exceptions of another type pass
    // through.
    QString failure(const TVariableDefinitionInput &in, const QString &edited = {})
    {
        try {
            storeVariableDefinition(definitions, in, edited);
            return QStringLiteral("stored");
        } catch (const E &e) {
            return e.message();
        }
    }

    C definitions;
    QLocale m_locale;
};

TEST_F(UserVariablesTest, DefinitionsAreStoredWithTheirTypesAndBounds)
{
    // The spaces around the identifier are trimmed before storing. The returned name is the stored
    // one, and the lookups below use it.
    EXPECT_EQ(storeVariableDefinition(definitions, input(etInteger, u"  Pocet "_qs, u"5"_qs, u"1"_qs, u"10"_qs), {}),
              u"Pocet"_qs);
    storeVariableDefinition(definitions, input(etFloat, u"Sazba"_qs, u"2,5"_qs, u"0,5"_qs), {});
    // The date is accepted with spaces around it and without a time; it means 1 February, not 2
    // January.
    storeVariableDefinition(definitions, input(etDateTime, u"Od"_qs, u" 01.02.2024 "_qs), {});
    // A boolean takes its default from defaultTrue; its default text stays empty and is not an
    // error.
    TVariableDefinitionInput b = input(etBoolean, u"Zapnuto"_qs, {});
    b.defaultTrue = true;
    b.remark = u"poznámka"_qs;
    storeVariableDefinition(definitions, b, {});

    const C *pocet = definitions.currentFindElement(u"Pocet"_qs);
    EXPECT_EQ(pocet->currentGetInteger(kDefaultValue), 5);
    EXPECT_EQ(rangeText(*pocet), u"1 - 10"_qs);
    // An empty remark creates no element, so a reader has to expect it to be missing.
    EXPECT_FALSE(pocet->currentFindElement(kRemark));
    const C *sazba = definitions.currentFindElement(u"Sazba"_qs);
    EXPECT_DOUBLE_EQ(sazba->currentGetFloat(kDefaultValue), 2.5);
    // With one bound the separator stays, so the open side is visible: "0,5 - " here, and " - 9"
    // for an upper bound alone.
    EXPECT_EQ(rangeText(*sazba), u"0,5 - "_qs);
    EXPECT_EQ(definitions.currentFindElement(u"Od"_qs)->currentGetDateTime(kDefaultValue), EncodeDate(2024, 2, 1));
    const C *zapnuto = definitions.currentFindElement(u"Zapnuto"_qs);
    EXPECT_TRUE(zapnuto->currentGetBoolean(kDefaultValue));
    EXPECT_EQ(zapnuto->currentGetString(kRemark), u"poznámka"_qs);
    EXPECT_EQ(rangeText(*zapnuto), QString());

    const TVariableDefinitionInput loaded = loadVariableDefinition(definitions, u"Pocet"_qs);
    EXPECT_EQ(loaded.type, etInteger);
    EXPECT_EQ(loaded.defaultText, u"5"_qs);
    EXPECT_EQ(loaded.maxText, u"10"_qs);
}

TEST_F(UserVariablesTest, RefusedDefinitionsChangeNothing)
{
    storeVariableDefinition(definitions, input(etInteger, u"Pocet"_qs, u"5"_qs, u"1"_qs), {});
    storeVariableDefinition(definitions, input(etString, u"Jmeno"_qs, u"x"_qs), {});
    TVariableDefinitionInput noDescription = input(etString, u"X"_qs, {});
    // Spaces alone count as an empty description.
    noDescription.description = u"  "_qs;
    const struct {
        TVariableDefinitionInput in;
        // Empty for a new definition, otherwise the identifier of the definition being edited.
        // Editing Pocet as Pocet is therefore no duplicate, while editing it as pocet or Jmeno is.
        QString edited;
        QString message;
    } cases[] = {
        {input(etString, u"  "_qs, u"x"_qs), {}, u"Identifikátor proměnné musí být zadán!"_qs},
        {noDescription, {}, u"Popis musí být zadán!"_qs},
        {input(etString, u"POCET"_qs, u"x"_qs), {}, u"Uživatelská proměnná s daným identifikátorem již existuje!"_qs},
        // Another identifier differing only in case is the same variable.
        {input(etInteger, u"pocet"_qs, u"5"_qs), u"Pocet"_qs,
         u"Uživatelská proměnná s daným identifikátorem již existuje!"_qs},
        {input(etInteger, u"Jmeno"_qs, u"5"_qs), u"Pocet"_qs,
         u"Uživatelská proměnná s daným identifikátorem již existuje!"_qs},
        {input(etInteger, u"Pocet"_qs, u"pět"_qs), u"Pocet"_qs,
         u"Hondota není očekávaného typu!\r'pět' není platné celé číslo"_qs},
        {input(etInteger, u"Pocet"_qs, u"5"_qs, u"x"_qs), u"Pocet"_qs,
         u"Hondota není očekávaného typu!\r'x' není platné celé číslo"_qs},
        {input(etDateTime, u"Nova"_qs, u"31.02.2024"_qs), {},
         u"Hondota není očekávaného typu!\r'31.02.2024' není platné datum a čas"_qs},
    };
    // The cases run on one container, so a refused definition that still wrote something would
    // show in the checks after the loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.identifier.toStdString());
        EXPECT_EQ(failure(c.in, c.edited), c.message);
    }
    // The edited definition kept its values; the refused new one was not added.
    EXPECT_EQ(definitions.currentGetCountOfElements(), 2);
    const C *pocet = definitions.currentFindElement(u"Pocet"_qs);
    EXPECT_EQ(pocet->currentGetInteger(kDefaultValue), 5);
    EXPECT_EQ(pocet->currentGetString(kDescription), u"Popis Pocet"_qs);
    // The case with the lower bound 'x' had a valid default, so the 1 still standing here shows
    // that no old bound is lost when a later text fails to parse.
    EXPECT_EQ(rangeText(*pocet), u"1 - "_qs);
}

TEST_F(UserVariablesTest, EditingRenamesAndRetypes)
{
    storeVariableDefinition(definitions, input(etInteger, u"Pocet"_qs, u"5"_qs, u"1"_qs, u"9"_qs), {});
    // The last argument names the old definition. Storing under another identifier replaces it, so
    // Pocet must be gone and not stand beside Nazev.
    EXPECT_EQ(storeVariableDefinition(definitions, input(etString, u"Nazev"_qs, u"abc"_qs), u"Pocet"_qs), u"Nazev"_qs);
    EXPECT_FALSE(definitions.currentFindElement(u"Pocet"_qs));
    const C *nazev = definitions.currentFindElement(u"Nazev"_qs);
    EXPECT_EQ(nazev->currentGetString(kDefaultValue), u"abc"_qs);
    // Bounds belong to numbers only.
    EXPECT_FALSE(nazev->currentFindElement(kMinValue));
}

TEST_F(UserVariablesTest, ValuesAreCheckedAgainstTheBounds)
{
    storeVariableDefinition(definitions, input(etInteger, u"I"_qs, u"5"_qs, u"1"_qs, u"10"_qs), {});
    storeVariableDefinition(definitions, input(etFloat, u"F"_qs, u"1"_qs, u"0,5"_qs), {});
    storeVariableDefinition(definitions, input(etString, u"S"_qs, u"x"_qs), {});
    storeVariableDefinition(definitions, input(etBoolean, u"B"_qs, {}), {});
    const QString outOfRange = u"Chybně zadaná hodnota!\rZadaná hodnota je mimo povolený rozsah!"_qs;
    const struct {
        const char16_t *id;
        const char16_t *text;
        // One column serves both outcomes: a value stored by mistake is compared with the message
        // and fails, and so is a wrong refusal.
        QString result; // the stored value as text, or the message
    } cases[] = {
        {u"I", u"1", u"1"_qs},   {u"I", u"10", u"10"_qs}, {u"I", u"0", outOfRange},
        {u"I", u"11", outOfRange}, {u"F", u"0,5", u"0,5"_qs}, {u"F", u"0,4", outOfRange},
        {u"I", u"x", u"Chybně zadaná hodnota!\r'x' není platné celé číslo"_qs},
        {u"S", u" a ", u" a "_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // A new container for each case, so a value left by an earlier case cannot hide that a
        // refused one was stored.
        C values;
        const QString id = QString::fromUtf16(c.id);
        try {
            storeUserValue(values, *definitions.currentFindElement(id), id, QString::fromUtf16(c.text), false);
            EXPECT_EQ(userValueText(&values, id), c.result);
        } catch (const E &e) {
            EXPECT_EQ(e.message(), c.result);
            EXPECT_FALSE(values.currentFindElement(id));
        }
    }
}

TEST_F(UserVariablesTest, EmptyTextRemovesAValueAndBooleansAreAlwaysStored)
{
    storeVariableDefinition(definitions, input(etString, u"S"_qs, u"x"_qs), {});
    storeVariableDefinition(definitions, input(etBoolean, u"B"_qs, {}), {});
    C values;
    const C &s = *definitions.currentFindElement(u"S"_qs);
    storeUserValue(values, s, u"S"_qs, u"y"_qs, false);
    // Empty text is no error for a value: it takes away the "y" stored just before.
    storeUserValue(values, s, u"S"_qs, QString(), false);
    EXPECT_FALSE(values.currentFindElement(u"S"_qs));

    const C &b = *definitions.currentFindElement(u"B"_qs);
    // Nothing is stored yet, so the choice comes from the default in the definition.
    EXPECT_FALSE(userValueChoice(&values, b, u"B"_qs));
    // For a boolean the last argument carries the value and the text is not used, so the empty
    // text does not remove it as it does for a string.
    storeUserValue(values, b, u"B"_qs, QString(), false); // equal to its default
    ASSERT_TRUE(values.currentFindElement(u"B"_qs));
    EXPECT_FALSE(values.currentGetBoolean(u"B"_qs));
    storeUserValue(values, b, u"B"_qs, QString(), true);
    EXPECT_TRUE(userValueChoice(&values, b, u"B"_qs));
}

TEST(UserVariableTexts, TypeNamesAndRanges)
{
    // The position in the list is the type code: 0 to 6 have names, and 7 lies just past them to
    // reach the fallback.
    const QStringList names = {u"Container"_qs, u"Boolean"_qs, u"Integer"_qs,      u"Float"_qs,
                               u"String"_qs,    u"DateTime"_qs, u"BinaryObject"_qs, u"<Unknown>"_qs};
    for (int code = 0; code < names.size(); ++code)
        EXPECT_EQ(elementTypeName(code), names.at(code));
    C d;
    d.currentSetInteger(kMaxValue, 9, true);
    EXPECT_EQ(rangeText(d), u" - 9"_qs);
}

} // namespace
