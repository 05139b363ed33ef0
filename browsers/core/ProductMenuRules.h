#pragma once
// The product family's additions to the database main window's menu rules:
// the database switch shows unless a database was chosen on the command line
// (also with an empty list, where the first database is added); the
// database's path or connection commands show only without the list (each
// listed database keeps its own, set in the switch's dialog), the connection
// dialog on a database file too (the way to a server database).

#include "DBAppMenuRules.h"

struct TProductMenuInput {
    TDBAppMenuInput base;
    bool databaseList = false;
    bool databaseChosenOnCommandLine = false;
};

// Commands and items to show or hide after those of DBAppMenuRules.
TDBAppMenuRules ProductMenuRules(const TProductMenuInput &input);
