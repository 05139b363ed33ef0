/*
 * Checks how TTerminalSettings is built from a configuration container. Each test fills a
 * container through the helpers, constructs the settings from its current context and looks at the
 * result: defaults, stored values, failures, sub-terminals and the owner of a reader. A fault in
 * the terminal's own keys throws, while one in the list of sub-terminals only shortens the list.
 */
#include "TGConfigurationContainer.h"
#include "DriverTerminalSettings.h"

#include <gtest/gtest.h>

using kvorix::driver::TTerminalSettings;
using kvorix::driver::TTerminalSettingsException;

namespace {

// Writes into whatever context the container is in, so the same helper fills the main terminal and
// a sub-terminal. A zero mask isn't written, just as the real container leaves out values equal to
// their default.
void addTerminal(TGConfigurationContainer &c, const QString &id, int readerMask)
{
    c.setString(QStringLiteral("ID"), id, true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
    if (readerMask)
        c.setInteger(QStringLiteral("ReaderMask"), readerMask, true);
}

// A terminal with sub-terminals, each given by its identifier and reader mask;
// an empty identifier leaves the ID key out.
void addTerminalWithSubs(TGConfigurationContainer &c, int ownMask, const std::vector<std::pair<QString, int>> &subs)
{
    // The main terminal has to be written first, before the loop moves the context into the list.
    addTerminal(c, QStringLiteral("MAIN"), ownMask);
    for (size_t i = 0; i < subs.size(); ++i) {
        // Sub-terminals are numbered from 0: "STList/0", "STList/1" and so on.
        c.setContext(QStringLiteral("STList/%1").arg(i), true);
        if (subs[i].first.isEmpty())
            c.setString(QStringLiteral("Name"), QStringLiteral("bez ID"), true);
        else
            addTerminal(c, subs[i].first, subs[i].second);
    }
    // The settings are read from the current context; left in the last sub-terminal, the
    // constructor would take that one for the main terminal.
    c.setContext(QString(), false);
}

TEST(TerminalSettings, MissingKeysGiveTheirDefaults)
{
    TGConfigurationContainer c;
    addTerminal(c, QStringLiteral("T1"), 0);
    const TTerminalSettings s(c);
    EXPECT_EQ(s.ID, QStringLiteral("T1"));
    EXPECT_EQ(s.Name, QStringLiteral("Terminál T1"));
    // These three defaults aren't zero, so they show that a missing key takes its own default and
    // not just an empty value.
    EXPECT_EQ(s.BaudRate, 9600);
    EXPECT_EQ(s.SMTPPort, 25);
    EXPECT_EQ(s.RBPort, 15500);
    EXPECT_EQ(s.Port, 0);
    EXPECT_EQ(s.CommType, 0);
    EXPECT_FALSE(s.UseRB);
    EXPECT_FALSE(s.ServiceCommands);
    EXPECT_TRUE(s.Params.isEmpty());
    EXPECT_EQ(s.count(), 0);
}

TEST(TerminalSettings, StoredValuesAreRead)
{
    TGConfigurationContainer c;
    addTerminal(c, QStringLiteral("T1"), 5);
    // The values differ from their defaults, so a key that isn't read, or is read under another
    // name, shows up.
    c.setString(QStringLiteral("Host"), QStringLiteral("10.0.0.7"), true);
    c.setInteger(QStringLiteral("Port"), 3001, true);
    c.setInteger(QStringLiteral("BaudRate"), 19200, true);
    c.setBoolean(QStringLiteral("UseKeyID2"), true, true);
    c.setString(QStringLiteral("Params"), QStringLiteral("Comm timeout=500"), true);
    c.setString(QStringLiteral("Recepient"), QStringLiteral("mzdy@firma.cz"), true);
    c.setBoolean(QStringLiteral("ServiceCommands"), true, true);
    const TTerminalSettings s(c);
    EXPECT_EQ(s.Host, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(s.Port, 3001);
    EXPECT_EQ(s.BaudRate, 19200);
    EXPECT_TRUE(s.UseKeyID2);
    EXPECT_EQ(s.ReaderMask, 5);
    EXPECT_EQ(s.Params, QStringLiteral("Comm timeout=500"));
    EXPECT_EQ(s.Recepient, QStringLiteral("mzdy@firma.cz"));
    EXPECT_TRUE(s.ServiceCommands);
}

TEST(TerminalSettings, MissingOrMistypedRequiredKeysFailWithTheContainersText)
{
    // The message is this fixed text followed by the container's own reason, which names the key.
    const QString prefix = QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r");
    TGConfigurationContainer noId;
    noId.setString(QStringLiteral("Name"), QStringLiteral("x"), true);
    try {
        TTerminalSettings s(noId);
        FAIL() << "no failure";
    } catch (const TTerminalSettingsException &e) {
        EXPECT_EQ(e.message(), prefix + QStringLiteral("Prvek: \"ID\" v daném kontextu neexistuje!"));
    }

    TGConfigurationContainer mistyped;
    addTerminal(mistyped, QStringLiteral("T"), 0);
    // Port is an integer key; text is refused even though "3001" reads as a number.
    mistyped.setString(QStringLiteral("Port"), QStringLiteral("3001"), true);
    try {
        TTerminalSettings s(mistyped);
        FAIL() << "no failure";
    } catch (const TTerminalSettingsException &e) {
        EXPECT_EQ(e.message(), prefix + QStringLiteral("Hodnota prvku: \"Port\" v daném kontextu je jiného typu!"));
    }
}

TEST(TerminalSettings, ADamagedSubTerminalEndsTheListQuietly)
{
    TGConfigurationContainer c;
    // The second entry has no ID. Reading stops there: S1 stays, and S3 is dropped although it is
    // sound itself.
    addTerminalWithSubs(c, 0, {{"S1", 1}, {"", 0}, {"S3", 2}});
    const TTerminalSettings s(c);
    ASSERT_EQ(s.count(), 1);
    EXPECT_EQ(s.subTerminal(0).ID, QStringLiteral("S1"));

    TGConfigurationContainer notAList;
    addTerminal(notAList, QStringLiteral("T"), 0);
    // A plain value in place of the list counts as no sub-terminals and doesn't fail the terminal.
    notAList.setString(QStringLiteral("STList"), QStringLiteral("x"), true);
    EXPECT_EQ(TTerminalSettings(notAList).count(), 0);
}

TEST(TerminalSettings, ReaderOwner)
{
    struct Case {
        int ownMask;
        int subMask;
        int reader;
        const char *owner;
    };
    // Reader n belongs to bit n - 1 of a mask, so reader 3 is value 4 and reader 32 the top bit,
    // which makes the int negative. The main terminal's own mask goes first: with 4 in both, MAIN
    // owns reader 3. A reader that no mask holds, such as 2 here, and the numbers 0 and 33 outside
    // the range fall back to MAIN.
    const Case cases[] = {
        {4, 4, 3, "MAIN"}, {0, 4, 3, "SUB"}, {0, 4, 2, "MAIN"}, {0, 1, 1, "SUB"},
        {0, 4, 0, "MAIN"}, {0, 4, 33, "MAIN"}, {0, int(0x80000000u), 32, "SUB"},
    };
    for (const Case &k : cases) {
        TGConfigurationContainer c;
        // OTHER has no readers and stands first, so the search must go on past it to reach SUB.
        addTerminalWithSubs(c, k.ownMask, {{"OTHER", 0}, {"SUB", k.subMask}});
        const TTerminalSettings s(c);
        EXPECT_EQ(s.GetReaderTerminalID(k.reader), QString::fromLatin1(k.owner))
            << k.ownMask << " " << k.subMask << " " << k.reader;
    }
    // With no mask and no sub-terminals the terminal itself is the answer.
    TGConfigurationContainer alone;
    addTerminal(alone, QStringLiteral("ALONE"), 0);
    EXPECT_EQ(TTerminalSettings(alone).GetReaderTerminalID(3), QStringLiteral("ALONE"));
}

} // namespace
