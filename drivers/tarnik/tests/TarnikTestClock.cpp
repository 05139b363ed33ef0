// The Tarnik driver as tests load it: the same library, but the protocol's
// pauses (half a second at every release of the line, and more) are skipped,
// so that tests through the exports do not wait them. Read time-outs stay
// real, except the echo's: the simulated converter is a thread of the test,
// which a busy machine can hold back far longer than a converter takes.

#include "LineClock.h"

namespace {

class NoWaitClock final : public kvorix::tarnik::LineClock {
public:
    void sleep(int) override {}
    void preciseWait(int) override {}
    int echoTimeLimit() const override { return 10000; }
};

NoWaitClock noWait;
[[maybe_unused]] const bool installed = (kvorix::tarnik::setDefaultLineClock(&noWait), true);

} // namespace
