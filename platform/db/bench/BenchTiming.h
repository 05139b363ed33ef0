#pragma once
// What the database benchmarks share: the real and processor time of their
// runs, and the counters that set ours beside the peer's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

// Real and processor time of a run: on a shared machine the disk and the
// other programs lengthen the real time of both sides alike, the processor
// time is the work's own.
struct Timing {
    double real = 0, cpu = 0;
    Timing &operator+=(const Timing &t)
    {
        real += t.real;
        cpu += t.cpu;
        return *this;
    }
};

inline double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class Work>
inline Timing measure(Work &&work)
{
    const double cpu = cpuNow();
    const auto begin = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), cpuNow() - cpu};
}

inline void setCounters(benchmark::State &state, const char *peerName, const Timing &peer, const Timing &ours)
{
    const double n = double(state.iterations());
    state.counters[std::string(peerName) + "_ms"] = peer.real / n * 1000;
    state.counters["ours_ms"] = ours.real / n * 1000;
    state.counters["ratio"] = peer.real > 0 ? ours.real / peer.real : 0;
    state.counters["cpu_ratio"] = peer.cpu > 0 ? ours.cpu / peer.cpu : 0;
}
