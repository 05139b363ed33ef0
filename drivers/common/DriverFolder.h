#pragma once
// Where this driver library lies: the drivers/ folder beside the host program.
// A driver finds its own files from here (its parameter editor in ParamsEd/, the
// support libraries in SuppLib/), never from the environment.
//
// How tests arrange files for a driver: a test loads the driver as the program
// does, from the build's bin/drivers/, where the build lays out the editors in
// bin/drivers/ParamsEd/ (and whatever else a family keeps beside it) as an
// installation does. A test that needs another layout (a missing editor, a
// support library of its own) copies the driver library into a temporary folder,
// puts the files it wants beside the copy and loads the copy, which then looks
// beside itself (testkit/testdriver/tests/driver_exports_test.cpp does this).
// No shipped library reads a test switch of any kind.

#include <QString>

namespace kvorix::driver {

// The absolute folder of the library (or program) this code is linked into,
// without a trailing separator.
QString driverFolder();

} // namespace kvorix::driver
