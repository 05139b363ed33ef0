#pragma once
// What every import asks of a row before it goes into a table, the same a
// record form asks: the user's edit right of each field it sets, the row
// restriction, and the BEFORE_POST scripts of the list (AFTER_POST after).
// And how an import shows its rows on a progress and is stopped by its
// "Storno".

#include <QElapsedTimer>
#include <QString>

class TAbstractProgress;
class TBrowserScriptEvents;
class TDataSet;
class TField;

// The field, or the error that the user may not change it.
TField &checkedImportField(TField &field);
// Checks the restriction, runs BEFORE_POST, posts, runs AFTER_POST; the
// events may be none.
void postImportedRow(TDataSet &target, TBrowserScriptEvents *events);

// The work of an import (the rows it posts, the bytes of a file it reads) on
// the first bar of a progress, which may be none. The progress sees the work
// done only every so many milliseconds: each look lets the windows handle
// their events, which a row at a time would slow a file of short rows down. A
// cancel asked for in between is seen at the next look, and at the latest by
// finished(), before the import commits.
class TImportProgress {
public:
    static constexpr int kShowEveryMs = 50;

    TImportProgress(TAbstractProgress *progress, long toDo);
    // Answers whether the cancel was asked for (since the start).
    bool done(long doneSoFar);
    // The bar at its end; answers whether the cancel was asked for.
    bool finished();

private:
    TAbstractProgress *m_progress;
    long m_toDo;
    bool m_cancelled = false; // once seen, the cancel stands
    QElapsedTimer m_sinceShown;
};

// What the user is told after a cancel: the import rolled back.
QString importStoppedMessage();
