#pragma once
// The pauses of the Tarnik protocol. The link layer never sleeps by itself but
// asks its clock, so that tests can run the protocol without waiting.

namespace kvorix::tarnik {

class LineClock {
public:
    virtual ~LineClock() = default;
    // A plain pause.
    virtual void sleep(int ms) = 0;
    // A pause exact below the scheduler's granularity (busy wait).
    virtual void preciseWait(int ms) = 0;
};

// Real time: sleeps and a monotonic busy wait.
class SystemLineClock final : public LineClock {
public:
    void sleep(int ms) override;
    void preciseWait(int ms) override;
};

// The clock every new Tarnik terminal object takes; the system clock unless a
// test build of the driver installed another one at load time.
LineClock &defaultLineClock();
void setDefaultLineClock(LineClock *clock);

} // namespace kvorix::tarnik
