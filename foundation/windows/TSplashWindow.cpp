/*
 * Shows a message with an optional turning picture and Storno button while work runs in the
 * caller's thread. Changes of text, picture or button feed one size calculation, and showing the
 * window restarts its state, places it and may disable another form. Hiding or destroying it gives
 * that form back. Cancelling from the button, a close or the window's own thread takes one path,
 * while another thread sets the flag and queues the rest. Painting is often forced at once,
 * because the caller may not return to the event loop soon.
 */
#include "TSplashWindow.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "WaitingWindowFrame.h"
#include "WindowTitle.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QWindow>
#include <QtMath>

#include <algorithm>

// A label of 200 x 16 gives 270 x 111 with picture and button, and 260 x 76 with neither. The 10
// pixels match the label's shift to the right when the picture is shown.
QSize splashWindowSize(const QSize &label, bool pictureVisible, bool buttonVisible)
{
    return QSize(label.width() + 70 - (pictureVisible ? 0 : 10), label.height() + 95 - (buttonVisible ? 0 : 35));
}

namespace {
// Twelve pictures of a turning ring of dots.
std::vector<QPixmap> iterationImages()
{
    std::vector<QPixmap> images;
    constexpr int count = 12;
    for (int frame = 0; frame < count; ++frame) {
        QPixmap picture(30, 30);
        picture.fill(QColor(0xC0, 0xC0, 0xC0));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int dot = 0; dot < count; ++dot) {
            // Angle 0 is at the top and grows clockwise, so dot 3 of 12 sits at the right.
            const double angle = 2 * M_PI * dot / count;
            // Age counts how many frames ago the dot was the leading one; adding count keeps the
            // remainder from going negative. In frame 2, dot 2 has age 0 and shade 40, dot 1 age 1
            // and shade 58, and dot 3 age 11, capped at 176. The dark head thus moves one dot
            // clockwise per frame.
            const int age = (frame - dot + count) % count;
            const int shade = qMin(40 + age * 18, 0xB0);
            painter.setBrush(QColor(shade, shade, shade + 20 > 255 ? 255 : shade + 20));
            painter.drawEllipse(QPointF(15 + 10 * std::sin(angle), 15 - 10 * std::cos(angle)), 2.6, 2.6);
        }
        images.push_back(picture);
    }
    return images;
}
} // namespace

