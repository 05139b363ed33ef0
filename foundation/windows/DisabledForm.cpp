#include "DisabledForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

namespace {

QPointer<QWidget> takingBack;

// Asks the window system again, every quarter of a second for a second at
// most, for the window that is to have the keyboard back, until any window
// has it.
void askForTheKeyboardAgain(int times)
{
    QTimer::singleShot(250, qApp, [times] {
        QWidget *window = windowTakingKeyboardBack();
        if (!window)
            return;
        window->activateWindow();
        if (times > 1)
            askForTheKeyboardAgain(times - 1);
    });
}

// Forgets the window once the window system has made any window active.
// Until then the request is made again now and then: a window manager busy
// with the waiting window's going may pass over the first one, and then no
// window has the keyboard.
void rememberUntilActivation(QWidget *window)
{
    static QMetaObject::Connection watch;
    takingBack = window;
    if (!watch)
        watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow *focused) {
            if (focused)
                takingBack = nullptr;
        });
    askForTheKeyboardAgain(4);
}

// Ignores the window system's close of a disabled window.
class DisabledWindowsStayOpen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !event->spontaneous())
            return false;
        const auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || window->isEnabled())
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void keepDisabledWindowsOpen()
{
    static QPointer<DisabledWindowsStayOpen> filter;
    if (filter || !qApp)
        return;
    filter = new DisabledWindowsStayOpen(qApp);
    qApp->installEventFilter(filter);
}

void DisabledForm::disable(QWidget *form)
{
    if (!form || !form->isEnabled())
        return;
    m_focused = form->window()->focusWidget();
    m_form = form;
    // Disabling takes the focus from the form's control, and the form forgets it.
    form->setEnabled(false);
}

void DisabledForm::giveBack(const QWidget *waiting)
{
    QWidget *form = m_form;
    m_form = nullptr;
    if (!form)
        return;
    form->setEnabled(true);
    if (m_focused && m_focused->isVisible() && m_focused->isEnabled())
        m_focused->setFocus(Qt::ActiveWindowFocusReason);
    m_focused = nullptr;
    // Unless the user has gone to another window meanwhile: a box already
    // closed, or the waiting window itself, still counts as none.
    const QWidget *active = QApplication::activeWindow();
    if (form->isVisible() && (!active || active == waiting || !active->isVisible())) {
        QWidget *window = form->window();
        window->activateWindow();
        rememberUntilActivation(window);
    }
}

QWidget *windowTakingKeyboardBack()
{
    QWidget *window = takingBack;
    return window && window->isVisible() && window->isEnabled() && !QApplication::activeWindow() ? window : nullptr;
}
