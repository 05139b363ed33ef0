/*
 * Keeps a process-wide registry of event sources and runs the scripts that belong to a fired
 * event. FireEvent reads the script names, publishes the event's code and data set in the shared
 * state of TGEventParametersRTTIModule, and hands each matching name to a TScriptManager made for
 * that event. The former values are put back on return and on an exception alike, which lets a
 * script's own actions fire further events inside this one.
 */
#include "TScriptEventManager.h"

#include "ScriptBindings.h"
#include "TDataSet.h"
#include "TGEventParametersRTTIModule.h"

#include <QPointer>
#include <algorithm>
#include <map>

namespace {

// A sorted list of names, compared without regard to case, without duplicates.
void addSorted(QStringList &list, const QString &name)
{
    const auto less = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    // The search finds either the equal name or the place to insert, provided the list is already
    // sorted by the same comparison. Adding "open" to a list with "OPEN" changes nothing; the
    // first spelling stays.
    const auto at = std::lower_bound(list.begin(), list.end(), name, less);
    if (at == list.end() || at->compare(name, Qt::CaseInsensitive) != 0)
        list.insert(at, name);
}

struct CaseInsensitiveLess {
    bool operator()(const QString &a, const QString &b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};

// The event sources of this run of the program, each with its codes.
std::map<QString, QStringList, CaseInsensitiveLess> &registry()
{
    static std::map<QString, QStringList, CaseInsensitiveLess> sources;
    return sources;
}

// Publishes an event's code and data set for its scripts, and puts back the
// values of the event around it (or none) when they are done.
class PublishedEvent {
public:
    PublishedEvent(const QString &code, TDataSet *dataSet)
        : m_code(TGEventParametersRTTIModule::eventCode()), m_dataSet(TGEventParametersRTTIModule::eventDataSet())
    {
        TGEventParametersRTTIModule::SetEventCode(code);
        TGEventParametersRTTIModule::SetEventDataSet(dataSet);
    }
    ~PublishedEvent()
    {
        TGEventParametersRTTIModule::SetEventCode(m_code);
        TGEventParametersRTTIModule::SetEventDataSet(m_dataSet.data());
    }

private:
    QString m_code;
    // The outer event's data set may be destroyed while the inner scripts run. The pointer then
    // becomes null, and null is put back instead of a dangling address.
    QPointer<TDataSet> m_dataSet;
};

} // namespace

void TScriptEventManager::RegisterEvents(const QString &source, const QStringList &codes)
{
    // The index operator creates the entry, so a source registered with no codes is still listed.
    QStringList &list = registry()[source];
    for (const QString &code : codes)
        addSorted(list, code);
}

void TScriptEventManager::GetEventSources(QStringList &list)
{
    list.clear();
    for (const auto &[source, codes] : registry())
        list << source;
}

void TScriptEventManager::GetSourceEvents(const QString &source, QStringList &list)
{
    const auto found = registry().find(source);
    list = found == registry().end() ? QStringList() : found->second;
}

TScriptEventManager::TScriptEventManager(TConnection *connection, const QString &applicationID,
                                         const QString &userName, const QString &eventSource,
                                         TScriptVariablesHook variablesHook)
    : m_connection(connection), m_applicationID(applicationID), m_userName(userName), m_eventSource(eventSource),
      m_variablesHook(std::move(variablesHook))
{
    // Registering the bindings empties the published event: it is done before any event publishes.
    registerScriptBindings();
}

TScriptEventManager::~TScriptEventManager() = default;

QStringList TScriptEventManager::scriptNames() const
{
    return TScriptStore(m_connection, m_applicationID).scriptNames(m_eventSource);
}

void TScriptEventManager::FireEvent(const QString &code, TDataSet *dataSet)
{
    if (!Enabled)
        return;
    const QStringList names = scriptNames();
    if (names.isEmpty())
        return;
    // Declared before the manager and so destroyed after it: the event stays published until the
    // manager and its engine are gone.
    const PublishedEvent published(code, dataSet);
    TScriptManager manager(m_connection, m_applicationID, m_userName, m_variablesHook);
    // The names were read once, before the first script. If a script deletes a later one that
    // matches, RunScript raises for the missing script and the event ends there.
    for (const QString &name : names)
        if (name.left(code.size()).compare(code, Qt::CaseInsensitive) == 0)
            manager.RunScript(m_eventSource, name);
}

QStringList listWindowEvents()
{
    return {kEventBeforePost, kEventAfterPost, kEventBeforeDelete, kEventAfterDelete};
}

QStringList recordFormEvents()
{
    return {kEventOpenRec, kEventCloseRec};
}
