#pragma once
// Runs a piece of work, then the closing step whether the work succeeded or
// threw; the work's exception goes on after the closing step. Unlike a
// destructor, the closing step may throw itself.

#include <utility>

template <class Work, class After>
void thenAlways(Work &&work, After &&after)
{
    try {
        std::forward<Work>(work)();
    } catch (...) {
        after();
        throw;
    }
    after();
}
