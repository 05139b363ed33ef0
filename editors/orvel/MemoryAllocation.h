#pragma once
// The memory allocation of a control unit as its dialog shows it: the 8 KB
// blocks for cards, further time plans and events, what each share holds, and
// how leaving a field keeps the three at 100.

#include <QString>

namespace kvorix::editors::orvel {

struct MemoryAllocation {
    enum Field { Cards, TimePlans, Events };
    int cards = 16;
    int timePlans = 16;
    int events = 16;

    int &operator[](Field field) { return field == Cards ? cards : field == TimePlans ? timePlans : events; }

    // "8KB bloků -> 128KB - 5041 záznamů karet" and the like.
    static QString label(Field field, int blocks);
    // After a field was left: when the three do not add up to 100, leaving
    // cards or time plans gives events the rest, leaving events gives cards
    // the rest.
    void balanceAfterLeaving(Field field);
    // The failure text of a field that holds no integer (the cause follows it).
    static QString fieldFailure(Field field);
};

} // namespace kvorix::editors::orvel
