/*
 * Registers the writing and reading of named application variables over a database connection. The
 * two differ when the script passes no connection: writing insists on one through
 * requiredConnection, while reading answers with the default value.
 */
#include "TPublicvariablesRTTIModule.h"

#include "BindingTable.h"
#include "PublicVariables.h"
#include "ScriptBindingValues.h"
#include "TConnection.h"

using C = TScriptCall;

TPublicvariablesRTTIModule::TPublicvariablesRTTIModule(TScriptUnit &unit)
{
    registerBindings(
        unit, QStringLiteral("G Public variables"),
        {
            {u"procedure SetPublicVarValueDefault(connection:TADOConnection; applicationID,variableName,value,defaultValue:string; comment:string = '')"_qs,
             u"Sets public variable value. If value equals default value then public variable is deleted. If parameter comment is empty then variable comment is not changed."_qs,
             [](C &c) {
                 // requiredConnection returns a reference, so the pointer made from it is not
                 // null; a missing connection has to be refused inside that call, before anything
                 // is written.
                 SetPublicVarValueDefault(&requiredConnection(c, 0), c.asString(1), c.asString(2), c.asString(3),
                                          c.asString(4), c.asString(5));
                 return TScriptValue();
             }},
            {u"function GetPublicVarValueDefault(connection:TADOConnection; applicationID,variableName,defaultValue:string):string"_qs,
             u"Returns public variable value. If variable does not exist function returns default value."_qs,
             [](C &c) {
                 TConnection *connection = c.object<TConnection>(0);
                 // Without a connection the answer is the same as for a variable that does not
                 // exist: with the default 'cs' the script gets 'cs'.
                 if (!connection)
                     return TScriptValue(c.asString(3));
                 return TScriptValue(GetPublicVarValueDefault(connection, c.asString(1), c.asString(2), c.asString(3)));
             }},
        });
}
