// A driver library of another interface version: it shows nothing else.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t terminalInterfaceVersion() { return 13; }
