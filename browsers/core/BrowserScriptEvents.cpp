/*
 * Connects a window's events to the scripts that answer them. makeScriptEvents first registers the
 * source with its codes, then hands back an object that owns one script event manager and passes
 * every fired code to it together with the data set.
 */
#include "BrowserScriptEvents.h"

#include "TScriptEventManager.h"

namespace {

class ManagerEvents : public TBrowserScriptEvents {
public:
    explicit ManagerEvents(std::unique_ptr<TScriptEventManager> manager) : m_manager(std::move(manager)) {}
    void fireEvent(const QString &code, TDataSet *dataSet) override
    {
        // Copied before each firing, so a change of enabled between two events takes effect at the
        // next one.
        m_manager->Enabled = enabled;
        m_manager->FireEvent(code, dataSet);
    }

private:
    std::unique_ptr<TScriptEventManager> m_manager;
};

} // namespace

std::unique_ptr<TBrowserScriptEvents> makeScriptEvents(TConnection *connection, const QString &applicationID,
                                                       const QString &userName, const QString &source,
                                                       const QStringList &codes, TScriptVariablesHook variablesHook)
{
    TScriptEventManager::RegisterEvents(source, codes);
    return std::make_unique<ManagerEvents>(std::make_unique<TScriptEventManager>(
        connection, applicationID, userName, source, std::move(variablesHook)));
}
