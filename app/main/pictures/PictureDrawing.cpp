#include "PictureDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBlue(0, 83, 127);
const QColor kLightBlue(62, 140, 186);
const QColor kPanel(232, 240, 246);
const QColor kGreen(140, 181, 19);

QImage canvas(int w, int h, const QColor &fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// The pictures' sky: light blue at the top of the box to blue at its bottom.
void fillSky(QPainter &p, const QRect &box)
{
    QLinearGradient g(0, box.top(), 0, box.top() + box.height());
    g.setColorAt(0, kLightBlue);
    g.setColorAt(1, kBlue);
    p.fillRect(box, g);
}

// A clock face: the program's emblem.
void drawClock(QPainter &p, const QPointF &centre, qreal radius, const QColor &face, const QColor &hands)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hands, radius / 8));
    p.setBrush(face);
    p.drawEllipse(centre, radius, radius);
    for (int h = 0; h < 12; ++h) {
        p.save();
        p.translate(centre);
        p.rotate(h * 30);
        p.drawLine(QPointF(0, -radius * 0.78), QPointF(0, -radius * 0.9));
        p.restore();
    }
    p.setPen(QPen(hands, radius / 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -radius * 0.62));
    p.drawLine(centre, centre + QPointF(radius * 0.45, radius * 0.12));
    p.restore();
}

void drawText(QPainter &p, const QRect &box, int points, bool bold, const QColor &color, const QString &text,
              int flags = Qt::AlignCenter)
{
    QFont font(QStringLiteral("DejaVu Sans"), points, bold ? QFont::Bold : QFont::Normal);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, flags, text);
}

} // namespace

QImage drawStartPicture(const QString &language)
{
    QImage image = canvas(396, 286);
    QPainter p(&image);
    fillSky(p, image.rect());
    drawClock(p, QPointF(198, 92), 48, kPanel, kBlue);
    drawText(p, QRect(0, 150, 396, 50), 30, true, Qt::white, QStringLiteral("Kvorix"));
    const QString subtitle = language == QLatin1String("EN")   ? QStringLiteral("Time and attendance")
                             : language == QLatin1String("SK") ? QStringLiteral("Dochádzkový systém")
                                                               : QStringLiteral("Docházkový systém");
    drawText(p, QRect(0, 200, 396, 30), 13, false, kPanel, subtitle);
    p.fillRect(QRect(40, 244, 316, 3), kGreen);
    return image;
}

QImage drawBackgroundTopPicture()
{
    QImage image = canvas(230, 310);
    QPainter p(&image);
    fillSky(p, QRect(0, 0, 230, 238));
    drawClock(p, QPointF(115, 90), 52, kPanel, kBlue);
    drawText(p, QRect(0, 155, 230, 44), 24, true, Qt::white, QStringLiteral("Kvorix"));
    p.fillRect(QRect(30, 210, 170, 3), kGreen);
    // The firm's block: its label on the dark band, its name on the light panel.
    p.fillRect(QRect(0, 238, 230, 20), kBlue.darker(130));
    p.fillRect(QRect(0, 258, 230, 46), kPanel);
    p.fillRect(QRect(0, 304, 230, 6), kGreen);
    return image;
}

QImage drawBackgroundMiddlePicture()
{
    QImage image = canvas(230, 8);
    QPainter p(&image);
    QLinearGradient g(0, 0, 230, 0);
    g.setColorAt(0, kBlue.darker(120));
    g.setColorAt(1, kBlue.lighter(115));
    p.fillRect(image.rect(), g);
    return image;
}

QImage drawBackgroundBottomPicture()
{
    QImage image = canvas(230, 120);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 120);
    g.setColorAt(0, kBlue.lighter(115));
    g.setColorAt(1, kLightBlue);
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGreen, 3));
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRect(-60 + i * 40, 40 + i * 12, 350, 160), 30 * 16, 120 * 16);
    return image;
}

QImage drawApplicationLogoPicture()
{
    QImage image = canvas(180, 70);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(0.5, 0.5, 179, 69), 10, 10);
    drawClock(p, QPointF(35, 35), 24, kPanel, kBlue);
    drawText(p, QRect(66, 8, 110, 34), 18, true, Qt::white, QStringLiteral("Kvorix"), Qt::AlignLeft | Qt::AlignVCenter);
    drawText(p, QRect(66, 40, 110, 20), 8, false, kPanel, QStringLiteral("docházka"), Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

QList<QImage> quickMenuIcons()
{
    QList<QImage> icons;
    for (int index = 0; index <= 10; ++index) {
        QImage icon = canvas(32, 32, kGreen);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        switch (index) {
        case 1: // persons: two heads and shoulders
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue.lighter(140));
            p.drawEllipse(QRectF(17, 6, 10, 10));
            p.drawRoundedRect(QRectF(14, 17, 16, 12), 5, 5);
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(6, 5, 11, 11));
            p.drawRoundedRect(QRectF(3, 17, 17, 13), 5, 5);
            break;
        case 4: // attendance list: a sheet with lines and a clock
            p.setPen(QPen(kBlue, 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5, 3, 18, 25));
            for (int y = 9; y <= 24; y += 5)
                p.drawLine(QPointF(8, y), QPointF(20, y));
            drawClock(p, QPointF(23, 23), 7, Qt::white, kBlue);
            break;
        case 8: // report manager: a printed page with bars
            p.setPen(QPen(kBlue, 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6, 3, 20, 26));
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawRect(QRectF(9, 18, 3, 8));
            p.drawRect(QRectF(14, 12, 3, 14));
            p.drawRect(QRectF(19, 8, 3, 18));
            break;
        case 10: { // exit: a door with an arrow
            p.setPen(QPen(kBlue, 2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5, 4, 14, 24));
            p.setPen(QPen(QColor(170, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14, 16), QPointF(28, 16));
            p.drawLine(QPointF(28, 16), QPointF(23, 11));
            p.drawLine(QPointF(28, 16), QPointF(23, 21));
            break;
        }
        default:
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(9, 9, 14, 14));
            break;
        }
        p.end();
        icons << icon;
    }
    return icons;
}

QList<TPrerenderedPicture> prerenderedPictures()
{
    return {
        {"start-EN", [] { return drawStartPicture(QStringLiteral("EN")); }},
        {"start-SK", [] { return drawStartPicture(QStringLiteral("SK")); }},
        {"start-CZ", [] { return drawStartPicture(QStringLiteral("CZ")); }},
        {"background-top", drawBackgroundTopPicture},
        {"background-middle", drawBackgroundMiddlePicture},
        {"background-bottom", drawBackgroundBottomPicture},
        {"application-logo", drawApplicationLogoPicture},
    };
}
