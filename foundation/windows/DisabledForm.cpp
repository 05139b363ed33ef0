#include "DisabledForm.h"

#include <QApplication>
#include <QWindow>

namespace {

QPointer<QWidget> takingBack;

// Forgets the window once the window system has made any window active.
void rememberUntilActivation(QWidget *window)
{
    static QMetaObject::Connection watch;
    takingBack = window;
    if (!watch)
        watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow *focused) {
            if (focused)
                takingBack = nullptr;
        });
}

} // namespace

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
    const QWidget *active = QApplication::activeWindow();
    if (form->isVisible() && (!active || active == waiting)) {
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
