// 10,000 history records read from the simulator on loopback: once through the
// driver's exports as the program reads them, once by a bare loop that sends
// the same datagrams (the record request, the acknowledgement with the
// record's bytes) and does nothing else. The goal: the driver within 1.5 times
// the bare loop.

#include "DriverLibrary.h"
#include "OrvelSimulator.h"
#include "TGConfigurationContainer.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

using kvorix::testkit::OrvelSimulator;

namespace {

constexpr int recordCount = 10000;

void fill(OrvelSimulator &sim)
{
    for (int i = 0; i < recordCount; ++i)
        sim.addRecord(OrvelSimulator::record(QStringLiteral("%1").arg(i, 10, 10, QChar(u'0')), 2024, 1 + i % 12,
                                             1 + i % 28, i % 24, i % 60, i % 60, i % 40));
}

QByteArray settings(int port)
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("B1"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Benchmark"), true);
    c.setString(QStringLiteral("Type"), QStringLiteral("ORVEL_T"), true);
    c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
    c.setInteger(QStringLiteral("Port"), port, true);
    c.setString(QStringLiteral("Params"), QStringLiteral("Comm timeout=1000\rComm attempts=3"), true);
    return c.saveToByteArray();
}

// The driver as the program loads it, with a terminal registered on a simulator.
struct DriverOnSimulator {
    DriverLibrary driver{ORVEL_DRIVER_PATH};
    OrvelSimulator sim{30, 1};
    int handle = -1;

    explicit DriverOnSimulator(benchmark::State &state)
    {
        if (!driver.isOpen() || !driver.missing().empty())
            state.SkipWithError("the driver library cannot be loaded");
        else
            handle = driver.registerBytes(QStringLiteral("B1"), settings(sim.port()));
    }
    ~DriverOnSimulator()
    {
        if (handle > 0)
            driver.unRegisterTerminal(handle);
    }
    bool ready() const { return handle > 0; }

    // One read of every record through the exports, as the program reads them;
    // false when a record failed or records were left.
    bool read()
    {
        std::int32_t count = 0, threaded = 0, canContinue = 0, last = 0;
        driver.beginCommunication(handle, 1, u"");
        driver.beginHistoryReceiving(handle, &count, &threaded);
        char16_t terminal[257], key[257], operation[257];
        double stamp = 0;
        bool whole = true;
        for (int i = 0; i < count && whole; ++i)
            whole = driver.receiveOfHistoryRecord(handle, terminal, key, operation, &stamp, &canContinue, &last) == -1;
        driver.endHistoryReceiving(handle);
        driver.endCommunication(handle);
        return whole && sim.historyCount() == 0;
    }
};

void DriverHistory(benchmark::State &state)
{
    DriverOnSimulator line(state);
    if (!line.ready())
        return;
    double requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill(line.sim);
        line.sim.clearRequestCodes();
        state.ResumeTiming();
        if (!line.read())
            state.SkipWithError("a record failed or was left in the terminal");
        requests += line.sim.requestCodes().size();
    }
    // Two a record and two around them when no datagram went astray.
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * recordCount);
}

// The same two exchanges a record, with nothing around them.
class BareLine {
public:
    explicit BareLine(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("no line to the simulator");
    }
    ~BareLine() { ::close(m_fd); }

    // Sends L, the code and the data with the next counter; answers the reply's size.
    int exchange(std::uint8_t code, const std::uint8_t *data, int size, std::uint8_t *reply)
    {
        std::uint8_t packet[62] = {};
        packet[0] = static_cast<std::uint8_t>(size + 1);
        packet[1] = code;
        for (int i = 0; i < size; ++i)
            packet[2 + i] = data[i];
        ++m_counter;
        int at = size + 2;
        for (int i = 0; i < 4; ++i)
            packet[at++] = static_cast<std::uint8_t>(m_counter >> (8 * i));
        unsigned sum = 0;
        for (int i = 0; i < at; ++i) {
            sum += packet[i];
            sum = (sum & 0xFF) + (sum >> 8);
        }
        packet[at] = static_cast<std::uint8_t>(sum);
        ::send(m_fd, packet, sizeof packet, 0);
        return static_cast<int>(::recv(m_fd, reply, 62, 0));
    }

private:
    int m_fd = -1;
    std::uint32_t m_counter = 0;
};

void readBare(BareLine &line)
{
    std::uint8_t reply[62];
    for (int i = 0; i < recordCount; ++i) {
        line.exchange(0xA8, nullptr, 0, reply);
        line.exchange(0xAA, reply + 2, 11, reply);
    }
}

void BareLoop(benchmark::State &state)
{
    OrvelSimulator sim(30, 1);
    BareLine line(sim.port());
    for (auto _ : state) {
        state.PauseTiming();
        fill(sim);
        state.ResumeTiming();
        readBare(line);
        if (sim.historyCount() != 0)
            state.SkipWithError("records were left in the terminal");
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
}

// Both reads in turn within each iteration, so that a busy machine weighs on
// both alike: the iteration time is the driver's, the counters give the bare
// loop's and the ratio of the two sums.
void DriverAgainstBareLoop(benchmark::State &state)
{
    DriverOnSimulator through(state);
    if (!through.ready())
        return;
    BareLine line(through.sim.port());
    double bareSeconds = 0, driverSeconds = 0;
    for (auto _ : state) {
        fill(through.sim);
        auto start = std::chrono::steady_clock::now();
        readBare(line);
        const double bare = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fill(through.sim);
        start = std::chrono::steady_clock::now();
        if (!through.read())
            state.SkipWithError("a record failed or was left in the terminal");
        const double driverRead = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(driverRead);
        bareSeconds += bare;
        driverSeconds += driverRead;
    }
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = driverSeconds / bareSeconds;
}

BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DriverHistory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DriverAgainstBareLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
