#pragma once
// The background of the product family's main window, painted into the area
// of its child windows: a band in the left colour, the picture column (top,
// stretched middle and bottom pictures), the right colour beyond it, the
// application logo, a title, and the block with the logged user and the
// processed firm with its logo. Fonts the system lacks fall back to the
// installed ones (DejaVu, Liberation).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

struct TProductBackground {
    QImage top, middle, bottom; // the picture column
    int topLeft = 0;            // where the column stands
    QImage logo;
    QImage titlePicture;
    QString titleText;
    QString userName;
    QString firmLine1, firmLine2;
    QImage firmLogo;
    QColor leftColor = QColor(32, 74, 146);
    QColor rightColor = QColor(119, 117, 123);
    QColor firmNameColor = QColor(32, 74, 146);
    // Left edge of the firm logo's 140-pixel slot, set by the pictures.
    int firmLogoLeft = 0;

    // Where the top picture stands in the area; empty without one.
    QRect topImageRect(const QRect &area) const;
};

// All of it: the bands, the pictures, the title and the firm block.
void PaintProductBackground(QPainter &painter, const QRect &area, TProductBackground &background);
// The left and the right colour beside the picture column.
void PaintBackgroundBands(QPainter &painter, const QRect &area, const TProductBackground &background);
// The picture column and the application logo; sets firmLogoLeft.
void PaintBackgroundPictures(QPainter &painter, const QRect &area, TProductBackground &background);
// The title picture, else the shadowed title text.
void PaintBackgroundTitle(QPainter &painter, const QRect &area, const TProductBackground &background);
// The logged user and the processed firm with its logo.
void PaintBackgroundFirmBlock(QPainter &painter, const QRect &area, const TProductBackground &background);
