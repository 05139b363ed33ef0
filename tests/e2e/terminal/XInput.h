#pragma once
// The user's hand on the virtual X server: clicks and keys sent through the X
// server (xdotool) to the windows of this process, each after a check that its
// target is where the user would act, and bounded waits for what they cause.
// Failures are reported to the running test and answered false, so that a
// journey stops at the first step that did not happen.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QWidget;

namespace e2e {

// Waits, handling events, until the condition holds; the limit is generous for
// a loaded machine.
bool waitUntil(const std::function<bool()> &condition, int ms = 30000);

// Runs xdotool with the arguments to its end.
bool xdotool(const QStringList &arguments);

// The window of the widget is shown, exposed and active (focused by the window
// manager), raised and activated when it is not yet.
bool activeWindow(QWidget *widget);

// A left click at the point of the widget (its middle when none is given); a
// double click when twice.
bool click(QWidget *widget, QPoint at = QPoint(-1, -1), bool twice = false);

// Clicks into the edit (of a combo box: its line edit), checks that it took
// the focus, selects its text and types the text over it.
bool typeInto(QWidget *edit, const QString &text);

// Keys as xdotool names them ("Return", "ctrl+p") to the focused window.
bool keys(const QString &keys);

// Opens the combo box's list with a click and clicks the item of that text.
bool choose(QComboBox *combo, const QString &text);

} // namespace e2e
