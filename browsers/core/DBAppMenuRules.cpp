/*
 * Turns the user's rights and the database's state into answers about the visibility of commands.
 * A usable database gets its answers as actions, an unusable one as menu items with a possible
 * warning, and a last step common to both hides the maintenance tools. The platform tests at the
 * top feed both this rule set and outside callers, and nothing here touches the window itself.
 */
#include "DBAppMenuRules.h"

#include "DBPlatform.h"

bool isFileDatabasePlatform(int platform) { return platform == dbpJet || platform == dbpSQLite; }

bool listsConnectedComputers(int platform)
{
    return isFileDatabasePlatform(platform) || platform == dbpSQLServer || platform == dbpInterBase;
}

bool mayEditUserScriptsAndLists(const TDBAppMenuInput &input)
{
    return input.administrator || input.editScriptsRight;
}

TDBAppMenuRules DBAppMenuRules(const TDBAppMenuInput &in)
{
    TDBAppMenuRules r;
    // Without a menuRight function every right counts as granted; the function is asked by the
    // menu item's name, which differs from the action's name.
    auto right = [&](const char *item) { return !in.menuRight || in.menuRight(QString::fromLatin1(item)); };
    auto action = [&](const char *name, bool condition, const char *item) {
        r.actionVisible.insert(QString::fromLatin1(name), condition && right(item));
    };
    auto item = [&](const char *name, bool visible) { r.itemVisible.insert(QString::fromLatin1(name), visible); };
    const bool file = isFileDatabasePlatform(in.platform);
    const bool fileOrServer = file || in.platform == dbpSQLServer;
    // Firebird, the server database here, has its backup and its roster of
    // connections as SQL Server has.
    const bool backupAndRoster = listsConnectedComputers(in.platform);

    // State 2, where the unfinished work belongs to other applications, blocks the database just
    // as state 1 does.
    r.usable = in.structureLoaded && in.restructuringState == 0;
    if (r.usable) {
        action("A_ZmenaHesla", in.securityType == 1 || in.securityType == 2, "ZmenaHesla");
        action("A_PrihlaseniUzivatele", in.securityType == 2, "PrihaseniJinehoUzivatele");
        action("A_ZalohovaniDatabaze", backupAndRoster, "MI_ZalohovaniDatabaze");
        action("A_ObnovaDatabazeZeZalohy", backupAndRoster, "MI_ObnovaDatabazeZeZalohy");
        // A replica can be made from a database that is not yet replicable (0) or from a design
        // master (1), but synchronising needs 1. SQLite with replicaType 0 therefore shows the
        // first action and hides the second; replicaType 2 hides both.
        action("A_VytvoreniReplikyDatabaze", file && (in.replicaType == 0 || in.replicaType == 1),
               "MI_VytvoreniReplikyDatabaze");
        action("A_SynchronizaceDatabazeSReplikou", file && in.replicaType == 1, "MI_SynchronizaceDatabazeSReplikou");
        action("A_NastaveniCestyKDatabazi", file, "CestaKDatabazi");
        action("A_NastaveniParametruDatabaze", !file, "ParametryDatabaze");
        // Narrower than backupAndRoster: dbpInterBase has the backup and the roster but not this
        // command.
        action("A_KomprimaceDatabaze", fileOrServer, "MI_KomprimaceDatabaze");
        action("A_SeznamPripojenychPocitacu", backupAndRoster, "MI_SeznamPripojenychUzivatelu");
        r.scriptManagerEnabled = in.editScriptsRight;
    } else {
        // Restructuring state 1 shows the same menu but leaves the warning empty.
        if (in.structureLoaded && in.restructuringState == 2)
            r.warning = QStringLiteral("Restrukturalizace aktuální databáze pro aplikaci: %1 nebyla korektně "
                                       "dokončena!\r\nJe potřeba korektně dokončit restrukturalizaci dané aplikace "
                                       "na aktuální databázi!")
                            .arg(in.unfinishedApplications.join(QStringLiteral(", ")));
        // Here one name serves both as the menu item and as the right asked for, unlike in action.
        auto itemWithRight = [&](const char *name, bool visible) { item(name, visible && right(name)); };
        item("NastaveniSystemu", true);
        item("SpravaDatabaze", true);
        // Depends on the file's existence and not on a connection, so it can still be offered when
        // connecting has failed.
        itemWithRight("MI_KomprimaceDatabaze", file && in.databaseFileExists);
        itemWithRight("RestrukturalizaceDB", in.connected);
        itemWithRight("MI_ObnovaDatabazeZeZalohy", in.connected);
        itemWithRight("MI_ZalohovaniDatabaze", in.connected);
        item("Konec", true);
        item("ParametryDatabaze", !file);
        item("CestaKDatabazi", file);
        // Not for everyone: the manager runs scripts in the user's session.
        r.scriptManagerEnabled = mayEditUserScriptsAndLists(in);
        item("MI_ScriptManager", in.connected);
        item("MI_SQL_Terminal", in.connected);
    }
    // Must stay last: insert replaces the value stored under the same name, so the true that a
    // connected but unusable database gave MI_ScriptManager turns to false here.
    // scriptManagerEnabled is not changed by this step.
    if (!(in.maintenance && in.administrator)) {
        for (const char *name : {"MI_ProhlizeniLogSouboru", "MI_ProhlizeniDBLogu", "MI_ScriptManager", "MI_SQL_Terminal"})
            item(name, false);
    }
    return r;
}
