#pragma once
// The windows of a terminal task (TAgentStatusNotificator.h): a progress
// window, a splash window and the string-list viewer of its error lines. A
// program that links them has every reporter with its user interface on, and
// the broker client loading a driver without one, show them (installed as the
// program starts).

#include "TAgentStatusNotificator.h"

// The splash is a window only in the application's window thread; elsewhere
// it keeps the state without one.
TAgentStatusNotificator::TWindows terminalTaskWindows();
