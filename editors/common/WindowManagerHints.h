#pragma once
// What a dialog of the editors asks of the X11 window manager: a border with
// its title and no buttons (no minimise, maximise or close), moved but not
// resized by the user. Qt cannot say this with window flags: without any
// button flag it leaves every function to the window manager, which then
// shows them all. Elsewhere (offscreen, Wayland) nothing is done.

class QWidget;

namespace kvorix::editors {

// Call before the window is mapped (from its showEvent).
void askForBorderWithoutButtons(QWidget *window);

} // namespace kvorix::editors
