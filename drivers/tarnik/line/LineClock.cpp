/*
 * Supplies real time to the protocol's pauses and holds the process-wide choice of clock, where an
 * installed clock takes precedence over the built-in one.
 */
#include "LineClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kvorix::tarnik {

double LineClock::nowMs() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemLineClock::sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemLineClock::preciseWait(int ms)
{
    if (ms <= 0)
        return;
    // The deadline is fixed once, so time lost to other threads counts towards the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
    }
}

namespace {
SystemLineClock systemClock;
std::atomic<LineClock *> installedClock{nullptr};
} // namespace

LineClock &defaultLineClock()
{
    // Null means none is installed. The pointer is not owned, so an installed clock must outlive
    // its users.
    LineClock *clock = installedClock.load();
    return clock ? *clock : systemClock;
}

void setDefaultLineClock(LineClock *clock) { installedClock.store(clock); }

} // namespace kvorix::tarnik
