#pragma once
// The folder of the host program, where drivers/ lives. Tests point it
// elsewhere with the environment variable KVORIX_PROGRAM_DIR.

#include <QString>

namespace kvorix::driver {

// The folder with a trailing "/"; empty when it cannot be found.
QString driverProgramFolder();

} // namespace kvorix::driver
