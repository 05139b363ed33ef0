#pragma once
// Where a window opens: whole within the area it belongs to. A child window
// of the main window lies within the main window's area, a window of its own
// within the available part of its screen, so that neither its frame nor a
// bar of its controls opens out of sight (a rectangle stored when the main
// window was larger, or on another screen, is brought in).

#include <QRect>

class QWidget;

// The rectangle no larger than the area, moved the least that it lies whole
// within the area.
QRect placedWithin(const QRect &wanted, const QRect &area);

// Moves (and if need be shrinks) a shown or restored window into its area:
// an MDI child (or its frame) into its area's viewport, any other window,
// with its frame, into its screen's available geometry.
void keepWholeInItsArea(QWidget *window);