TSplashWindow::TSplashWindow(QWidget *AOwner)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(AOwner)
{
    setObjectName(QStringLiteral("SplashWindow"));
    setFont(QFont(QStringLiteral("Tahoma")));
    resize(418, 130);
    setWindowTitle(gtr("Čekejte prosím ..."));

    m_bevel = new QFrame(this);
    m_bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    IterationImage = new QLabel(this);
    IterationImage->setObjectName(QStringLiteral("IterationImage"));
    IterationImage->setGeometry(8, 11, 30, 30);
    IterationImage->setAttribute(Qt::WA_TranslucentBackground);
    // Hidden explicitly, because isVisibleTo() would otherwise count the picture as visible in a
    // window that is not shown yet. The button is hidden for the same reason.
    IterationImage->hide();
    m_images = iterationImages();

    ButtonCancel = new QPushButton(gtr("&Storno"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ButtonCancel->resize(75, 25);
    ButtonCancel->hide();
    connect(ButtonCancel, &QPushButton::clicked, this, &TSplashWindow::buttonCancelClick);

    LabelTextMessage = new QLabel(this);
    LabelTextMessage->setObjectName(QStringLiteral("LabelTextMessage"));
    LabelTextMessage->setTextFormat(Qt::PlainText);
    LabelTextMessage->move(30, 20);
    setTextMessage(gtr("Čekejte prosím ..."));
}

TSplashWindow::TSplashWindow(QWidget *AOwner, const QString &_textMessage, bool enableIterationImage,
                             bool enableCancelButton, bool StayOnTop)
    : TSplashWindow(AOwner)
{
    if (StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setTextMessage(_textMessage);
    if (enableIterationImage) {
        IterationImage->setGeometry(8, 11, 30, 30);
        IterationImage->show();
        // The picture covers x 8 to 37, so the label moves from 30 to 40 to clear it.
        LabelTextMessage->move(40, LabelTextMessage->y());
    }
    if (enableCancelButton) {
        ButtonCancel->resize(75, 25);
        ButtonCancel->show();
    }
    adjustWindowSize();
}

// Needed besides hideEvent: once this destructor has finished, a hide done by the QWidget
// destructor no longer reaches the override here.
TSplashWindow::~TSplashWindow()
{
    enableDisabledForm();
}

void TSplashWindow::setTextMessage(const QString &text)
{
    TAbstractSplash::setTextMessage(text);
    LabelTextMessage->setText(text);
    // Wrapping is switched off first, as an earlier long text may have left it on, and adjustSize
    // must measure the unwrapped width. With 1920 pixels available, wrapping starts above 1440.
    LabelTextMessage->setWordWrap(false);
    LabelTextMessage->adjustSize();
    // A line wider than most of the screen is wrapped.
    const QScreen *shown = screen();
    const int widest = shown ? shown->availableGeometry().width() * 3 / 4 : 0;
    if (widest > 0 && LabelTextMessage->width() > widest) {
        LabelTextMessage->setWordWrap(true);
        LabelTextMessage->resize(widest, LabelTextMessage->heightForWidth(widest));
    }
    if (isVisible()) {
        // A longer text grows the window about its middle, and never off its screen.
        const QPoint middle = geometry().center();
        adjustWindowSize();
        keepOnScreen(middle);
        repaint();
    }
}

void TSplashWindow::keepOnScreen(const QPoint &middle)
{
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    QRect wanted(QPoint(), frameGeometry().size());
    wanted.moveCenter(middle);
    // The order decides what happens to a window larger than the screen: right and bottom are
    // limited first, left and top last, so the top left corner stays in view and the far side is
    // cut.
    wanted.moveRight(std::min(wanted.right(), available.right()));
    wanted.moveBottom(std::min(wanted.bottom(), available.bottom()));
    wanted.moveLeft(std::max(wanted.left(), available.left()));
    wanted.moveTop(std::max(wanted.top(), available.top()));
    move(wanted.topLeft());
}

void TSplashWindow::adjustWindowSize()
{
    // isVisibleTo: the window itself may not be shown yet.
    const bool picture = IterationImage->isVisibleTo(this);
    const bool button = ButtonCancel->isVisibleTo(this);
    QSize size = splashWindowSize(LabelTextMessage->size(), picture, button);
    // The whole title shows in the window manager's title bar.
    size.setWidth(std::max(size.width(), titleFittingWidth(this)));
    setFixedSize(size);
    m_bevel->setGeometry(0, 0, size.width(), size.height());
    // For a label 16 high the window is 111 high, so the button starts at y 56, 20 pixels below
    // the label's end.
    if (button)
        ButtonCancel->move(size.width() / 2 - ButtonCancel->width() / 2, size.height() - 55);
}

void TSplashWindow::showImage(int index)
{
    m_imageIndex = index;
    IterationImage->setPixmap(m_images[size_t(index)]);
}

void TSplashWindow::advanceImage()
{
    if (!IterationImage->isVisibleTo(this))
        return;
    // The remainder wraps picture 11 back to 0.
    showImage((m_imageIndex + 1) % int(m_images.size()));
    IterationImage->repaint();
}

// Widgets may be touched only in their own thread, so a call from elsewhere sets the flag directly
// and queues the button's part. The queued call sets the flag a second time when it runs.
void TSplashWindow::requestCancel()
{
    if (QThread::currentThread() == thread()) {
        buttonCancelClick();
        return;
    }
    TAbstractSplash::requestCancel();
    QMetaObject::invokeMethod(this, &TSplashWindow::buttonCancelClick, Qt::QueuedConnection);
}

void TSplashWindow::buttonCancelClick()
{
    // The qualified call goes to the base version; an unqualified one would reach the override
    // above, which calls this method again without end.
    TAbstractSplash::requestCancel();
    if (ButtonCancel->isVisibleTo(this))
        ButtonCancel->setEnabled(false);
    processMessages();
}

void TSplashWindow::showEvent(QShowEvent *event)
{
    requestTitleWithoutButtons(this);
    restart();
    // A press of Storno disables the button, so it has to be enabled again for the next showing.
    ButtonCancel->setEnabled(true);
    showImage(0);
    // The size must be final before the window is centred, since the position depends on it.
    adjustWindowSize();
    if (QWidget *reference = referenceFormFor(m_owner); reference && reference != this)
        centerFormOverControl(this, reference);
    else
        centerWindow(this);
    // The form to be disabled wins over the owner: when there is one, the window is centred a
    // second time, over that form.
    if (QWidget *disable = formToDisable(); disable && disable != this) {
        centerFormOverControl(this, disable);
        m_disabledForm.disable(disable);
        if (windowHandle() && disable->window()->windowHandle())
            windowHandle()->setTransientParent(disable->window()->windowHandle());
    }
    QWidget::showEvent(event);
    // The keyboard follows: Alt+S must reach Storno, not the disabled form.
    raise();
    activateWindow();
    repaint();
}

void TSplashWindow::closeEvent(QCloseEvent *event)
{
    // The window stays while the work runs; a close is a press of Storno.
    event->ignore();
    // After the first press the button is disabled, so further attempts to close do nothing.
    if (ButtonCancel->isVisibleTo(this) && ButtonCancel->isEnabled())
        buttonCancelClick();
}

void TSplashWindow::hideEvent(QHideEvent *event)
{
    enableDisabledForm();
    QWidget::hideEvent(event);
}

void TSplashWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        keepFromMinimising(this);
    // Activated: paint at once, the caller's work may keep the loop busy.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        repaint();
}

void TSplashWindow::enableDisabledForm()
{
    m_disabledForm.giveBack(this);
}
