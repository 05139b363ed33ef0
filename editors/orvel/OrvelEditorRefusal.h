#pragma once
// The parameters of a control unit's sub-terminal are the control unit's: its
// editor refuses to open for it.

#include "DriverTerminalSettings.h"

#include <optional>

namespace kvorix::editors::orvel {

// The information text for a control unit (type compared exactly) with a
// controlling terminal; nothing for any other terminal.
std::optional<QString> refusalOf(const driver::TTerminalSettings &settings);

} // namespace kvorix::editors::orvel
