#pragma once
// Every Orvel command puts its own sentence in front of the message of any
// failure inside it; the failure keeps its class.

#include "TGException.h"

#include <utility>

namespace kvorix::orvel {

template <class Work>
auto withPrefix(const QString &prefix, Work &&work) -> decltype(work())
{
    try {
        return std::forward<Work>(work)();
    } catch (TGException &e) {
        e.setMessage(prefix + e.message());
        throw;
    }
}

} // namespace kvorix::orvel
