#pragma once
// Which commands of a database application's main window the user sees: the
// whole rule set as one function of the user's rights and the database's
// state, so that the window only applies its answer.
//
// With a usable database (structure definition loaded, no unfinished
// restructuring) the user's menu rights decide, and each database command
// shows only where the platform has it. With an unusable one only the system
// menu with the tools that repair the database stays. The log viewers, the
// script manager and the SQL terminal are listed in the menu only for an
// administrator who started the program with the switch "maintenance".

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

struct TDBAppMenuInput {
    bool structureLoaded = true;
    // 0 finished, 1 this application's restructuring unfinished, 2 only other
    // applications' (named in unfinishedApplications).
    int restructuringState = 0;
    QStringList unfinishedApplications;
    int securityType = 0;
    int platform = 5; // TDBPlatformCode
    // The replica type of a file database: 0 not replicable, 1 design master,
    // 2 full replica, 3 partial replica.
    int replicaType = 0;
    bool connected = true;
    bool databaseFileExists = true;
    bool maintenance = false;
    bool administrator = false;
    // The custom right "Edit_scripts".
    bool editScriptsRight = false;
    // The user's menu right of a menu item by its name; none grants all.
    std::function<bool(const QString &item)> menuRight;
};

struct TDBAppMenuRules {
    // Usable: the window applies the menu rights to the whole menu first,
    // then the answers below. Unusable: every item is hidden first.
    bool usable = true;
    // Actions by name, visible or not; an action not named keeps what the
    // menu rights (usable) or the hiding (unusable) gave it.
    QHash<QString, bool> actionVisible;
    // Menu items (submenus and items without their own rule) by name.
    QHash<QString, bool> itemVisible;
    bool scriptManagerEnabled = false;
    // Shown to the user: another application's restructuring is unfinished.
    QString warning;
};

TDBAppMenuRules DBAppMenuRules(const TDBAppMenuInput &input);

// Whether the user may open the script manager or change the user lists and
// user scripts, whose statements run in every user's session: an
// administrator, or a user with the custom right "Edit_scripts".
bool mayEditUserScriptsAndLists(const TDBAppMenuInput &input);

// SQLite stands where the file database of the original platform stood.
bool isFileDatabasePlatform(int platform);
// Whether the platform has the backup, the restore and the roster of
// connected computers: the file database and the servers (SQL Server, Firebird).
bool listsConnectedComputers(int platform);
