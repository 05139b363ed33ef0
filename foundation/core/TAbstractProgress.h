#pragma once
// Progress of a long operation that runs in the calling thread: one or more
// bars with a detail line each, a caption, and a cancel request ("Storno") that
// each step call reports once. Logic code takes a TAbstractProgress& and runs
// the same whether a progress window (TProgressObject) or no window at all
// (THeadlessProgress) stands behind it.

#include "TGException.h"

#include <QString>
#include <atomic>
#include <vector>

// A bar index or label index outside the rows.
KVORIX_EXCEPTION(TProgressException, TGException)

// One row's arithmetic: the caller's range is mapped onto the bar's fixed
// range 0..1000 by the scale factor.
struct TProgressRow {
    static constexpr int barMaximum = 1000;
    float position = 0;
    float factor = 0;
    QString detail;

    void setMaxValue(long maxValue) { factor = maxValue > 0 ? float(barMaximum) / float(maxValue) : 0.0f; }
    void setPosition(long value) { position = float(value) * factor; }
    void step(long steps) { position = float(steps) * factor + position; }
    // What the bar shows: the position truncated, kept within the bar's range.
    int barValue() const;
};

class TAbstractProgress {
public:
    TAbstractProgress(const QString &caption, int numberOfBars);
    virtual ~TAbstractProgress() = default;
    TAbstractProgress(const TAbstractProgress &) = delete;
    TAbstractProgress &operator=(const TAbstractProgress &) = delete;

    // Each answers the cancel request and clears it, so one press is seen once.
    bool SetOneBarPosition(int IndexOfBar, long APosition);
    bool SetBarPosition(long APosition);
    bool StepOneBar(int IndexOfBar, long NumberOfSteps);
    bool Step(long NumberOfSteps);

    void SetOneMaxValue(int IndexOfBar, long MaxValue);
    void SetMaxValue(long MaxValue);
    void SetOneDetailLabelCaption(int IndexOfLabel, const QString &ACaption);
    void SetDetailLabelCaption(const QString &ACaption);
    void SetProgressFormCaption(const QString &ACaption);

    // Show when hidden; Hide when shown, which also empties every bar.
    void Show();
    void Hide();
    bool isShown() const { return m_shown; }

    // The "Storno" press; any thread may ask for the cancel.
    void requestCancel() { m_cancel.store(true); }
    // Whether a cancel is pending, without clearing it: for work beside the
    // windows, from any thread.
    bool cancelPending() const { return m_cancel.load(); }
    // Whether the Storno is offered (it is unless taken back): work that can
    // no longer be stopped takes it back, and a pending cancel goes with it.
    void setCancelOffered(bool offered);

    int barCount() const { return int(m_rows.size()); }
    const TProgressRow &row(int index) const;
    QString caption() const { return m_caption; }

protected:
    // What a display does with the state; the headless display does nothing.
    virtual void showBar(int index, int barValue) {}
    virtual void showDetail(int index, const QString &text) {}
    virtual void showCaption(const QString &text) {}
    virtual void showWindow() {}
    virtual void hideWindow() {}
    virtual void showCancelOffered(bool) {}
    // Lets the application handle its pending events (input, repaints,
    // timers) while the work goes on in its thread.
    virtual void processMessages();

    // Called before any row or caption is touched: a display builds itself here,
    // when the object is fully constructed.
    virtual void ensureBuilt() {}

private:
    TProgressRow &barRow(int index);
    TProgressRow &labelRow(int index);
    bool takeCancel();

    QString m_caption;
    std::vector<TProgressRow> m_rows;
    std::atomic<bool> m_cancel{false};
    bool m_shown = false;
};
