/*
 * Works out which database commands and menu items the main window shows or hides, given the state
 * of the base rules and whether the program keeps a list of databases. Two facts steer it: whether
 * the open database is usable, and whether a database was chosen on the command line. The results
 * go into two maps by name, one for actions and one for items, and a name without an entry gets no
 * ruling here.
 */
#include "ProductMenuRules.h"

#include "DBPlatform.h"

TDBAppMenuRules ProductMenuRules(const TProductMenuInput &in)
{
    TDBAppMenuRules r;
    const TDBAppMenuInput &b = in.base;
    // A structure that is loaded while restructuringState is, say, 1 still counts as unusable, and
    // the branches below then skip the user's rights.
    r.usable = b.structureLoaded && b.restructuringState == 0;
    r.scriptManagerEnabled = DBAppMenuRules(b).scriptManagerEnabled;
    // Without a menuRight callback every item counts as permitted.
    auto right = [&](const char *item) { return !b.menuRight || b.menuRight(QString::fromLatin1(item)); };
    auto action = [&](const char *name, bool visible) { r.actionVisible.insert(QString::fromLatin1(name), visible); };
    auto item = [&](const char *name, bool visible) { r.itemVisible.insert(QString::fromLatin1(name), visible); };
    const bool file = isFileDatabasePlatform(b.platform);
    if (in.databaseList) {
        for (const char *name : {"A_NastaveniCestyKDatabazi", "A_NastaveniParametruDatabaze"})
            action(name, false);
        for (const char *name : {"CestaKDatabazi", "ParametryDatabaze"})
            item(name, false);
        if (!r.usable) {
            action("A_VyberDatabaze", !in.databaseChosenOnCommandLine);
            item("MI_VyberDatabaze", !in.databaseChosenOnCommandLine);
        } else {
            const bool shown = right("MI_VyberDatabaze") && !in.databaseChosenOnCommandLine;
            action("A_VyberDatabaze", shown);
            // The separator is entered only as visible; a hidden switch leaves it without an
            // entry.
            if (shown)
                item("SystemSeparator3", true);
        }
    } else {
        // The switch stays offered with an empty list, where the first
        // database is added; and the connection dialog on a database file
        // too, through which the program moves to a server database.
        const bool switchShown = !in.databaseChosenOnCommandLine && (!r.usable || right("MI_VyberDatabaze"));
        action("A_VyberDatabaze", switchShown);
        item("MI_VyberDatabaze", switchShown);
        if (switchShown && r.usable)
            item("SystemSeparator3", true);
        if (r.usable) {
            action("A_NastaveniCestyKDatabazi", file && right("CestaKDatabazi"));
            action("A_NastaveniParametruDatabaze", right("ParametryDatabaze"));
        } else {
            // No rights are asked here, so an unusable database can still be given a path or
            // connection.
            action("A_NastaveniCestyKDatabazi", file);
            action("A_NastaveniParametruDatabaze", true);
            item("ParametryDatabaze", true);
        }
    }
    return r;
}
