#include "LockWaitWindow.h"

#include "GTranslate.h"
#include "LockWait.h"
#include "TDelayedWaitingWindow.h"

namespace {

class TWaitingWindowIndicator : public TLockWaitIndicator {
public:
    TWaitingWindowIndicator()
        : m_window(gtr("Data právě mění jiný program nebo počítač, čeká se na jejich uvolnění ..."), 500, true)
    {
    }
    bool pulse() override { return m_window.pulse(); }

private:
    TDelayedWaitingWindow m_window;
};

} // namespace

void showLockWaitsInWindows()
{
    setLockWaitIndicator([] { return std::make_unique<TWaitingWindowIndicator>(); });
}
