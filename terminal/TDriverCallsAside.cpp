/*
 * Hands one call at a time to a worker thread and holds the caller until it has ended. run posts a
 * pointer to the call, serve executes it and keeps what it threw, and run then goes back to idle
 * and rethrows. The state decides which side may touch the pointer and the failure.
 */
#include "TDriverCallsAside.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

// Most calls of a transfer answer from the driver's buffer within
// microseconds. Waking a sleeping thread costs more than that (tens of
// microseconds on a virtual machine), so either side first looks again for
// a while, giving way to other threads between looks, before it sleeps.
constexpr int kLooksBeforeSleep = 200;

template <class Ready>
bool lookAWhile(Ready ready)
{
    for (int i = 0; i < kLooksBeforeSleep; ++i) {
        if (ready())
            return true;
        std::this_thread::yield();
    }
    return ready();
}

} // namespace

// m_thread is declared last, so the lock and the state exist before serve starts using them.
TDriverCallsAside::TDriverCallsAside(std::function<void()> keepAnswering)
    : m_keepAnswering(std::move(keepAnswering)), m_thread([this] { serve(); })
{
}

TDriverCallsAside::~TDriverCallsAside()
{
    {
        // Without the lock the flag could change between the thread's test and its sleep; the
        // wake-up would be lost and join would hang.
        std::lock_guard lock(m_lock);
        m_stop.store(true);
    }
    m_changed.notify_all();
    m_thread.join();
}

void TDriverCallsAside::run(const std::function<void()> &call) { run(call, m_keepAnswering); }

void TDriverCallsAside::run(const std::function<void()> &call, const std::function<void()> &whileWaiting)
{
    // Posted from the worker itself, the call would wait for the very thread that is waiting.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        call();
        return;
    }
    if (m_state.load(std::memory_order_acquire) != Idle)
        throw std::logic_error("A terminal call was made while another was on its way.");
    m_call = &call;
    m_failure = nullptr;
    {
        std::lock_guard lock(m_lock);
        m_state.store(Posted, std::memory_order_release);
    }
    m_changed.notify_all();
    auto ended = [this] { return m_state.load(std::memory_order_acquire) == Ended; };
    if (!lookAWhile(ended)) {
        std::unique_lock lock(m_lock);
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(kAnswerEveryMs), ended)) {
            // The thread needs this lock to set Ended while whileWaiting runs.
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    m_call = nullptr;
    // Idle comes before the rethrow, so a failed call still leaves room for the next.
    m_state.store(Idle, std::memory_order_release);
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void TDriverCallsAside::serve()
{
    auto asked = [this] {
        return m_stop.load(std::memory_order_acquire) || m_state.load(std::memory_order_acquire) == Posted;
    };
    for (;;) {
        if (!lookAWhile(asked)) {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, asked);
        }
        if (m_stop.load(std::memory_order_acquire))
            return;
        try {
            (*m_call)();
        } catch (...) {
            // An exception leaving the thread's function would end the program.
            m_failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_lock);
            m_state.store(Ended, std::memory_order_release);
        }
        m_changed.notify_all();
    }
}
