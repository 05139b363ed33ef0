#pragma once
// Scripts bound to the events of windows. A window that fires events
// registers its class name as an event source with its event codes
// (RegisterEvents), then creates one manager for its life. When an event
// happens the window calls FireEvent with the code and its data set, and the
// manager runs, in the order of their names, every script of the window's
// category whose name begins with the code (letter case aside). The names are
// read from the database at each event: a script saved, renamed or deleted
// while the window is open (by this program or another) counts from the
// window's next event on.
//
// A script vetoes the operation by raising an exception: FireEvent catches
// nothing, so the first failing script ends the event (the later ones do not
// run) and its exception reaches the window, whose operation then stops (a
// BEFORE_POST script's exception, let through a data set's beforePost hook,
// abandons the post). Abort in a script stops the operation silently (EAbort).
//
// While the scripts of an event run, they read its code and data set through
// getEventCode and getEventDataSet; afterwards the values of the event around
// it (or none) are back, so no later script reaches a data set that is gone.
//
//   TScriptEventManager::RegisterEvents(className, listWindowEvents());
//   events = std::make_unique<TScriptEventManager>(conn, appID, user, className, hook);
//   dataSet.beforePost = [this](TDataSet &ds) { events->FireEvent(kEventBeforePost, &ds); };

#include "TScriptManager.h"

#include <QString>
#include <QStringList>

class TConnection;
class TDataSet;

// The event codes of the system's windows.
inline const QString kEventBeforePost = QStringLiteral("BEFORE_POST");
inline const QString kEventAfterPost = QStringLiteral("AFTER_POST");
inline const QString kEventBeforeDelete = QStringLiteral("BEFORE_DELETE");
inline const QString kEventAfterDelete = QStringLiteral("AFTER_DELETE");
inline const QString kEventOpenRec = QStringLiteral("OPEN_REC");
inline const QString kEventCloseRec = QStringLiteral("CLOSE_REC");
inline const QString kEventOpen = QStringLiteral("OPEN");
inline const QString kEventClose = QStringLiteral("CLOSE");

class TScriptEventManager {
public:
    // The process-wide registry of event sources (main thread only). Sources
    // and their codes are kept sorted, compared without regard to case;
    // registering again adds the new codes.
    static void RegisterEvents(const QString &source, const QStringList &codes);
    // Clears the list and fills it with every registered source, sorted.
    static void GetEventSources(QStringList &list);
    // Clears the list and fills it with the source's codes, sorted; empty for
    // a source never registered.
    static void GetSourceEvents(const QString &source, QStringList &list);

    TScriptEventManager(TConnection *connection, const QString &applicationID, const QString &userName,
                        const QString &eventSource, TScriptVariablesHook variablesHook = {});
    ~TScriptEventManager();
    TScriptEventManager(const TScriptEventManager &) = delete;
    TScriptEventManager &operator=(const TScriptEventManager &) = delete;

    // Runs the event's scripts (nothing while disabled or when the source has
    // no scripts). The data set may be absent.
    void FireEvent(const QString &code, TDataSet *dataSet);

    // While false, FireEvent does nothing; true from creation.
    bool Enabled = true;

    const QString &eventSource() const { return m_eventSource; }
    // The names of the source's scripts as the database holds them now.
    QStringList scriptNames() const;

private:
    TConnection *m_connection;
    QString m_applicationID;
    QString m_userName;
    QString m_eventSource;
    TScriptVariablesHook m_variablesHook;
};

// The codes of a list window and of a record form.
QStringList listWindowEvents();
QStringList recordFormEvents();
