#pragma once
// A request from outside to end the program: SIGTERM, as a logout or the
// system's shutdown sends it, SIGHUP (the terminal or the ssh session it was
// started from closed) and SIGINT (Ctrl+C), each taken alike. The signal's
// handler only writes to a pipe; the thread that watches hears of it from its
// event loop and ends the program as its close does. The Firebird client library sets a handler of its own at its
// first attachment, which cuts every attachment and leaves the program running
// without its database: reclaimTerminationSignal() puts the program's back.
// A program that takes the signals in a thread of its own (sigwait) tells the
// waits of the libraries with requestTermination().

#include <QObject>

#include <csignal>

#include <functional>

// The signals taken as a request to end the program.
inline constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

// From now on the work runs in the context's thread at each of the signals
// (once per process; a later call replaces the work).
void watchTerminationSignal(QObject *context, std::function<void()> work);
// Whether one of the signals has come since the watch began (or
// requestTermination() was called).
bool terminationRequested();
// From another thread: the program is asked to end (the waits of the
// libraries give up); nothing else is done.
void requestTermination();
// The waits for a lock give up once the program was asked to end this long
// ago: the lock another connection of the program holds for a moment (its
// last batch, its lease) is still waited for, so that what the program
// stores as it ends is stored; a lock held longer is not.
inline constexpr int kTerminationGraceMs = 1000;
bool terminationGraceOver();
// Puts the program's handlers of the signals back where a library replaced them
// (nothing while no watch runs).
void reclaimTerminationSignal();
