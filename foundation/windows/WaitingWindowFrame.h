#pragma once
// The frame of a waiting window (progress, splash): a title bar and no border
// icons. Qt's own request leaves the window manager free to add them, and some
// do (close, minimise, maximise); on X the window asks for a border and a title
// that can only be moved. Some window managers show buttons all the same: a
// close is then a press of the window's Storno (the windows see to that), and a
// minimised waiting window comes straight back, since the form it disabled
// offers no way to it.

class QWidget;

// Call after the native window exists and before it is mapped (in showEvent, or
// after winId()). Does nothing on other platforms than X.
void requestTitleWithoutButtons(QWidget *window);

// Call on a change of the window's state: a minimised window is shown again.
void keepFromMinimising(QWidget *window);
