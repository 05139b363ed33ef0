#pragma once
// Values as they cross the driver library boundary: UTF-16 texts in caller
// buffers, 32-bit truth values (-1 true, 0 false).

#include <QString>
#include <cstdint>

namespace kvorix::driver {

using DriverBool = std::int32_t;
constexpr DriverBool driverTrue = -1;
constexpr DriverBool driverFalse = 0;

// Buffer sizes of the interface, in characters without the terminating zero.
constexpr int shortTextSize = 256;
constexpr int listTextSize = 2048;
constexpr int longTextSize = 4096;

inline DriverBool toDriverBool(bool value) { return value ? driverTrue : driverFalse; }
inline bool fromDriverBool(DriverBool value) { return value != 0; }

// A caller's zero-terminated text; a null pointer reads as the empty text.
QString fromDriverText(const char16_t *text);

// Copies at most maxChars characters of the text and the terminating zero into
// the caller's buffer (which holds maxChars + 1). A surrogate pair is never cut
// in half. A null buffer is left alone.
void toDriverBuffer(const QString &text, char16_t *buffer, int maxChars);

} // namespace kvorix::driver
