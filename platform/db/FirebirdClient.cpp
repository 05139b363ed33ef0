/*
 * Gives all callers one shared object for the Firebird client library.
 */
#include "FirebirdClient.h"

namespace fbclient {

TLazyLibrary &library()
{
    static TLazyLibrary client(QStringLiteral("libfbclient.so.2"));
    return client;
}

} // namespace fbclient
