/*
 * Keeps the arithmetic of a set of progress rows and passes each change to a display through
 * virtual hooks. A position or step call lets the display build itself, updates the row, shows its
 * bar value, runs pending events and only then takes the cancel flag. A press handled during those
 * events is therefore answered by the same call. The rows live here, so the state is complete even
 * when the hooks do nothing.
 */
#include "TAbstractProgress.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>

// The limits are tested on the float, since converting one too large for int is undefined. With a
// maximum of 3 the factor is 333.33, so position 2 gives 666.67 and shows 666.
int TProgressRow::barValue() const
{
    const float truncated = std::trunc(position);
    if (!(truncated > 0))
        return 0; // also NaN
    return truncated >= float(barMaximum) ? barMaximum : int(truncated);
}

TAbstractProgress::TAbstractProgress(const QString &caption, int numberOfBars)
    : m_caption(caption), m_rows(std::max(numberOfBars, 0))
{
}

const TProgressRow &TAbstractProgress::row(int index) const
{
    // The cast only reuses barRow's range check; barRow itself changes nothing.
    return const_cast<TAbstractProgress *>(this)->barRow(index);
}

TProgressRow &TAbstractProgress::barRow(int index)
{
    if (index < 0 || index >= barCount())
        throw TProgressException(QStringLiteral("Chybně zadaný index progress baru - %1").arg(index));
    return m_rows[size_t(index)];
}

TProgressRow &TAbstractProgress::labelRow(int index)
{
    if (index < 0 || index >= barCount())
        throw TProgressException(QStringLiteral("Chybně zadaný index labelu - %1").arg(index));
    return m_rows[size_t(index)];
}

bool TAbstractProgress::takeCancel()
{
    // Reading and clearing are one atomic step, so a press from another thread cannot fall between
    // them and be lost.
    return m_cancel.exchange(false);
}

void TAbstractProgress::processMessages()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Work running in another thread skips this, and the application's own event loop handles the
    // events.
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}

bool TAbstractProgress::SetOneBarPosition(int IndexOfBar, long APosition)
{
    ensureBuilt();
    TProgressRow &r = barRow(IndexOfBar);
    r.setPosition(APosition);
    showBar(IndexOfBar, r.barValue());
    processMessages();
    return takeCancel();
}

bool TAbstractProgress::SetBarPosition(long APosition)
{
    return SetOneBarPosition(0, APosition);
}

bool TAbstractProgress::StepOneBar(int IndexOfBar, long NumberOfSteps)
{
    ensureBuilt();
    TProgressRow &r = barRow(IndexOfBar);
    r.step(NumberOfSteps);
    showBar(IndexOfBar, r.barValue());
    processMessages();
    return takeCancel();
}

bool TAbstractProgress::Step(long NumberOfSteps)
{
    ensureBuilt();
    TProgressRow &r = barRow(0);
    r.step(NumberOfSteps);
    showBar(0, r.barValue());
    processMessages();
    processMessages();
    return takeCancel();
}

void TAbstractProgress::SetOneMaxValue(int IndexOfBar, long MaxValue)
{
    ensureBuilt();
    // Only the factor changes; a position already reached stays in bar units, so set the maximum
    // before stepping.
    barRow(IndexOfBar).setMaxValue(MaxValue);
}

void TAbstractProgress::SetMaxValue(long MaxValue)
{
    SetOneMaxValue(0, MaxValue);
    processMessages();
}

void TAbstractProgress::SetOneDetailLabelCaption(int IndexOfLabel, const QString &ACaption)
{
    ensureBuilt();
    labelRow(IndexOfLabel).detail = ACaption;
    showDetail(IndexOfLabel, ACaption);
    processMessages();
}

void TAbstractProgress::SetDetailLabelCaption(const QString &ACaption)
{
    SetOneDetailLabelCaption(0, ACaption);
    processMessages();
}

void TAbstractProgress::SetProgressFormCaption(const QString &ACaption)
{
    ensureBuilt();
    m_caption = ACaption;
    showCaption(ACaption);
    processMessages();
}

void TAbstractProgress::setCancelOffered(bool offered)
{
    ensureBuilt();
    if (!offered)
        m_cancel.store(false);
    showCancelOffered(offered);
}

void TAbstractProgress::Show()
{
    ensureBuilt();
    if (m_shown)
        return;
    m_shown = true;
    showWindow();
}

void TAbstractProgress::Hide()
{
    ensureBuilt();
    if (!m_shown)
        return;
    m_shown = false;
    hideWindow();
    // The factor and the detail text survive, so a later Show starts from zero with the same
    // range.
    for (int i = 0; i < barCount(); ++i) {
        m_rows[size_t(i)].position = 0;
        showBar(i, 0);
    }
}
