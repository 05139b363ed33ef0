#pragma once
// The product family's additions to the database main window's menu rules:
// the database switch shows where the program works with a list of
// databases and none was chosen on the command line; the database's path or
// connection commands show only without the list (each listed database
// keeps its own, set in the switch's dialog).

#include "DBAppMenuRules.h"

struct TProductMenuInput {
    TDBAppMenuInput base;
    bool databaseList = false;
    bool databaseChosenOnCommandLine = false;
};

// Commands and items to show or hide after those of DBAppMenuRules.
TDBAppMenuRules ProductMenuRules(const TProductMenuInput &input);
