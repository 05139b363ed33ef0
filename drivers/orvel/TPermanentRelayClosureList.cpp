/*
 * Finds each closure's plan by linear search and gives relays bare pointers to it, valid while the
 * list lives because plans are allocated singly and never removed.
 */
#include "TPermanentRelayClosureList.h"

namespace kvorix::orvel {

TPermanentRelayClosureList::TPermanentRelayClosureList()
{
    for (int n = 1; n <= 32; ++n)
        m_relays[static_cast<size_t>(n - 1)].number = n;
}

void TPermanentRelayClosureList::Add(int relayMask, int weekDayMask, TDateTime timeFrom, TDateTime timeTo)
{
    const TAccessPlan *plan = nullptr;
    for (const auto &p : m_plans) {
        if (p->timeFrom == timeFrom && p->timeTo == timeTo && p->weekDayMask == weekDayMask) {
            plan = p.get();
            break;
        }
    }
    if (!plan) {
        m_plans.push_back(std::make_unique<TAccessPlan>(
            TAccessPlan{static_cast<int>(m_plans.size()), timeFrom, timeTo, weekDayMask}));
        plan = m_plans.back().get();
    }
    for (TRelay &relay : m_relays) {
        // Mask 5 reaches relays 1 and 3; the cast keeps bit 31, relay 32, from being a sign bit.
        if ((static_cast<quint32>(relayMask) >> (relay.number - 1)) & 1u) {
            // Comparing pointers is enough, since equal closures share one plan object.
            if (!relay.plans.contains(plan))
                relay.plans.append(plan);
        }
    }
}

} // namespace kvorix::orvel
