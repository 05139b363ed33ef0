#pragma once
// A request from outside to end the program: SIGTERM, as a logout or the
// system's shutdown sends it. The signal's handler only writes to a pipe; the
// thread that watches hears of it from its event loop and ends the program as
// its close does. The Firebird client library sets a handler of its own at its
// first attachment, which cuts every attachment and leaves the program running
// without its database: reclaimTerminationSignal() puts the program's back.

#include <QObject>

#include <functional>

// From now on the work runs in the context's thread at each SIGTERM (once
// per process; a later call replaces the work).
void watchTerminationSignal(QObject *context, std::function<void()> work);
// Whether SIGTERM has come since the watch began.
bool terminationRequested();
// Puts the program's handler of SIGTERM back where a library replaced it
// (nothing while no watch runs).
void reclaimTerminationSignal();
