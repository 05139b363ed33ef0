/*
 * Keeps one shared object for libzint, created on first use.
 */
#include "ZintLibrary.h"

namespace zint {

TLazyLibrary &library()
{
    static TLazyLibrary zint(QStringLiteral("libzint.so.2.11"));
    return zint;
}

} // namespace zint
