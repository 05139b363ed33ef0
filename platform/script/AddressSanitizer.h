#pragma once
// KVORIX_ASAN is defined where the address sanitizer builds this code (GCC
// and clang say so apart).

#if defined(__SANITIZE_ADDRESS__)
#define KVORIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVORIX_ASAN 1
#endif
#endif
