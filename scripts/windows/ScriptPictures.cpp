/*
 * Paints two small icons in code on transparent pixmaps.
 */
#include "ScriptPictures.h"

#include <QPainter>

QPixmap lockPicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    // Qt counts angles in sixteenths of a degree, so this is the upper half circle.
    p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
    p.drawLine(QPointF(4, 5.5), QPointF(4, 8));
    p.drawLine(QPointF(12, 5.5), QPointF(12, 8));
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    // Drawn last, the body covers the lower ends of the shackle.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    return pixmap;
}

QIcon scriptIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 0.5, 11, 15));
    p.setPen(QColor(0, 0, 160));
    // Gives lines at 4, 7 and 10, the middle one shorter.
    for (int y = 4; y <= 12; y += 3)
        p.drawLine(5, y, y == 7 ? 9 : 11, y);
    return QIcon(pixmap);
}
