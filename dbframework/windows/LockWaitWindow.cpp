#include "LockWaitWindow.h"

#include "GTranslate.h"
#include "LockWait.h"
#include "SQLiteFileState.h"
#include "TDelayedWaitingWindow.h"
#include "TerminationSignal.h"
#include "TUserSQLGuard.h"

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

// The waiting window of a statement that runs a user's own SQL condition:
// its Storno interrupts the statement.
class TGuardedWorkIndicator : public TLockWaitIndicator {
public:
    TGuardedWorkIndicator() : m_window(gtr("Vyhodnocuje se vlastní SQL podmínka filtru ..."), 500, true) {}
    bool pulse() override { return m_window.pulse(); }

private:
    TDelayedWaitingWindow m_window;
};

// The waiting window of the check of a database file's pages at the start:
// its Storno, or a signal that ends the program, ends the check, which then
// says it did not end.
class TDamageCheckIndicator : public TLockWaitIndicator {
public:
    TDamageCheckIndicator() : m_window(gtr("Kontroluje se soubor databáze ..."), 500, true) {}
    bool pulse() override { return m_window.pulse() || terminationRequested(); }

private:
    TDelayedWaitingWindow m_window;
};

} // namespace

void showLockWaitsInWindows()
{
    setLockWaitIndicator([] { return std::make_unique<TWaitingWindowIndicator>(); });
    TSQLiteWorkBound::setWaitingIndicator([] { return std::make_unique<TGuardedWorkIndicator>(); });
    setDamageCheckIndicator([] { return std::make_unique<TDamageCheckIndicator>(); });
}
