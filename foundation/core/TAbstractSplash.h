#pragma once
// A waiting indicator for work in the calling thread: a message, an optional
// animation and an optional "Storno". Unlike the progress bars, a cancel
// request stays reported by every nextIteration until the indicator is shown
// again. TSplashWindow is the window; THeadlessSplash stands in without one.

#include <QString>
#include <atomic>

class TAbstractSplash {
public:
    virtual ~TAbstractSplash() = default;

    // Advances the animation when asked and shown, lets the application handle
    // its pending events and answers whether a cancel was requested.
    bool nextIteration(bool nextIterationImage = true);

    virtual void setTextMessage(const QString &text) { m_text = text; }
    QString textMessage() const { return m_text; }

    // The "Storno" press; any thread may ask for the cancel.
    virtual void requestCancel() { m_cancel.store(true); }
    bool cancelRequested() const { return m_cancel.load(); }

protected:
    // Showing the indicator starts it afresh.
    void restart() { m_cancel.store(false); }
    virtual void advanceImage() {}
    virtual void processMessages();

private:
    QString m_text;
    std::atomic<bool> m_cancel{false};
};

class THeadlessSplash : public TAbstractSplash {
public:
    explicit THeadlessSplash(const QString &text = QString()) { setTextMessage(text); }
    void show() { restart(); }
};
