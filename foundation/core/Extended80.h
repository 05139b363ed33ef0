#pragma once
// The 80-bit extended-precision number of the saved settings: 64-bit significand
// with an explicit integer bit, then 15-bit biased exponent and the sign bit,
// little-endian, 10 bytes.

#include <array>
#include <cstdint>

using Extended80 = std::array<std::uint8_t, 10>;

// Exact: every double has an extended form.
Extended80 doubleToExtended(double value);
// Rounded to the nearest double (ties to even); exact for what doubleToExtended wrote.
double extendedToDouble(const Extended80 &bytes);
