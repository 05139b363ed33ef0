// The main window's menu rules over rights, security type, platform,
// replica type, restructuring state and the maintenance switch.

#include "DBAppMenuRules.h"

#include "DBPlatform.h"

#include <gtest/gtest.h>

namespace {

// Expected answers: "A_x" an action's visibility, "MI_x"/other an item's
// ("-" before a name: hidden; "?": left to the menu rights), "script
// manager" its enabled state.
struct Case {
    // Handed to SCOPED_TRACE, so a failed expectation names the row it comes from.
    const char *name;
    // Changes a default-made input, so a row states only what differs from the defaults. The rows
    // on SQLite set no platform and yet expect the action for the database path, which the server
    // platforms hide.
    std::function<void(TDBAppMenuInput &)> input;
    // Only the keys listed here are checked; a row says nothing about the other actions and items.
    QStringList expected;
    // Stands last with a default, so the rows of a usable database leave it out and the three
    // unusable ones add false.
    bool usable = true;
};

// Looks a key up in the rules: first the script manager's flag, then the actions, then the items.
// The result alone cannot tell a hidden entry from one the rules do not hold, so known reports
// that apart.
bool answer(const TDBAppMenuRules &r, const QString &key, bool &known)
{
    known = true;
    // The enabled state is a flag of its own; the visibility of the menu item MI_ScriptManager is
    // a different answer, and one row below expects the item hidden and the manager enabled
    // together.
    if (key == u"script manager")
        return r.scriptManagerEnabled;
    if (r.actionVisible.contains(key))
        return r.actionVisible.value(key);
    if (r.itemVisible.contains(key))
        return r.itemVisible.value(key);
    // Without this a misspelled key behind a "-" would pass, because false is also the answer for
    // a hidden entry.
    known = false;
    return false;
}

// Each row starts from a new input, applies its changes, computes the rules once and compares the
// listed keys, so the rows do not depend on their order.
TEST(DBAppMenuRules, VisibilityByRightsPlatformAndState)
{
    const Case cases[] = {
        {"SQL Server: no replicas or file path, connection parameters",
         [](TDBAppMenuInput &i) { i.platform = dbpSQLServer; },
         {"A_ZalohovaniDatabaze", "-A_VytvoreniReplikyDatabaze", "-A_SynchronizaceDatabazeSReplikou",
          "-A_NastaveniCestyKDatabazi", "A_NastaveniParametruDatabaze", "A_SeznamPripojenychPocitacu"}},
        {"Firebird: backup, restore and connected computers as on a server, no compaction",
         [](TDBAppMenuInput &i) { i.platform = dbpInterBase; },
         {"A_ZalohovaniDatabaze", "A_ObnovaDatabazeZeZalohy", "-A_KomprimaceDatabaze",
          "A_SeznamPripojenychPocitacu", "A_NastaveniParametruDatabaze", "-A_NastaveniCestyKDatabazi"}},
        {"SQLite design master: both replica actions", [](TDBAppMenuInput &i) { i.replicaType = 1; },
         {"A_VytvoreniReplikyDatabaze", "A_SynchronizaceDatabazeSReplikou", "A_NastaveniCestyKDatabazi",
          "-A_NastaveniParametruDatabaze"}},
        {"SQLite replica: neither replica action", [](TDBAppMenuInput &i) { i.replicaType = 2; },
         {"-A_VytvoreniReplikyDatabaze", "-A_SynchronizaceDatabazeSReplikou"}},
        {"no security: no password change or other user", [](TDBAppMenuInput &) {},
         {"-A_ZmenaHesla", "-A_PrihlaseniUzivatele"}},
        {"one password: password change only", [](TDBAppMenuInput &i) { i.securityType = 1; },
         {"A_ZmenaHesla", "-A_PrihlaseniUzivatele"}},
        {"named users, backup without its menu right",
         [](TDBAppMenuInput &i) {
             i.securityType = 2;
             // The right is asked by the menu item's name, yet the action of the same backup has
             // to disappear as well. Restoring keeps its right and stays visible.
             i.menuRight = [](const QString &item) { return item != u"MI_ZalohovaniDatabaze"; };
         },
         {"A_ZmenaHesla", "A_PrihlaseniUzivatele", "-A_ZalohovaniDatabaze", "A_ObnovaDatabazeZeZalohy"}},
        {"script manager by the custom right", [](TDBAppMenuInput &i) { i.editScriptsRight = true; },
         {"script manager"}},
        {"without maintenance the tools are not listed, also for an administrator",
         [](TDBAppMenuInput &i) { i.administrator = true; },
         {"-MI_ProhlizeniLogSouboru", "-MI_ProhlizeniDBLogu", "-MI_ScriptManager", "-MI_SQL_Terminal"}},
        {"maintenance and an administrator: the tools are listed",
         [](TDBAppMenuInput &i) {
             // Both flags are needed: the row above sets the administrator alone, the row below
             // maintenance alone, and in both the tools are hidden. With both set the rules hold
             // no entry for them.
             i.administrator = true;
             i.maintenance = true;
         },
         {"?MI_ProhlizeniLogSouboru", "?MI_ProhlizeniDBLogu", "?MI_SQL_Terminal"}},
        {"maintenance without an administrator", [](TDBAppMenuInput &i) { i.maintenance = true; },
         {"-MI_ProhlizeniLogSouboru", "-MI_SQL_Terminal"}},
        {"unfinished restructuring, connected: repair tools only; no script manager for a plain user",
         [](TDBAppMenuInput &i) { i.restructuringState = 1; },
         {"NastaveniSystemu", "SpravaDatabaze", "Konec", "RestrukturalizaceDB", "MI_ZalohovaniDatabaze",
          "MI_KomprimaceDatabaze", "CestaKDatabazi", "-ParametryDatabaze", "-script manager"},
         false},
        {"no structure, not connected, missing file, administrator in maintenance",
         [](TDBAppMenuInput &i) {
             // Loading, connection and file all fail together here. The repair tools that need a
             // database are hidden, while the script manager stays enabled for the administrator
             // although its menu item is hidden.
             i.structureLoaded = false;
             i.connected = false;
             i.databaseFileExists = false;
             i.administrator = true;
             i.maintenance = true;
         },
         {"-RestrukturalizaceDB", "-MI_ObnovaDatabazeZeZalohy", "-MI_KomprimaceDatabaze", "-MI_ScriptManager",
          "-MI_SQL_Terminal", "script manager"},
         false},
        {"unusable on Firebird: connection parameters, restructuring without its right",
         [](TDBAppMenuInput &i) {
             i.platform = dbpInterBase;
             // A structure that is not loaded is enough to make the program unusable; the
             // connection keeps its default.
             i.structureLoaded = false;
             // The missing right hides the restructuring even in the unusable state, where the
             // earlier row with unfinished restructuring shows it.
             i.menuRight = [](const QString &item) { return item != u"RestrukturalizaceDB"; };
         },
         {"ParametryDatabaze", "-CestaKDatabazi", "-MI_KomprimaceDatabaze", "-RestrukturalizaceDB"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDBAppMenuInput input;
        c.input(input);
        const TDBAppMenuRules rules = DBAppMenuRules(input);
        EXPECT_EQ(rules.usable, c.usable);
        // No row names unfinished applications, so the warning has to be empty even where the
        // program is unusable.
        EXPECT_TRUE(rules.warning.isEmpty());
        for (const QString &e : c.expected) {
            // For "?MI_SQL_Terminal" neither map may hold MI_SQL_Terminal. The row then goes on to
            // its next key, as answer would report this one unknown.
            if (e.startsWith(u'?')) {
                EXPECT_FALSE(rules.itemVisible.contains(e.mid(1)) || rules.actionVisible.contains(e.mid(1)))
                    << qPrintable(e);
                continue;
            }
            // "-A_ZmenaHesla" gives the key A_ZmenaHesla and expects false; a key without the
            // prefix expects true.
            const bool hidden = e.startsWith(u'-');
            const QString key = hidden ? e.mid(1) : e;
            bool known = false;
            const bool value = answer(rules, key, known);
            EXPECT_TRUE(known) << qPrintable(key);
            EXPECT_EQ(value, !hidden) << qPrintable(key);
        }
    }
}

// State 2 together with the applications' names makes the program unusable and fills the warning,
// where the names stand in their given order joined by a comma and a blank.
TEST(DBAppMenuRules, OtherApplicationsUnfinishedRestructuringIsNamed)
{
    TDBAppMenuInput input;
    input.restructuringState = 2;
    input.unfinishedApplications = {QStringLiteral("MZDY"), QStringLiteral("SKLAD")};
    const TDBAppMenuRules rules = DBAppMenuRules(input);
    EXPECT_FALSE(rules.usable);
    EXPECT_TRUE(rules.warning.startsWith(QStringLiteral("Restrukturalizace aktuální databáze pro aplikaci: MZDY, SKLAD "
                                                        "nebyla korektně dokončena!")))
        << qPrintable(rules.warning);
}

TEST(DBAppMenuRules, UserListsAndScriptsNeedAdministratorOrTheCustomRight)
{
    TDBAppMenuInput input;
    EXPECT_FALSE(mayEditUserScriptsAndLists(input));
    input.editScriptsRight = true;
    EXPECT_TRUE(mayEditUserScriptsAndLists(input));
    // Clears the custom right, so the administrator flag is tested alone.
    input = {};
    input.administrator = true;
    EXPECT_TRUE(mayEditUserScriptsAndLists(input));
}

} // namespace
