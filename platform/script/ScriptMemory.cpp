#include "ScriptMemory.h"

#include "AddressSanitizer.h"
#include "ScriptRuntime.h"

#include <atomic>
#include <limits>
#include <malloc.h>

#ifdef KVORIX_ASAN
// The sanitizer runtime's own count (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kvorix::script {

namespace {

std::atomic<qint64> g_held{0};

struct RunLimit {
    qint64 limit = std::numeric_limits<qint64>::max();
    qint64 heapBase = 0;  // the heap in use when the run began
    qint64 heldBase = 0;  // what scripts held then (counted in the heap too)
    qint64 textsSinceMeasure = 0;
};
thread_local RunLimit t_run;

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

void noteScriptText(qint64 characters)
{
    if (t_run.limit == std::numeric_limits<qint64>::max())
        return;
    if (characters * 2 > t_run.limit)
        raiseOutOfMemory();
    t_run.textsSinceMeasure += characters * 2;
    if (t_run.textsSinceMeasure < t_run.limit / 4)
        return;
    t_run.textsSinceMeasure = 0;
    if (heapInUse() - t_run.heapBase > t_run.limit)
        raiseOutOfMemory();
}

ScriptMemoryScope::ScriptMemoryScope(qint64 limit)
    : m_savedLimit(t_run.limit), m_savedHeapBase(t_run.heapBase), m_savedHeldBase(t_run.heldBase),
      m_savedTexts(t_run.textsSinceMeasure)
{
    // A run inside a run keeps the outer one's base: together they hold what they hold.
    if (m_savedLimit == std::numeric_limits<qint64>::max()) {
        t_run.heapBase = heapInUse();
        t_run.heldBase = g_held.load(std::memory_order_relaxed);
        t_run.textsSinceMeasure = 0;
    }
    t_run.limit = std::min(limit, m_savedLimit);
}

ScriptMemoryScope::~ScriptMemoryScope()
{
    t_run.limit = m_savedLimit;
    t_run.heapBase = m_savedHeapBase;
    t_run.heldBase = m_savedHeldBase;
    t_run.textsSinceMeasure = m_savedTexts;
}

} // namespace kvorix::script
