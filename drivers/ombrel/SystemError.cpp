/*
 * Puts an error number into words and throws them as the driver's exception.
 */
#include "SystemError.h"

#include "OmbrelParameters.h"
#include "SystemErrorText.h"

namespace kvorix::driver::ombrel {

void failWithSystemError(int error)
{
    throw TOmbrelTerminalAPIException(systemErrorInWords(error));
}

} // namespace kvorix::driver::ombrel
