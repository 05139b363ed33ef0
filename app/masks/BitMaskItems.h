#pragma once
// The mask convention of the relay and reader dialogs: item i of a check list
// (counted from 0, shown as number i + 1) is checked exactly when bit i of the
// mask is set, and the mask of a list is the sum of 2 to the power i over its
// checked items. Masks live in 32-bit signed columns, so the mask of all 32
// relays is -1.

#include <QList>
#include <cstdint>

// Which of count items (at most 32) the mask checks.
QList<bool> checkedItemsOfMask(std::int32_t mask, int count);
// The mask of the checked items; bits beyond the list stay clear.
std::int32_t maskOfCheckedItems(const QList<bool> &checked);
