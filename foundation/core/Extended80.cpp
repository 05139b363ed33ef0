#include "Extended80.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint64_t kIntegerBit = std::uint64_t(1) << 63;
constexpr int kDoubleToExtendedBias = 16383 - 1023;

Extended80 pack(std::uint64_t significand, unsigned exponent, bool negative)
{
    Extended80 out{};
    for (int i = 0; i < 8; ++i)
        out[i] = std::uint8_t(significand >> (8 * i));
    const unsigned top = (exponent & 0x7FFF) | (negative ? 0x8000 : 0);
    out[8] = std::uint8_t(top);
    out[9] = std::uint8_t(top >> 8);
    return out;
}

} // namespace

Extended80 doubleToExtended(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = bits >> 63;
    const unsigned e = unsigned(bits >> 52) & 0x7FF;
    const std::uint64_t f = bits & ((std::uint64_t(1) << 52) - 1);

    if (e == 0x7FF) {
        // Infinity keeps a bare integer bit; a NaN keeps its payload and, as the
        // processor's own conversion does, becomes quiet.
        const std::uint64_t quiet = f ? std::uint64_t(1) << 62 : 0;
        return pack(kIntegerBit | quiet | (f << 11), 0x7FFF, negative);
    }
    if (e == 0) {
        if (f == 0)
            return pack(0, 0, negative);
        // Subnormal: normalise so that the integer bit is set.
        const std::uint64_t shifted = f << 11;
        const int lz = std::countl_zero(shifted);
        return pack(shifted << lz, unsigned(1 + kDoubleToExtendedBias - lz), negative);
    }
    return pack(kIntegerBit | (f << 11), e + kDoubleToExtendedBias, negative);
}

double extendedToDouble(const Extended80 &bytes)
{
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | bytes[i];
    const unsigned top = unsigned(bytes[8]) | (unsigned(bytes[9]) << 8);
    const bool negative = top & 0x8000;
    const int exponent = int(top & 0x7FFF);
    const double sign = negative ? -1.0 : 1.0;

    if (exponent == 0x7FFF) {
        if ((significand << 1) == 0)
            return sign * std::numeric_limits<double>::infinity();
        std::uint64_t payload = (significand >> 11) & ((std::uint64_t(1) << 52) - 1);
        if (payload == 0)
            payload = std::uint64_t(1) << 51;
        return std::bit_cast<double>((negative ? kIntegerBit : 0) | (std::uint64_t(0x7FF) << 52) | payload);
    }
    if (significand == 0)
        return sign * 0.0;

    // value = significand * 2^k; a zero exponent denotes the denormal range.
    const int k = std::max(exponent, 1) - 16383 - 63;
    const int msb = 63 - std::countl_zero(significand);
    // Exponent of the last bit a double keeps: 53 bits below a normal result's
    // leading bit, or the fixed step of the subnormal range.
    const int lsbExponent = msb + k >= -1022 ? msb + k - 52 : -1074;
    const int drop = lsbExponent - k;
    if (drop <= 0) // at most 53 significant bits: exact, or overflow to infinity
        return sign * std::ldexp(double(significand), k);
    if (drop > 64)
        return sign * 0.0;
    std::uint64_t q = drop == 64 ? 0 : significand >> drop;
    const std::uint64_t rem = drop == 64 ? significand : significand & ((std::uint64_t(1) << drop) - 1);
    const std::uint64_t half = std::uint64_t(1) << (drop - 1);
    if (rem > half || (rem == half && (q & 1)))
        ++q; // ties to even
    return sign * std::ldexp(double(q), lsbExponent);
}
