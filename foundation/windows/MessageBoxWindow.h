#pragma once
// The window the default message handler shows, for a handler that watches the
// messages and still lets the user answer them (journeys driven by real keys).

#include "GMessags.h"

// Shows the request as a modal message box and answers the button pressed, or
// nothing when the box was closed otherwise.
std::optional<TMsgButton> showMessageBox(const TMessageRequest &request);
