/*
 * The constructor saves the thread's policy and parameters before raising it, and the destructor
 * restores them only if the raise succeeded. Both act on the calling thread, so the object must be
 * destroyed on the thread that made it.
 */
#include "TimeCriticalSection.h"

namespace kvorix::tarnik {

TimeCriticalSection::TimeCriticalSection()
{
    const pthread_t self = pthread_self();
    if (pthread_getschedparam(self, &m_policy, &m_param) != 0)
        return;
    sched_param high {};
    high.sched_priority = sched_get_priority_max(SCHED_FIFO);
    m_raised = pthread_setschedparam(self, SCHED_FIFO, &high) == 0;
}

TimeCriticalSection::~TimeCriticalSection()
{
    if (m_raised)
        pthread_setschedparam(pthread_self(), m_policy, &m_param);
}

} // namespace kvorix::tarnik
