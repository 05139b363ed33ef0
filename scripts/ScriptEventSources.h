#pragma once
// What the user reads for an event source (a category of window-event
// scripts, named by the window's class): the window's caption with its class
// name, for the program's own windows and any window opened in this run.

#include <QString>

// Remembers the caption of the window of a source (main thread only).
void setEventSourceCaption(const QString &source, const QString &caption);
// "Seznam osob (TCSB_Osoba)"; any other category as it is.
QString eventSourceLabel(const QString &category);
