#pragma once
// A waiting window for work that runs in the window thread and may take long
// (a user's script): the work calls pulse() often. For the first moments
// nothing shows and the windows only repaint (keys and clicks wait their
// turn); when the work lasts longer, the waiting window with an animation and
// Storno appears over the active form, which it disables, and takes the
// keyboard. pulse() answers True from the press of Storno on. Outside the
// window thread, or without windows, pulse() does nothing and answers False.

#include <QElapsedTimer>
#include <QString>
#include <memory>

class TSplashWindow;

class TDelayedWaitingWindow {
public:
    // holdAllWindows: the window, once shown, takes the input of every other
    // window (application-modal), for work during which no other window may
    // reach what the work holds (a database statement half run).
    explicit TDelayedWaitingWindow(const QString &text = QString(), int delayMs = 500, bool holdAllWindows = false);
    ~TDelayedWaitingWindow();
    TDelayedWaitingWindow(const TDelayedWaitingWindow &) = delete;
    TDelayedWaitingWindow &operator=(const TDelayedWaitingWindow &) = delete;

    bool pulse();
    // The window once it is shown, else none.
    TSplashWindow *window() const { return m_window.get(); }

private:
    QElapsedTimer m_timer;
    int m_delayMs;
    QString m_text;
    bool m_windowThread;
    bool m_holdAllWindows;
    std::unique_ptr<TSplashWindow> m_window;
};
