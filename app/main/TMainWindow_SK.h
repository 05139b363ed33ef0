#pragma once
// The edition of the main window the program creates: the whole background in
// one blue, the picture column at the left edge, the logo at the right, and
// the processed firm's block over the picture column.

#include "TMainWindow.h"

class TMainWindow_SK : public TMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow_SK(QWidget *parent = nullptr);

    // The picture column from the left edge of the free rectangle, and the
    // logo near the right edge (which places the firm's logo).
    void PaintBackgroundImages(QPainter &canvas, const QRect &free) override;
    // "Zpracovávaná firma:", the firm's two name lines and its logo.
    void PaintFirmBlock(QPainter &canvas, const QRect &free) override;
};
