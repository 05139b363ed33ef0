#pragma once
// The window thread's waits for another program's lock (LockWait.h) shown as
// the waiting window with Storno: for a moment only the windows repaint, then
// the window comes over the active one and holds the input of every window
// until the write passes, its time-out ends it or Storno stops it. A
// statement that runs a user's own SQL condition on SQLite gets the same
// window, whose Storno interrupts it; so does the check of a database
// file's pages at the start, with a text of its own.

// Call in the window thread, once the application exists.
void showLockWaitsInWindows();
