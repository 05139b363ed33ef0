#pragma once
// The reader-mask dialog: which of a terminal's 16 card readers a setting
// concerns.

#include "TBitMaskDialog.h"

class TForm_MaskaCtecek : public TBitMaskDialog {
    Q_OBJECT
public:
    explicit TForm_MaskaCtecek(QWidget *owner = nullptr);

    void SetReaderMask(std::int32_t mask) { setMask(mask); }
    std::int32_t GetReaderMask() const { return mask(); }
};
