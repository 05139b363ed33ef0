#include "MachineNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The C locale as an object of its own: strtod_l reads with it whatever the
// process's locale is.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

} // namespace

bool readMachineNumber(std::string_view text, double &value)
{
    if (text.empty() || text.size() > 4096)
        return false;
    // strtod_l would also take blanks in front, "inf", "nan" and hexadecimal
    // numbers: only the plain form passes.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return false;
    const std::string terminated(text);
    char *end = nullptr;
    const double v = strtod_l(terminated.c_str(), &end, cLocale());
    if (end != terminated.c_str() + terminated.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string machineExponentText(double value, int decimals)
{
    char buffer[64];
    decimals = std::min(std::max(decimals, 0), 30);
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, decimals);
    return std::string(buffer, written.ptr);
}
