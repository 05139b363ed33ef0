#pragma once
// What a terminal family's driver declares of a terminal of a type with its
// driver parameters (common/TerminalWays.h: whether its clock is set, how it
// takes a card code), asked of the driver library on this computer without
// registering a terminal. A driver that has no such export, or that is
// missing here or cannot say, gets the defaults: a clock that is set and a
// code taken as it stands, as before drivers declared them.

#include "common/TerminalWays.h"

#include <QString>

using kvorix::driver::TTerminalWays;

// Asked once per driver, type and parameters in a process.
TTerminalWays driverTerminalWays(const QString &driverName, const QString &typeCode, const QString &params);
// The same of the driver library in that file, asked anew.
TTerminalWays driverFileTerminalWays(const QString &fileName, const QString &typeCode, const QString &params);
