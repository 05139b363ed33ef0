/*
 * Brings a window's rectangle into its MDI viewport or its screen, shrinking it only where it is
 * too large, and sets the geometry only if it changed.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect placedWithin(const QRect &wanted, const QRect &area)
{
    if (!area.isValid())
        return wanted;
    // Shrinking comes first, so that the upper bound of each clamp is not below the lower one. In
    // an area 800 wide from 0, a window 300 wide at 700 moves to 799 - 300 + 1 = 500.
    QRect r(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

void keepWholeInItsArea(QWidget *window)
{
    if (!window)
        return;
    QWidget *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()) ? window->parentWidget() : window;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        if (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
            return;
        if (QMdiArea *area = sub->mdiArea()) {
            // A subwindow's position is relative to the viewport, so the area starts at 0, 0.
            const QRect inside = placedWithin(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
            if (inside != sub->geometry())
                sub->setGeometry(inside);
        }
        return;
    }
    if (!frame->isWindow() || (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QScreen *screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame the window manager adds: known once shown, else a usual one.
    QMargins margins(4, 28, 4, 4);
    if (frame->isVisible() && frame->frameGeometry() != frame->geometry()) {
        // geometry() leaves out the frame, so the frame's thickness is taken off the screen area
        // instead.
        const QRect outer = frame->frameGeometry(), inner = frame->geometry();
        margins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    }
    const QRect inside = placedWithin(frame->geometry(), screen->availableGeometry().marginsRemoved(margins));
    if (inside != frame->geometry())
        frame->setGeometry(inside);
}
