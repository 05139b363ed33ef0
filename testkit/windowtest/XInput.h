#pragma once
// The user's hand on the virtual X server, for journeys under a window
// manager: keys, text and clicks sent through the X server (xdotool) to this
// process's windows, each click after a check that its target is where the
// user would act, and generous bounded waits (a loaded machine is slow, never
// stuck) for what they cause. A failure is reported to the running test and
// answered false, so that a journey stops at the first step that did not
// happen.

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

class QComboBox;
class QMenu;
class QWidget;

namespace kvorix::testkit {

// Long enough for a loaded machine; what must happen happens well before.
inline constexpr int kInputWait = 30000;

// Waits, handling events, until the condition holds.
bool waitUntil(const std::function<bool()> &condition, int ms = kInputWait);

// Runs xdotool with the arguments to its end.
bool xdotool(const QStringList &arguments);

// Keys as xdotool names them, separated by blanks ("Return", "ctrl+a F2"), to
// the focused window.
bool keys(const QString &names);
// Text typed character by character into the focused window.
bool type(const QString &text);

// The window of the widget is shown, exposed and active (focused by the window
// manager); raised and activated when it is not yet.
bool activeWindow(QWidget *widget);
// A left click at the point of the widget (its middle when none is given),
// once its window is active and nothing covers the point; a double click when
// twice.
bool click(QWidget *widget, QPoint at = QPoint(-1, -1), bool twice = false);
// Clicks into the edit (of a combo box: its line edit), checks that it took
// the focus, selects its text and types the text over it.
bool typeInto(QWidget *edit, const QString &text);
// Opens the combo box's list with a click and clicks the item of that text.
bool choose(QComboBox *combo, const QString &text);

// The widget has the keyboard in the active window.
bool hasKeyboard(const QWidget *widget);
// Tab until the widget has the keyboard; false when it never gets it.
bool tabTo(QWidget *widget);
// Which widget of which window has the keyboard, for a failure's message.
std::string keyboardHolder();

// Opens the first menu by its Alt key, each further one (a submenu) by Right
// from its item, and goes down to the item of that object name; the caller
// presses Return (its action may open a modal window).
::testing::AssertionResult goToMenuItem(const QString &altKey, const QList<QMenu *> &menus, const QString &itemName);

} // namespace kvorix::testkit
