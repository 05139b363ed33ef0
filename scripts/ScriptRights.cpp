/*
 * Answers whether scripts may be edited and, given such an answer, which manager actions are open.
 */
#include "ScriptRights.h"

#include "DBSecurity.h"

// Asks anew at each call, so `security` must outlive the returned function. Null or a
// std::exception means no.
TScriptRight editScriptsRight(const TSecurity *security)
{
    return [security] {
        try {
            return security && security->getCustomRight(kEditScriptsRight);
        } catch (const std::exception &) {
            return false;
        }
    };
}

TScriptManagerActions scriptManagerActions(TScriptSelection selection, bool systemScript, bool right,
                                           bool maintenance)
{
    const bool script = selection == TScriptSelection::Script;
    TScriptManagerActions a;
    a.run = script && right;
    a.create = right;
    // A system script also needs maintenance.
    a.edit = script && right && (!systemScript || maintenance);
    a.deleteButton = script && right;
    return a;
}
