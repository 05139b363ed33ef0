/*
 * Holds sixteen colours and their Czech names in two arrays joined by index, so an entry moved in
 * one must move in the other; names are translated on each call.
 */
#include "GConsts.h"
#include "GTranslate.h"

// Red is the low byte: 0x0000FF at index 9 goes with "červená".
const std::array<TColor, StandardColorCount> StandardColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

const std::array<const char *, StandardColorCount> StandardColorNames = {
    "černá", "kaštanová", "zelená", "olivová", "námořnická modř", "fialová", "šedozelená", "šedivá",
    "stříbrná", "červená", "žlutozelená", "žlutá", "modrá", "fuchsiová", "akvamarínová", "bílá",
};

std::array<QString, StandardColorCount> LoadColorNames()
{
    std::array<QString, StandardColorCount> names;
    for (int i = 0; i < StandardColorCount; ++i)
        names[size_t(i)] = gtr(StandardColorNames[size_t(i)]);
    return names;
}
