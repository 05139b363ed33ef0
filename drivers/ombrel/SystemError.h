#pragma once
// The operating system's text for an error number, and the failure that
// carries it.

#include <QString>

namespace kvorix::driver::ombrel {

QString systemErrorText(int error);
// Throws TOmbrelTerminalAPIException with that text.
[[noreturn]] void failWithSystemError(int error);

} // namespace kvorix::driver::ombrel
