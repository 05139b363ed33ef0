/*
 * Shows a framed start picture centred on the primary screen. Three language labels are made
 * hidden, and showEvent brings up the SK one, which reads its picture at that moment. Closing
 * deletes the window, while hide() keeps it.
 */
#include "TStartingLogoForm.h"

#include "MainWindowPictures.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

// Turns null by itself when the window is deleted, whether by closing or by the main window.
QPointer<TStartingLogoForm> StartingLogoForm;

namespace {

// The start picture of a language, read when the label is first shown: the
// logo shows one language only, so the others are never read at the start.
class TStartPictureLabel : public QLabel {
public:
    TStartPictureLabel(QWidget *parent, const QString &language) : QLabel(parent), m_language(language) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        // A null pixmap means not read yet, so a later showing does not read the picture again.
        if (pixmap().isNull())
            setPixmap(QPixmap::fromImage(startPicture(m_language)));
        QLabel::showEvent(event);
    }

private:
    QString m_language;
};

QLabel *picture(QWidget *parent, const char *name, const QString &language)
{
    auto *label = new TStartPictureLabel(parent, language);
    label->setObjectName(QLatin1String(name));
    // Leaves 2 pixels on each side of the 400 x 290 window: 2 + 396 + 2 and 2 + 286 + 2.
    label->setGeometry(2, 2, 396, 286);
    // An explicit hide keeps the label from appearing with its parent, which would also read its
    // picture.
    label->hide();
    return label;
}

} // namespace

TStartingLogoForm::TStartingLogoForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("StartingLogoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(400, 290);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 64, 128));
    setPalette(pal);
    setCursor(Qt::WaitCursor);

    StartAppPanel = new QFrame(this);
    StartAppPanel->setObjectName(QStringLiteral("StartAppPanel"));
    StartAppPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StartAppPanel->setGeometry(rect());
    StartAppImage256_EN = picture(StartAppPanel, "StartAppImage256_EN", QStringLiteral("EN"));
    StartAppImage256_SK = picture(StartAppPanel, "StartAppImage256_SK", QStringLiteral("SK"));
    StartAppImage256_CZ = picture(StartAppPanel, "StartAppImage256_CZ", QStringLiteral("CZ"));

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TStartingLogoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    StartAppImage256_EN->hide();
    StartAppImage256_CZ->hide();
    StartAppImage256_SK->show();
}
