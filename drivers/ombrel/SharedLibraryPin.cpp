#include "SharedLibraryPin.h"

#include <dlfcn.h>

namespace kvorix::driver::ombrel {

void pinSharedLibrary(const char *soname)
{
    // The handle is never closed: with RTLD_NODELETE the library stays anyway.
    dlopen(soname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace kvorix::driver::ombrel
