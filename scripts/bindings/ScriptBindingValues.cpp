/*
 * Reads connection arguments of script calls and turns exceptions into text. For a nil connection
 * one reader raises, while the other answers a default-made description.
 */
#include "ScriptBindingValues.h"

#include "TConnection.h"
#include "TGException.h"

TConnection &requiredConnection(const TScriptCall &call, int index)
{
    TConnection *connection = call.object<TConnection>(index);
    if (!connection)
        throw TGException(QStringLiteral("Není zadáno spojení s databází!"));
    return *connection;
}

TDBConnectionInfo connectionInfo(const TScriptCall &call, int index)
{
    TConnection *connection = call.object<TConnection>(index);
    return connection ? TDBConnectionInfo(*connection) : TDBConnectionInfo();
}

QString exceptionText(const std::exception &e)
{
    // A TGException has its own message; for others what() is read as UTF-8.
    if (const auto *g = dynamic_cast<const TGException *>(&e))
        return g->message();
    return QString::fromUtf8(e.what());
}
