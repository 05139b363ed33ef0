#pragma once
// The pauses of the Tarnik protocol and the time the RS485 converter takes to
// echo. The link layer never sleeps by itself but asks its clock, so that
// tests can run the protocol without waiting.

namespace kvorix::tarnik {

class LineClock {
public:
    virtual ~LineClock() = default;
    // A plain pause.
    virtual void sleep(int ms) = 0;
    // A pause exact below the scheduler's granularity (busy wait).
    virtual void preciseWait(int ms) = 0;
    // How long the converter may take to return what was sent: it echoes at
    // once, so 100 ms is plenty on any line.
    virtual int echoTimeLimit() const { return 100; }
    // Milliseconds on a clock that only moves forward, for the deadline of a
    // whole reply.
    virtual double nowMs() const;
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
