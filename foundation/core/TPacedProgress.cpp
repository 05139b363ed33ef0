#include "TPacedProgress.h"

#include "TAbstractProgress.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <exception>

namespace {

// The work in a thread of its own; its exception is kept for the caller.
// (A QThread of its own rather than a future: the libraries that link this
// unit show no standard-library types of a future's shared state.)
class WorkAside final : public QThread {
public:
    explicit WorkAside(const std::function<void()> &work) : m_work(work) {}
    std::exception_ptr failure;

private:
    void run() override
    {
        try {
            m_work();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const std::function<void()> &m_work;
};

} // namespace

TPacedProgress::TPacedProgress(TAbstractProgress *progress, long toDo) : m_progress(progress)
{
    if (!m_progress)
        return;
    m_progress->SetMaxValue(std::max(toDo, 0L));
    m_cancelled = m_progress->SetBarPosition(0);
    m_sinceShown.start();
}

bool TPacedProgress::advanceTo(long done)
{
    m_done = done;
    if (m_cancelled || !m_progress || m_sinceShown.elapsed() < kShowEveryMs)
        return !m_cancelled;
    m_sinceShown.restart();
    m_cancelled = m_progress->SetBarPosition(m_done);
    return !m_cancelled;
}

bool TPacedProgress::finish()
{
    if (!m_progress || m_cancelled)
        return !m_cancelled;
    // In the bar's own range, where no rounding of the scale stops it short
    // of its end (also when the work was not known).
    m_progress->SetMaxValue(TProgressRow::barMaximum);
    m_cancelled = m_progress->SetBarPosition(TProgressRow::barMaximum);
    return !m_cancelled;
}

bool TPacedProgress::runAside(const std::function<void()> &work)
{
    if (!m_progress) {
        work();
        return true;
    }
    WorkAside aside(work);
    aside.start();
    while (!aside.wait(QDeadlineTimer(kShowEveryMs)))
        if (m_progress->StepOneBar(0, 0))
            m_cancelled = true;
    if (aside.failure)
        std::rethrow_exception(aside.failure);
    return !m_cancelled;
}
