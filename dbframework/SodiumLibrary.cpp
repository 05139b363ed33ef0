/*
 * Holds the one shared libsodium handle, created at the first call.
 */
#include "SodiumLibrary.h"

namespace sodium {

TLazyLibrary &library()
{
    static TLazyLibrary sodium(QStringLiteral("libsodium.so.23"));
    return sodium;
}

} // namespace sodium
