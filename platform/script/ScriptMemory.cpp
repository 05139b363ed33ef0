#include "ScriptMemory.h"

#include "AddressSanitizer.h"
#include "ScriptRuntime.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <malloc.h>

#ifdef KVORIX_ASAN
// The sanitizer runtime's own count (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kvorix::script {

namespace {

std::atomic<qint64> g_held{0};

// The measurements by the clock come at least this far apart, and ten times
// as far as the last one took (a heap of many free pieces is slow to measure).
constexpr qint64 kMeasureGapNs = 50'000'000;

struct RunLimit {
    qint64 limit = std::numeric_limits<qint64>::max();
    qint64 heapBase = 0;  // the heap in use when the run began
    qint64 heldBase = 0;  // what scripts held then (counted in the heap too)
    qint64 madeSinceMeasure = 0;
    qint64 nextMeasureNs = 0;
    qint64 measureGapNs = kMeasureGapNs;
};
thread_local RunLimit t_run;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 heapInUse()
{
#ifdef KVORIX_ASAN
    // The address sanitizer's allocator takes the place of the C library's,
    // whose figures are then all zero.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

} // namespace

qint64 scriptMemoryInUse()
{
    return g_held.load(std::memory_order_relaxed);
}

void chargeScriptMemory(qint64 bytes)
{
    g_held.fetch_add(bytes, std::memory_order_relaxed);
}

void reserveScriptMemory(qint64 bytes)
{
    if (bytes < 0 || bytes > t_run.limit - (g_held.load(std::memory_order_relaxed) - t_run.heldBase))
        raiseOutOfMemory();
}

namespace {

// Measures the heap; raises when it holds more than the limit, with what is
// about to be made (coming) added.
void measureHeap(qint64 coming = 0)
{
    t_run.madeSinceMeasure = 0;
    const qint64 started = steadyNs();
    const qint64 used = heapInUse() - t_run.heapBase;
    const qint64 now = steadyNs();
    t_run.measureGapNs = std::max(kMeasureGapNs, 10 * (now - started));
    t_run.nextMeasureNs = now + t_run.measureGapNs;
    if (used + coming > t_run.limit)
        raiseOutOfMemory();
}

// Bytes made (taken: already in the heap) or about to be made (not taken).
void noteMade(qint64 bytes, bool taken)
{
    if (bytes > t_run.limit)
        raiseOutOfMemory();
    // What is about to be made is weighed before it is taken: the run passes
    // its limit by no more than what is made between two measurements, an
    // eighth of the limit.
    if (t_run.madeSinceMeasure + bytes >= t_run.limit / 8) {
        measureHeap(taken ? 0 : bytes);
        return;
    }
    t_run.madeSinceMeasure += bytes;
}

} // namespace

void noteScriptText(qint64 characters)
{
    if (t_run.limit == std::numeric_limits<qint64>::max())
        return;
    noteMade(characters * 2, true);
}

void reserveScriptText(qint64 characters)
{
    reserveScriptBytes(characters * 2);
}

void reserveScriptBytes(qint64 bytes)
{
    if (t_run.limit == std::numeric_limits<qint64>::max())
        return;
    noteMade(bytes, false);
}

void noteScriptObject(qint64 bytes)
{
    if (t_run.limit == std::numeric_limits<qint64>::max())
        return;
    noteMade(bytes, true);
}

void measureScriptHeapWhenDue(qint64 nowNs)
{
    if (t_run.limit == std::numeric_limits<qint64>::max() || nowNs < t_run.nextMeasureNs)
        return;
    measureHeap();
}

void releaseFreeScriptMemory()
{
#ifndef KVORIX_ASAN
    malloc_trim(0);
#endif
}

ScriptMemoryScope::ScriptMemoryScope(qint64 limit)
    : m_savedLimit(t_run.limit), m_savedHeapBase(t_run.heapBase), m_savedHeldBase(t_run.heldBase),
      m_savedMade(t_run.madeSinceMeasure), m_savedNextMeasure(t_run.nextMeasureNs),
      m_savedMeasureGap(t_run.measureGapNs)
{
    // A run inside a run keeps the outer one's base: together they hold what they hold.
    if (m_savedLimit == std::numeric_limits<qint64>::max()) {
        t_run.heapBase = heapInUse();
        t_run.heldBase = g_held.load(std::memory_order_relaxed);
        t_run.madeSinceMeasure = 0;
        t_run.measureGapNs = kMeasureGapNs;
        t_run.nextMeasureNs = steadyNs() + kMeasureGapNs;
    }
    t_run.limit = std::min(limit, m_savedLimit);
}

ScriptMemoryScope::~ScriptMemoryScope()
{
    t_run.limit = m_savedLimit;
    t_run.heapBase = m_savedHeapBase;
    t_run.heldBase = m_savedHeldBase;
    t_run.madeSinceMeasure = m_savedMade;
    t_run.nextMeasureNs = m_savedNextMeasure;
    t_run.measureGapNs = m_savedMeasureGap;
}

} // namespace kvorix::script
