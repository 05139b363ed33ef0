#pragma once
// Test fixtures of the Tarnik driver: the simulated line reached without
// threads (a channel that hands every write to the simulator and reads its
// answers at once; a read that finds nothing is a time-out, instantly), a
// clock that only counts the pauses, and terminal objects built on them.

#include "LineChannel.h"
#include "LineClock.h"
#include "QtPrinters.h"
#include "TTarnikTerminalAPI.h"
#include "TarnikSimLine.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toHex(' ').toStdString() << '"'; }

namespace kvorix::tarnik::test {

using testkit::tarniksim::SimFingerModule;
using testkit::tarniksim::SimTerminal;
using testkit::tarniksim::TarnikSimLine;

// What went over the simulated line, shared by the channels of one test.
struct SimWire {
    TarnikSimLine line;
    QByteArray written;             // every byte the computer sent
    QByteArray pending;             // answers not yet read
    std::vector<bool> dtr;          // DTR changes, raised = true
    int connects = 0, disconnects = 0;
    bool dropEverything = false;    // a line that loses every byte (nothing echoes)
};

class SimChannel final : public LineChannel {
public:
    explicit SimChannel(SimWire &wire) : m_wire(wire) {}
    void setReadTimeouts(int totalMs, int intervalMs) override
    {
        lastTotal = totalMs;
        lastInterval = intervalMs;
    }
    void setWriteTimeout(int ms) override { writeTimeout = ms; }
    bool write(const std::uint8_t *data, int count) override;
    int read(std::uint8_t *data, int count) override;
    void discardInput() override { m_wire.pending.clear(); }
    void setDTR(bool raised) override { m_wire.dtr.push_back(raised); }
    int systemHandle() const override { return 42; }
    void connectLine() override { ++m_wire.connects; }
    void disconnectLine() override { ++m_wire.disconnects; }

    int lastTotal = 0, lastInterval = 0, writeTimeout = 0;

private:
    SimWire &m_wire;
};

// Pauses are counted, never waited.
class CountingClock final : public LineClock {
public:
    void sleep(int ms) override { sleeps.push_back(ms); }
    void preciseWait(int ms) override { preciseWaits.push_back(ms); }
    int total() const;
    std::vector<int> sleeps, preciseWaits;
};

struct TerminalSetup {
    QString id = QStringLiteral("T1");
    QString type = QStringLiteral("TR100");
    int commType = 1;
    QString params = QStringLiteral("Address=1");
    QString ctCode;
    int readerMask = 0;
    // Sub-terminals: identifier, reader mask, parameter text.
    struct Sub {
        QString id;
        int readerMask;
        QString params;
    };
    std::vector<Sub> subs;
};

// The settings container of a terminal.
QByteArray settingsBytes(const TerminalSetup &setup, const QString &host = {}, int port = 0,
                         const QString &comPort = {});

// A terminal object on the simulated wire.
struct SimTerminalObject {
    SimWire wire;
    CountingClock clock;
    std::unique_ptr<TTarnikTerminalAPI> api;
};
std::unique_ptr<SimTerminalObject> makeTerminal(const TerminalSetup &setup, const QString &supportFolder = {});

// A simulated terminal with the usual defaults.
SimTerminal simTerminal(int address, int typeIndex, const QString &firmware);

// A terminal object of that type with its simulated terminal at address 1
// (and a fingerprint module where the type has one).
std::unique_ptr<SimTerminalObject> terminalOnLine(const QString &type, const QString &firmware,
                                                  const QString &params = QStringLiteral("Address=1"),
                                                  int commType = 1, const QString &supportFolder = {});

// The simulated line in time. The computer's writes leave at once (a serial
// driver takes them into its buffer); what comes back arrives byte by byte,
// byteMs apart: the converter's echo (RS485) as the bytes go out, the
// terminal's answers after the last byte went out and reactionMs more. Reads
// keep to the total and interval time-outs as a serial port does, and reads
// and pauses move the line's clock.
struct TimedWire {
    TarnikSimLine line;
    double now = 0;
    double byteMs = 1;
    double reactionMs = 0;
    bool echo = false;
    // The terminal stops for gapMs after that byte of its answers (from 0).
    int gapAfterAnswerByte = -1;
    double gapMs = 0;
    QByteArray written;
    int answerBytes = 0;
    std::deque<std::pair<double, char>> incoming;
};

class TimedChannel final : public LineChannel {
public:
    explicit TimedChannel(TimedWire &wire) : m_wire(wire) {}
    void setReadTimeouts(int totalMs, int intervalMs) override
    {
        m_total = totalMs;
        m_interval = intervalMs;
    }
    void setWriteTimeout(int) override {}
    bool write(const std::uint8_t *data, int count) override;
    int read(std::uint8_t *data, int count) override;
    void discardInput() override { m_wire.incoming.clear(); }

private:
    TimedWire &m_wire;
    int m_total = 0, m_interval = 0;
};

class TimedClock final : public LineClock {
public:
    explicit TimedClock(TimedWire &wire) : m_wire(wire) {}
    void sleep(int ms) override { m_wire.now += ms; }
    void preciseWait(int ms) override { m_wire.now += ms; }
    double nowMs() const override { return m_wire.now; }

private:
    TimedWire &m_wire;
};

struct TimedTerminalObject {
    TimedWire wire;
    TimedClock clock {wire};
    std::unique_ptr<TTarnikTerminalAPI> api;
};
// A terminal object of that type on the timed line, its simulated terminal at
// address 1; on RS485 (communication type 3) the line echoes.
std::unique_ptr<TimedTerminalObject> terminalInTime(const QString &type, const QString &firmware, int commType,
                                                    const QString &params = QStringLiteral("Address=1"));

// The message of the failure the work raises, empty when it raises none.
QString failureOf(const std::function<void()> &work);

} // namespace kvorix::tarnik::test
