#include "SystemError.h"

#include "OmbrelParameters.h"

#include <cstring>

namespace kvorix::driver::ombrel {

QString systemErrorText(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r answers its own text or fills the buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void failWithSystemError(int error)
{
    throw TOmbrelTerminalAPIException(systemErrorText(error));
}

} // namespace kvorix::driver::ombrel
