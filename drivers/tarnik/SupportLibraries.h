#pragma once
// The outside libraries of the Tarnik driver (the fingerprint reader's kit and
// the Dallas-key reader) live in SuppLib/ beside the driver library itself
// (drivers/SuppLib/ of the installed program), found from the library's own
// file, not from the process or its environment, and opened for one use as
// every side library is (DriverSideLibrary.h).

#include "DriverSideLibrary.h"

#include <QString>

namespace kvorix::tarnik {

// The folder with a trailing "/"; empty when the library's file is unknown.
QString supportLibraryFolder();

using SupportLibrary = driver::DriverSideLibrary;

} // namespace kvorix::tarnik
