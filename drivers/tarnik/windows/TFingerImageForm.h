#pragma once
// A scanned fingerprint and its quality, shown for confirmation: OK keeps the
// template, Storno drops it. The picture is made from the module's image
// record by fingerImage(), which needs no window.

#include "TFingerprintModule.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace kvorix::tarnik {

// White where the record's bit is set, black where it is not; a record whose
// bits do not cover its width and height gives a null image.
QImage fingerImage(const FingerImageRecord &record);

class TFingerImageForm : public QDialog {
    Q_OBJECT
public:
    TFingerImageForm(QWidget *owner, int quality, const FingerImageRecord &record);

    const QImage &picture() const { return m_picture; }

    QLabel *Image = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *L_QualityValue = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();
    QImage m_picture;
};

} // namespace kvorix::tarnik
