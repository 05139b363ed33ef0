#pragma once
// The permanent relay closures of one upload, gathered into distinct plans
// (time from, time to, week days) and, per relay 1 to 32, the plans that close
// it, in order of first addition and without repeats.

#include "TDateTime.h"

#include <QList>
#include <array>
#include <memory>
#include <vector>

namespace kvorix::orvel {

struct TAccessPlan {
    int index = 0; // its place in the plan list, from 0
    TDateTime timeFrom = 0;
    TDateTime timeTo = 0;
    int weekDayMask = 0;
};

struct TRelay {
    int number = 0; // 1 to 32
    QList<const TAccessPlan *> plans;
};

class TPermanentRelayClosureList {
public:
    TPermanentRelayClosureList();

    // The plan with exactly these times and days (a new one when there is none)
    // goes to every relay n whose bit n-1 is set in the relay mask.
    void Add(int relayMask, int weekDayMask, TDateTime timeFrom, TDateTime timeTo);

    const std::vector<std::unique_ptr<TAccessPlan>> &plans() const { return m_plans; }
    const TRelay &relay(int number) const { return m_relays.at(static_cast<size_t>(number - 1)); }

private:
    std::array<TRelay, 32> m_relays;
    std::vector<std::unique_ptr<TAccessPlan>> m_plans;
};

} // namespace kvorix::orvel
