// The Ombrel driver library: the common exports with the Ombrel terminal class.

#include "TOmbrelTerminalAPI.h"
#include "TTerminalAPIList.h"

KVORIX_DRIVER_TERMINAL_CLASS(kvorix::driver::ombrel::TOmbrelTerminalAPI)
