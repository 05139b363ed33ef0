#pragma once
// The repeated connection test of the maintenance page: wait the delay, test,
// count and report, until "Storno" was pressed; the press ends the loop after
// the test in progress.

#include "TAbstractSplash.h"

#include <functional>

namespace kvorix::editors::orvel {

struct ConnectionTestCounts {
    int tests = 0;
    int ok = 0;
    int failed = 0;
};

// test raises on a failed test; wait waits the delay (letting the window
// handle its events). The splash shows the counts after every test.
ConnectionTestCounts runConnectionTests(TAbstractSplash &splash, const std::function<void()> &wait,
                                        const std::function<void()> &test);

} // namespace kvorix::editors::orvel
