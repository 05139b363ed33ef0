/*
 * Turns a fingerprint record into a black and white picture and shows it with its quality in a
 * dialog that is accepted or rejected. The picture is made once, before the constructor's body
 * runs, and then kept unchanged. showPicture() scales it to the label, first from the constructor
 * and again on each resize.
 */
#include "TFingerImageForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kvorix::tarnik {

QImage fingerImage(const FingerImageRecord &record)
{
    // An incomplete record is turned away before its bits are read; callers must expect the null
    // image.
    if (!record.complete())
        return {};
    QImage image(record.width(), record.height(), QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Pixels hold indexes into the colour table, 0 black and 1 white. The image starts all white,
    // so the loop writes only the dark pixels.
    image.fill(1);
    for (int y = 0; y < record.height(); ++y)
        for (int x = 0; x < record.width(); ++x)
            if (!record.light(x, y))
                image.setPixel(x, y, 0);
    return image;
}

TFingerImageForm::TFingerImageForm(QWidget *owner, int quality, const FingerImageRecord &record)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_picture(fingerImage(record))
{
    setObjectName(QStringLiteral("FingerImageForm"));
    setWindowTitle(QStringLiteral("Otisk"));
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    // The explicit minimum replaces the label's own hint, which follows its pixmap; without it an
    // enlarged window could not be made smaller again.
    Image->setMinimumSize(160, 200);
    Label1 = new QLabel(QStringLiteral("Kavalita:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    L_QualityValue = new QLabel(QStringLiteral("%1 %").arg(quality), this);
    L_QualityValue->setObjectName(QStringLiteral("L_QualityValue"));
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    L_QualityValue->setFont(bold);
    L_QualityValue->setStyleSheet(QStringLiteral("color: maroon"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Storno"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *quality_ = new QHBoxLayout;
    quality_->addWidget(Label1);
    quality_->addWidget(L_QualityValue);
    quality_->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Image, 1);
    layout->addLayout(quality_);
    layout->addLayout(buttons);
    resize(260, 360);
    // At 260 x 360 the window's own centre is (129, 179), so a screen centre of (959, 519) puts
    // its corner at (830, 340).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    showPicture();
}

void TFingerImageForm::showPicture()
{
    // With no picture the label stays blank, while the quality and both buttons still work.
    if (m_picture.isNull())
        return;
    // Scaling starts from m_picture, not from the pixmap shown, so repeated resizing loses no
    // detail. A 200 x 400 picture in a 160 x 200 label becomes 100 x 200.
    Image->setPixmap(QPixmap::fromImage(m_picture).scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFingerImageForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    showPicture();
}

} // namespace kvorix::tarnik
