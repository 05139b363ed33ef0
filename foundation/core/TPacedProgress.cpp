/*
 * Passes a worker's count to the first bar of a progress at a limited rate and carries the cancel
 * answer back. The constructor sets the range and starts the clock, advanceTo() reports against
 * that clock, and finish() fills the bar. With a null progress the counting goes on and nothing is
 * cancelled.
 */
#include "TPacedProgress.h"

#include "BesideWindows.h"
#include "TAbstractProgress.h"

#include <QDeadlineTimer>

#include <algorithm>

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
    // Kept even when nothing is shown, since advance() counts on from it.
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
    TWorkThread aside(work);
    aside.start();
    // The wait answers false at each 50 ms timeout, so the loop turns until the work ends, even
    // after a cancel.
    while (!aside.wait(QDeadlineTimer(kShowEveryMs)))
        if (m_progress->StepOneBar(0, 0))
            m_cancelled = true;
    aside.rethrowFailure();
    return !m_cancelled;
}
