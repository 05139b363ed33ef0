#pragma once
// Conversions the binding modules share between script values and the data
// layer's.

#include "DBPlatform.h"
#include "TScriptCall.h"

#include <QVariant>
#include <exception>

class TConnection;

// The connection of an argument; nil raises "Není zadáno spojení s databází!".
TConnection &requiredConnection(const TScriptCall &call, int index);
// What the SQL dialect needs of a connection argument (nil: no connection).
TDBConnectionInfo connectionInfo(const TScriptCall &call, int index);
// The message of an exception.
QString exceptionText(const std::exception &e);
