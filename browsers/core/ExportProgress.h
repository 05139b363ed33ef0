#pragma once
// The progress of a list export on the first bar of a progress (a window, a
// headless one, or none): the rows written against the rows to write. The
// progress sees a step only once a twentieth of a second has passed since the
// last one (the clock is read every few rows), so a window stays responsive
// and its "Storno" is seen without the export getting slower. A cancel asked
// for between steps is seen at the next one, at the latest by finish().

#include <QElapsedTimer>

#include <functional>

class TAbstractProgress;
class TDataSet;
class TDataSetMover;

class TExportProgress {
public:
    // The bar's end is the rows to write; when they are not known (below
    // zero) the bar waits at its start until finish().
    TExportProgress(TAbstractProgress *progress, long rowsToWrite);

    // After each row written: false once a cancel has been asked for.
    bool rowWritten()
    {
        ++m_written;
        if (!m_progress || (m_written & (kClockEvery - 1)) != 0)
            return !m_cancelled;
        return step();
    }
    // Every row written: the bar at its end. False when a cancel is pending.
    bool finish();
    // Work that cannot step the bar (a library writing out its file) runs in
    // a thread of its own meanwhile, so the windows keep answering; the work
    // is let to finish. False when a cancel was asked for meanwhile. The
    // work's exception reaches the caller.
    bool runAside(const std::function<void()> &work);

    // The rows a walk takes, asked cheaply: counted when the data set has
    // read them all, else the mover's count (a selection's size, a COUNT over
    // the statement); -1 when not known.
    static long rowsToWalk(TDataSetMover &mover);
    // The same for a walk of the whole data set from its first row.
    static long rowsToWalk(TDataSet &dataSet);

private:
    static constexpr long kClockEvery = 16; // a power of two
    static constexpr qint64 kStepMs = 50;
    bool step();

    TAbstractProgress *m_progress;
    long m_total;
    long m_written = 0;
    bool m_cancelled = false;
    QElapsedTimer m_clock;
};
