#pragma once
// Long work counted on the first bar of a progress (a window, a headless one,
// or none), shown at most every twentieth of a second: each look lets the
// windows handle their events, which a look at every row would make slower
// than the work itself. A cancel ("Storno") once seen stands; one asked for
// between looks is seen at the next, at the latest by finish().

#include <QElapsedTimer>

#include <functional>

class TAbstractProgress;

class TPacedProgress {
public:
    static constexpr qint64 kShowEveryMs = 50;

    // The bar's end is the work to do; when it is not known (below zero) the
    // bar waits at its start until finish().
    TPacedProgress(TAbstractProgress *progress, long toDo);

    // The work done so far; false once the cancel has been asked for.
    bool advanceTo(long done);
    // One more piece of the work done.
    bool advance() { return advanceTo(m_done + 1); }
    // All the work done: the bar at its end. False when the cancel is pending.
    bool finish();
    // Work that cannot report (a library writing out its file) runs in a
    // thread of its own meanwhile, so that the windows keep answering; the
    // work is let to finish. False when the cancel was asked for meanwhile.
    // The work's exception reaches the caller.
    bool runAside(const std::function<void()> &work);

private:
    TAbstractProgress *m_progress;
    long m_done = 0;
    bool m_cancelled = false;
    QElapsedTimer m_sinceShown;
};
