#pragma once
// The failure of the Orvel packet layer and of its commands.

#include "TGException.h"

namespace kvorix::orvel {

KVORIX_EXCEPTION(OrvelException, TGException)

} // namespace kvorix::orvel
