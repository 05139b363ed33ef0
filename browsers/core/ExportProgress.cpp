#include "ExportProgress.h"

#include "DBUtils.h"
#include "TAbstractProgress.h"
#include "TDataSet.h"
#include "TDataSetMover.h"

#include <algorithm>
#include <chrono>
#include <future>

TExportProgress::TExportProgress(TAbstractProgress *progress, long rowsToWrite)
    : m_progress(progress), m_total(rowsToWrite)
{
    if (!m_progress)
        return;
    m_progress->SetMaxValue(std::max(m_total, 0L));
    m_cancelled = m_progress->SetBarPosition(0);
    m_clock.start();
}

bool TExportProgress::step()
{
    if (m_cancelled)
        return false;
    if (m_clock.elapsed() < kStepMs)
        return true;
    m_clock.restart();
    m_cancelled = m_progress->SetBarPosition(m_written);
    return !m_cancelled;
}

bool TExportProgress::finish()
{
    if (!m_progress || m_cancelled)
        return !m_cancelled;
    // In the bar's own range, where no rounding of the scale stops it short
    // of its end (also when the rows were not known).
    m_progress->SetMaxValue(TProgressRow::barMaximum);
    m_cancelled = m_progress->SetBarPosition(TProgressRow::barMaximum);
    return !m_cancelled;
}

bool TExportProgress::runAside(const std::function<void()> &work)
{
    if (!m_progress) {
        work();
        return true;
    }
    auto done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(kStepMs)) != std::future_status::ready)
        if (m_progress->StepOneBar(0, 0))
            m_cancelled = true;
    done.get();
    return !m_cancelled;
}

long TExportProgress::rowsToWalk(TDataSetMover &mover)
{
    if (!mover.OnlySelected() && mover.dataSet())
        return rowsToWalk(*mover.dataSet());
    try {
        return mover.GetRecordCount();
    } catch (const TGException &) {
        return -1; // the walk itself raises the error
    }
}

long TExportProgress::rowsToWalk(TDataSet &dataSet)
{
    if (!dataSet.canFetchMore() || dataSet.commandType() == TDataSet::TCommandType::Table)
        return dataSet.recordCount();
    return getRecordCountFromQuery(dataSet);
}
