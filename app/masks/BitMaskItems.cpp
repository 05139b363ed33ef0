/*
 * Converts between a mask and a list of ticks; both ways work on an unsigned value, so bit 31 is
 * shifted like the others.
 */
#include "BitMaskItems.h"

QList<bool> checkedItemsOfMask(std::int32_t mask, int count)
{
    const auto bits = static_cast<std::uint32_t>(mask);
    QList<bool> checked;
    for (int i = 0; i < count && i < 32; ++i)
        checked << ((bits >> i) & 1u);
    return checked;
}

std::int32_t maskOfCheckedItems(const QList<bool> &checked)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < checked.size() && i < 32; ++i)
        if (checked.at(i))
            bits |= 1u << i;
    return static_cast<std::int32_t>(bits);
}
