#pragma once
// The interface of the fingerprint reader attached to the computer: a plugin
// of two shared libraries in drivers/SuppLib/, IZZIX.so (loaded first, for
// the second's sake) and SFR200.so, which exports the 28 functions below by
// name. The driver binds all of them and calls six; a library that lacks any
// of them is unusable. A plugin implements these C functions.

#include <cstdint>

extern "C" {

// 0 means failure.
typedef int (*SF_Initialize_t)();
typedef void (*SF_Uninitialize_t)();
typedef void (*SF_Clear_t)();
// 0 means failure.
typedef int (*SF_Capture_t)();
// Fills the template (the Integer holds the buffer's size, 384); option 1 asks
// for detection of the fingerprint's core. Answers a result code: 1 success;
// 2 capture failed, 4 core not found, 8/16/32/64 finger to move left, right,
// up, down.
typedef int (*SF_Enroll_t)(unsigned char *templateBuffer, int *templateSize, int option);
// The quality of the last enrolment in per cent.
typedef int (*SF_GetEnrollQuality_t)();
// Every other function of the interface, bound but not called by the driver.
typedef void (*SF_Function_t)();

} // extern "C"

namespace kvorix::tarnik {

constexpr int fingerReaderFunctionCount = 28;
// The names in the order they are bound.
extern const char *const fingerReaderFunctionNames[fingerReaderFunctionCount];

constexpr const char *fingerReaderFirstLibrary = "IZZIX.so";
constexpr const char *fingerReaderSecondLibrary = "SFR200.so";

// The Dallas-key reader: trkdll.so in drivers/SuppLib/ exports
//   int TrkGetDALLAS_h(char *key20, int timeout, int portHandle)
// which answers 1 when it wrote a key (at most 20 characters, ending at its
// first NUL) read through the open serial port (a file descriptor).
constexpr const char *dallasKeyLibrary = "trkdll.so";
extern "C" typedef int (*TrkGetDALLAS_h_t)(char *key20, int timeout, int portHandle);

} // namespace kvorix::tarnik
