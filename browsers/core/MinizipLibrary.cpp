/*
 * Creates the one libminizip.so.1 loader on the first library() call.
 */
#include "MinizipLibrary.h"

namespace minizip {

TLazyLibrary &library()
{
    static TLazyLibrary zip(QStringLiteral("libminizip.so.1"));
    return zip;
}

} // namespace minizip
