#pragma once
// The failure that carries the operating system's text for an error number
// (getSystemErrorMessage).

#include <QString>

namespace kvorix::driver::ombrel {

// Throws TOmbrelTerminalAPIException with that text.
[[noreturn]] void failWithSystemError(int error);

} // namespace kvorix::driver::ombrel
