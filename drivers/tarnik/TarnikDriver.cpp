// The Tarnik driver library: its terminal class installed at load time.

#include "TTarnikTerminalAPI.h"
#include "TTerminalAPIList.h"

KVORIX_DRIVER_TERMINAL_CLASS(kvorix::tarnik::TTarnikTerminalAPI)
