#pragma once
// Raises the calling thread to the highest real-time priority the process may
// take for as long as the object lives, and restores the thread's scheduling
// afterwards, also when the work inside fails. Where the system refuses
// (no privilege), the thread keeps its priority and the work runs all the same.

#include <pthread.h>

namespace kvorix::tarnik {

class TimeCriticalSection {
public:
    TimeCriticalSection();
    ~TimeCriticalSection();
    TimeCriticalSection(const TimeCriticalSection &) = delete;
    TimeCriticalSection &operator=(const TimeCriticalSection &) = delete;

private:
    int m_policy = SCHED_OTHER;
    sched_param m_param {};
    bool m_raised = false;
};

} // namespace kvorix::tarnik
