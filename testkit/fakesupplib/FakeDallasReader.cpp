// A stand-in for the Dallas-key reader library: TrkGetDALLAS_h answers the
// key and the result that tests programmed with FakeTrk_Program, and keeps the
// arguments it was called with.

#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char programmedKey[64] = "0123456789ABCDEF";
int programmedResult = 1;
int lastTimeout = -1;
int lastHandle = -2;
} // namespace

FAKE_EXPORT void FakeTrk_Program(const char *key, int result)
{
    std::strncpy(programmedKey, key, sizeof programmedKey - 1);
    programmedResult = result;
    lastTimeout = -1;
    lastHandle = -2;
}
FAKE_EXPORT int FakeTrk_LastTimeout() { return lastTimeout; }
FAKE_EXPORT int FakeTrk_LastHandle() { return lastHandle; }

FAKE_EXPORT int TrkGetDALLAS_h(char *key20, int timeout, int portHandle)
{
    lastTimeout = timeout;
    lastHandle = portHandle;
    std::memcpy(key20, programmedKey, 20);
    return programmedResult;
}
