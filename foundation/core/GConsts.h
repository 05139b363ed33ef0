#pragma once
// The 16 standard colours with their Czech names.

#include <QString>
#include <array>
#include <cstdint>

// A colour number 0x00BBGGRR; from 0x1000000 on, a system colour whose number
// is in the low 24 bits.
using TColor = std::uint32_t;

inline constexpr int StandardColorCount = 16;
extern const std::array<TColor, StandardColorCount> StandardColors;
// The names untranslated (catalogue identifiers).
extern const std::array<const char *, StandardColorCount> StandardColorNames;

// The names in the current language, read afresh from the catalogue.
std::array<QString, StandardColorCount> LoadColorNames();
