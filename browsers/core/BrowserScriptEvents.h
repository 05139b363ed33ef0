#pragma once
// The script events of a window on the script event manager: the window's
// class name is registered as an event source with its codes, and the scripts
// of that category whose names begin with a fired code run (a script that
// raises stops the operation the event was fired before).

#include "TBrowserServices.h"
#include "TScriptManager.h"

#include <memory>

std::unique_ptr<TBrowserScriptEvents> makeScriptEvents(TConnection *connection, const QString &applicationID,
                                                       const QString &userName, const QString &source,
                                                       const QStringList &codes,
                                                       TScriptVariablesHook variablesHook = {});
