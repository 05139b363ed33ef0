#pragma once
// Runs a window's handler and shows its failure the way the application's
// exception handler does: the message in an error box; a silent abort
// (EAbort) shows nothing. Answers whether the handler ran through.

#include <functional>

bool runHandler(const std::function<void()> &handler);
