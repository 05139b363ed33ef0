#pragma once
// The form a waiting window (progress, splash) disables while it shows, and
// gives back when it goes: enabled, with the focus in the control that had it,
// and, when the waiting window had the keyboard, active again. The window
// system activates it a moment later; a message box shown meanwhile (the
// failure of the work, say) belongs to it all the same, so that the keyboard
// comes back to the form the user started the work from, not to the main
// window.

#include <QPointer>
#include <QWidget>

class DisabledForm {
public:
    DisabledForm() = default;
    DisabledForm(const DisabledForm &) = delete;
    DisabledForm &operator=(const DisabledForm &) = delete;

    // Disables the form and remembers its focused control; a form already
    // disabled belongs to someone else and is left alone.
    void disable(QWidget *form);
    // Gives the form back; `waiting` is the waiting window that disabled it.
    void giveBack(const QWidget *waiting);

private:
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_focused;
};

// The window a waiting window has just given the keyboard back to, while no
// window of the program is active yet; null otherwise.
QWidget *windowTakingKeyboardBack();

// From now on the window system closes no window the user cannot use: a
// disabled window is held by a waiting window whose work runs in the window
// thread, and closing it (Alt+F4, its frame's close) would pull that work's
// windows away from under it. The program's own closing is not held back.
// Installed once on the application; calling it again changes nothing.
void keepDisabledWindowsOpen();
