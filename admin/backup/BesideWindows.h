#pragma once
// Long work of the backup dialogs that has no window of its own (a copy of
// the database, a replica's synchronisation) runs in a worker thread while
// the window thread goes on handling its events: the progress and waiting
// windows stay painted meanwhile. Outside the window thread it simply runs in
// place. The work must not touch windows or the program's own database
// connections (each thread has its own); its exception comes back to the
// caller.

#include <functional>

void runBesideWindows(const std::function<void()> &work);
