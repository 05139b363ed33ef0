#pragma once
// What the X server shows of a widget, compared with what the widget paints
// (header only): a window that the program does not paint while it works
// shows black or stale pixels on the screen.

#include <QImage>
#include <QScreen>
#include <QWidget>

// The share (0 to 1) of the widget's pixels that the screen shows as the widget paints them.
inline double shareShownAsPainted(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    const QImage shown = widget->screen()
                             ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size() || shown.isNull())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            same += shown.pixel(x, y) == painted.pixel(x, y);
    return double(same) / double(shown.width() * shown.height());
}

// Whether the screen shows the widget as it paints (nine pixels in ten).
inline bool paintedOnScreen(QWidget *widget)
{
    return shareShownAsPainted(widget) > 0.9;
}
