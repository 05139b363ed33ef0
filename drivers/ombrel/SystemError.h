#pragma once
// The operating system's text for an error number.

#include <QString>

namespace kvorix::driver::ombrel {

QString systemErrorText(int error);

} // namespace kvorix::driver::ombrel
