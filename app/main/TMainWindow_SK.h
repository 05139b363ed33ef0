#pragma once
// The edition of the main window the program creates: the whole background in
// one blue, the picture column at the left edge, the logo at the right, and
// the processed firm's block over the picture column.

#include "TMainWindow.h"

class QPainter;

class TMainWindow_SK : public TMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow_SK(QWidget *parent = nullptr);

    QColor LeftBackgroundColor, RightBackgroundColor, FirmNameColor;
    // Where the firm's logo stands; set by the background painting.
    int FirmLogoLeft = 0;

    void RepaintBackground() override;
    // The picture column from the left edge of the free rectangle and the logo.
    void PaintBackgroundImages(QPainter &canvas, const QRect &free);
    // "Zpracovávaná firma:", the firm's two name lines and its logo.
    void PaintFirmBlock(QPainter &canvas);
    // The firm and the pictures from the data module; the background again.
    void loadBackground();
};
