/*
 * Paints the main window's background in layers, back to front: colour bands, picture column and
 * logo, title, then user and firm. Each step draws over the ones before it, so their order
 * matters. The steps share one background structure, and the picture step writes the firm logo's
 * left edge into it for the last step to read. The title and the firm block stand at fixed heights
 * and take nothing from the area.
 */
#include "ProductBackground.h"

#include "GTranslate.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

QRect TProductBackground::topImageRect(const QRect &area) const
{
    if (top.isNull())
        return {};
    // QRect counts both corners as inside, hence the - 1: topLeft 150 and a width of 200 cover
    // columns 150 to 349. The height is the area's, not the picture's.
    return QRect(QPoint(topLeft, area.top()), QPoint(topLeft + top.width() - 1, area.bottom()));
}

namespace {

void text(QPainter &p, int x, int y, const char *family, int points, bool bold, const QColor &color, const QString &s)
{
    QFont font(QString::fromLatin1(family), points, bold ? QFont::Bold : QFont::Normal);
    p.setFont(font);
    p.setPen(color);
    // The position is the top of the text, as the window's drawing places it.
    p.drawText(QPoint(x, y + QFontMetrics(font).ascent()), s);
}

} // namespace

void PaintProductBackground(QPainter &p, const QRect &area, TProductBackground &b)
{
    PaintBackgroundBands(p, area, b);
    PaintBackgroundPictures(p, area, b);
    PaintBackgroundTitle(p, area, b);
    PaintBackgroundFirmBlock(p, area, b);
}

void PaintBackgroundBands(QPainter &p, const QRect &area, const TProductBackground &b)
{
    const QRect topRect = b.topImageRect(area);
    // Without a top picture both edges fall on the same column, so the two colours meet without a
    // gap.
    const int leftEdge = topRect.isNull() ? area.left() + 150 : topRect.left();
    const int rightEdge = topRect.isNull() ? area.left() + 150 : topRect.right() + 1;
    p.fillRect(QRect(QPoint(area.left(), area.top()), QPoint(leftEdge - 1, area.bottom())), b.leftColor);
    p.fillRect(QRect(QPoint(rightEdge, area.top()), area.bottomRight()), b.rightColor);
}

void PaintBackgroundPictures(QPainter &p, const QRect &area, TProductBackground &b)
{
    int x = 0;
    if (!b.top.isNull()) {
        p.drawImage(QPoint(b.topLeft, area.top()), b.top);
        int bandEnd = area.bottom();
        if (!b.bottom.isNull()) {
            // The bottom picture rests on the area's lower edge but never climbs over the top one:
            // with area.top() 0 and heights 300 and 200, a bottom of 599 gives 399, a bottom of
            // 399 gives 300.
            const int y = std::max(area.top() + b.top.height(), area.bottom() - b.bottom.height());
            p.drawImage(QPoint(b.topLeft, y), b.bottom);
            bandEnd = y;
        }
        if (!b.middle.isNull() && b.top.height() < bandEnd)
            p.drawImage(QRect(QPoint(b.topLeft, b.top.height()), QPoint(b.topLeft + b.middle.width(), bandEnd)),
                        b.middle);
        x = b.topLeft + b.top.width();
    }
    b.firmLogoLeft = 0;
    if (!b.logo.isNull()) {
        // Keeps 20 pixels from the right edge, yet never starts left of the picture column's end.
        const int logoLeft = std::max(x, area.right() - b.logo.width() - 20);
        p.drawImage(QPoint(logoLeft, area.top()), b.logo);
        // The firm's logo is centred under the application's.
        b.firmLogoLeft = logoLeft + (b.logo.width() - 140) / 2;
    }
}

void PaintBackgroundTitle(QPainter &p, const QRect &, const TProductBackground &b)
{
    // A picture, or a shadowed text.
    if (!b.titlePicture.isNull()) {
        p.drawImage(QPoint(20, 70), b.titlePicture);
    } else if (!b.titleText.isEmpty()) {
        QFont font(QStringLiteral("Times New Roman"), 30, QFont::Bold, true);
        p.setFont(font);
        const int ascent = QFontMetrics(font).ascent();
        p.setPen(QColor(180, 180, 180));
        // The grey shadow goes first, 4 pixels right and 2 down, so that the black text covers it.
        p.drawText(QPoint(24, 72 + ascent), b.titleText);
        p.setPen(Qt::black);
        p.drawText(QPoint(20, 70 + ascent), b.titleText);
    }
}

void PaintBackgroundFirmBlock(QPainter &p, const QRect &, const TProductBackground &b)
{
    const int bx = b.topLeft + 40;
    text(p, bx, 250, "Trebuchet MS", 8, false, Qt::white, gtr(QStringLiteral("Přihlášený uživatel")) + u':');
    text(p, bx, 265, "Trebuchet MS", 10, true, Qt::white, b.userName);
    text(p, bx, 295, "Trebuchet MS", 8, false, Qt::black, gtr(QStringLiteral("Zpracovávaná firma")) + u':');
    text(p, bx, 310, "Trebuchet MS", 12, true, b.firmNameColor, b.firmLine1);
    text(p, bx, 330, "Trebuchet MS", 12, true, b.firmNameColor, b.firmLine2);
    // Stretched to the slot, whatever the logo's own proportions.
    if (!b.firmLogo.isNull())
        p.drawImage(QRect(QPoint(b.firmLogoLeft, 220), QPoint(b.firmLogoLeft + 140, 290)), b.firmLogo);
}
