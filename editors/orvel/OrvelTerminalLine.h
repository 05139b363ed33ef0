#pragma once
// One maintenance operation on the terminal of the settings: the driver's
// protocol object aimed at the settings' host and port, with the time-out and
// attempts of the parameters as they stand in the dialog, opened for the work
// (which reads the firmware version and chooses the packet size) and closed
// after it on every path.

#include "TOrvelMaintenance.h"

#include <functional>

namespace kvorix::driver {
class TTerminalSettings;
}

namespace kvorix::editors::orvel {

void withOpenTerminal(const driver::TTerminalSettings &settings,
                      const std::function<void(TOrvelAPI &, TOrvelMaintenance &)> &work);

// The same in a thread of its own while the windows are painted and the
// user's input waits (runBesideWindows), for work that shows no window.
void withOpenTerminalAside(const driver::TTerminalSettings &settings,
                           const std::function<void(TOrvelAPI &, TOrvelMaintenance &)> &work);

} // namespace kvorix::editors::orvel
