#pragma once
// A window as wide as its title needs: a window manager's title bar cuts a
// title that does not fit beside its icon and buttons.

class QWidget;

// The least width at which the window's whole title shows.
int titleFittingWidth(const QWidget *window);
// Widens the window (a fixed one too, keeping it fixed) so that its whole
// title shows; never narrows it.
void fitWindowTitle(QWidget *window);
