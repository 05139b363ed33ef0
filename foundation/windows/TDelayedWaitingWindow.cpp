/*
 * Waits until work has lasted delayMs before building a splash window, so short work shows
 * nothing; after that each pulse drives the window's nextIteration and returns its answer.
 */
#include "TDelayedWaitingWindow.h"

#include "GTranslate.h"
#include "TSplashWindow.h"

#include <QApplication>
#include <QThread>

TDelayedWaitingWindow::TDelayedWaitingWindow(const QString &text, int delayMs, bool holdAllWindows)
    : m_delayMs(delayMs), m_text(text.isEmpty() ? gtr("Čekejte prosím ...") : text),
      m_windowThread(qobject_cast<QApplication *>(QCoreApplication::instance())
                     && QThread::currentThread() == QCoreApplication::instance()->thread()),
      m_holdAllWindows(holdAllWindows)
{
    m_timer.start();
}

// Defined here because the unique_ptr needs the whole TSplashWindow type to delete it, and the
// header only declares that class.
TDelayedWaitingWindow::~TDelayedWaitingWindow() = default;

bool TDelayedWaitingWindow::pulse()
{
    if (!m_windowThread)
        return false;
    if (!m_window) {
        if (m_timer.elapsed() < m_delayMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return false;
        }
        m_window = std::make_unique<TSplashWindow>(QApplication::activeWindow(), m_text, true, true);
        if (m_holdAllWindows)
            m_window->setWindowModality(Qt::ApplicationModal);
        m_window->show();
    }
    return m_window->nextIteration();
}
