#include "ScriptStack.h"

#include "AddressSanitizer.h"

#include <algorithm>
#include <exception>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#ifdef KVORIX_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace kvorix::script {

namespace {

// Address space only: pages are taken as a recursion reaches them.
constexpr size_t kReserved = size_t(1) << 30;
// A page that faults below the stack, should anything pass the limit.
constexpr size_t kGuard = 64 * 1024;
// Left below the deepest script call for the host routines it calls.
constexpr size_t kHostReserve = 1 << 20;
// The top of the stack stays taken between runs; the rest is given back.
constexpr size_t kKeptAfterRun = 1 << 20;
#ifdef KVORIX_ASAN
constexpr size_t kAsanCleanedStack = size_t(56) << 20;
#endif

struct ThreadStack {
    char *base = nullptr;   // the mapping, guard included
    bool unavailable = false;
    bool inside = false;
    const char *ownBottom = nullptr; // the thread's own stack, for runs that could not move
    ucontext_t caller{};
    ucontext_t fiber{};
    const std::function<void()> *work = nullptr;
    std::exception_ptr error;
#ifdef KVORIX_ASAN
    const void *callerBottom = nullptr;
    size_t callerSize = 0;
#endif

    ~ThreadStack()
    {
        if (base)
            munmap(base, kReserved);
    }

    bool reserve()
    {
        if (base)
            return true;
        if (unavailable)
            return false;
        void *p = mmap(nullptr, kReserved, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (p == MAP_FAILED) {
            unavailable = true;
            return false;
        }
        base = static_cast<char *>(p);
        mprotect(base, kGuard, PROT_NONE);
        return true;
    }

    const char *top() const { return base + kReserved; }

    const char *threadBottom()
    {
        if (!ownBottom) {
            pthread_attr_t attr;
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                pthread_attr_getstack(&attr, &addr, &size);
                pthread_attr_destroy(&attr);
            }
            ownBottom = static_cast<const char *>(addr);
        }
        return ownBottom;
    }
};

thread_local ThreadStack t_stack;

void fiberEntry()
{
    ThreadStack &s = t_stack;
#ifdef KVORIX_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &s.callerBottom, &s.callerSize);
#endif
    try {
        (*s.work)();
    } catch (...) {
        s.error = std::current_exception();
    }
#ifdef KVORIX_ASAN
    __sanitizer_start_switch_fiber(nullptr, s.callerBottom, s.callerSize);
#endif
    // Returning goes on at uc_link: the caller.
}

} // namespace

void runOnScriptStack(const std::function<void()> &work)
{
    ThreadStack &s = t_stack;
    if (s.inside || !s.reserve()) {
        work();
        return;
    }
    getcontext(&s.fiber);
    s.fiber.uc_stack.ss_sp = s.base;
    s.fiber.uc_stack.ss_size = kReserved;
    s.fiber.uc_link = &s.caller;
    makecontext(&s.fiber, fiberEntry, 0);
    s.work = &work;
    s.error = nullptr;
    s.inside = true;
#ifdef KVORIX_ASAN
    void *fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, s.base, kReserved);
#endif
    swapcontext(&s.caller, &s.fiber);
#ifdef KVORIX_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    s.inside = false;
    s.work = nullptr;
    // A deep recursion leaves its pages taken: give them back.
    madvise(s.base + kGuard, kReserved - kGuard - kKeptAfterRun, MADV_DONTNEED);
    if (std::exception_ptr error = std::exchange(s.error, nullptr))
        std::rethrow_exception(error);
}

const char *scriptStackLimit(qint64 usable)
{
    ThreadStack &s = t_stack;
    size_t room = size_t(std::max<qint64>(usable, 0));
#ifdef KVORIX_ASAN
    // AddressSanitizer clears a stack's marks at a throw only up to 64 MiB
    // deep, and reports errors of its own past that.
    room = std::min(room, kAsanCleanedStack);
#endif
    if (s.inside) {
        const char *bottom = s.base + kGuard + kHostReserve;
        return room < kReserved ? std::max(bottom, s.top() - room) : bottom;
    }
    // The thread's own stack: from here down to its end, less the reserve.
    const char *here = currentStackPosition();
    const char *bottom = s.threadBottom();
    if (!bottom || here - bottom < qint64(2 * kHostReserve))
        return here - std::min<size_t>(room, 256 * 1024);
    bottom += kHostReserve;
    return size_t(here - bottom) > room ? here - room : bottom;
}

} // namespace kvorix::script
