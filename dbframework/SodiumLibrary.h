#pragma once
// The password hashing library (libsodium), opened at the first password
// hashed or checked, never at the program's start: most starts check none.
// The functions keep the library's names: sodium::crypto_pwhash_str...

#include "LazyLibrary.h"

#include <sodium.h>

namespace sodium {

TLazyLibrary &library();

KVORIX_LAZY_FUNCTION(library, sodium_init)
KVORIX_LAZY_FUNCTION(library, sodium_memcmp)
KVORIX_LAZY_FUNCTION(library, sodium_memzero)
KVORIX_LAZY_FUNCTION(library, crypto_pwhash_str)
KVORIX_LAZY_FUNCTION(library, crypto_pwhash_str_verify)

} // namespace sodium
