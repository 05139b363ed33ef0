/*
 * Runs one piece of work against an opened terminal and closes the line again, either in the
 * calling thread or beside it.
 */
#include "OrvelTerminalLine.h"

#include "BesideWindows.h"
#include "TTerminalParameters.h"
#include "DriverTerminalSettings.h"

namespace kvorix::editors::orvel {

void withOpenTerminal(const driver::TTerminalSettings &settings,
                      const std::function<void(TOrvelAPI &, TOrvelMaintenance &)> &work)
{
    kvorix::orvel::TTerminalParameters parameters;
    parameters.load(settings.Params);
    TOrvelAPI api(settings, parameters);
    TOrvelMaintenance maintenance(api);
    // Open() stands inside the try, so Close() also runs when opening itself fails, and the error
    // then reaches the caller.
    try {
        api.Open();
        work(api, maintenance);
    } catch (...) {
        api.Close();
        throw;
    }
    api.Close();
}

void withOpenTerminalAside(const driver::TTerminalSettings &settings,
                           const std::function<void(TOrvelAPI &, TOrvelMaintenance &)> &work)
{
    runBesideWindows([&] { withOpenTerminal(settings, work); }, true);
}

} // namespace kvorix::editors::orvel
