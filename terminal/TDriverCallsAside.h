#pragma once
// Calls to a terminal made in a thread of their own while the caller keeps
// its windows answering. A terminal that does not answer holds a call for
// the length of its timeout (seconds for a connection, longer for a mail
// server); made in the window thread, such a call would leave every window
// unpainted and deaf meanwhile. The caller is told every twentieth of a
// second until the call has ended, and the call's exception reaches it.
//
// Every call runs in the same thread, one at a time, in the order made. A
// call made from that thread (a loop of calls run aside as a whole) runs at
// once, in it.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TDriverCallsAside {
public:
    static constexpr int kAnswerEveryMs = 50;

    explicit TDriverCallsAside(std::function<void()> keepAnswering);
    ~TDriverCallsAside();
    TDriverCallsAside(const TDriverCallsAside &) = delete;
    TDriverCallsAside &operator=(const TDriverCallsAside &) = delete;

    // Runs the call in the thread and returns when it has ended. A call made
    // while another is on its way (from within keepAnswering) is refused with
    // std::logic_error: it would talk to the terminal in the middle of the
    // other.
    void run(const std::function<void()> &call);
    // The same, with whileWaiting told in place of keepAnswering: a loop of
    // calls run aside as a whole, whose caller takes what the loop hands over
    // while it lasts.
    void run(const std::function<void()> &call, const std::function<void()> &whileWaiting);

private:
    void serve();

    const std::function<void()> m_keepAnswering;
    // Idle between calls; the caller posts a call, the thread ends it, the
    // caller takes the end and goes back to idle. Changed under the lock so
    // that a sleeping side is woken, read without it by a side still looking.
    enum TState { Idle, Posted, Ended };
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<TState> m_state = Idle;
    std::atomic<bool> m_stop = false;
    // Written by the caller before it posts, and by the thread before it ends.
    const std::function<void()> *m_call = nullptr;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
