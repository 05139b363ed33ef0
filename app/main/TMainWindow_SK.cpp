/*
 * Colours the main window and paints its background. The constructor puts the colours and pictures
 * into background(), and the two paint methods read them from there. PaintBackgroundImages also
 * works out firmLogoLeft from the free area, and PaintFirmBlock places the firm's logo by it, so
 * the background has to be painted first after a resize.
 */
#include "TMainWindow_SK.h"

#include "GTranslate.h"
#include "MainWindowPictures.h"

#include <QListWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// The separator between the quick menu and the work area: one green pixel.
// A style of the window's own rather than a style sheet, which would restyle
// every widget of the window at its creation.
class TSeparatorStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_DockWidgetSeparatorExtent)
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorDockWidgetResizeHandle) {
            painter->fillRect(option->rect, QColor(0x8c, 0xb5, 0x13));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

TMainWindow_SK::TMainWindow_SK(QWidget *parent) : TMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow_SK"));
    // LeftBackgroundColor, RightBackgroundColor and FirmNameColor.
    const QColor blue(0, 83, 127);
    background().leftColor = background().rightColor = background().firmNameColor = blue;

    // The quick menu in green with blue text, flat, behind a one-pixel splitter.
    QListWidget *view = quickMenuView();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, QColor(140, 181, 19));
    palette.setColor(QPalette::Text, blue);
    view->setPalette(palette);
    view->setFrameShape(QFrame::NoFrame);
    // setStyle does not take ownership, so the window is made the style's parent and frees it.
    auto *separatorStyle = new TSeparatorStyle;
    separatorStyle->setParent(this);
    setStyle(separatorStyle);

    background().top = backgroundTopPicture();
    background().middle = backgroundMiddlePicture();
    background().bottom = backgroundBottomPicture();
    background().logo = applicationLogoPicture();
    background().topLeft = 0;
}

void TMainWindow_SK::PaintBackgroundImages(QPainter &canvas, const QRect &free)
{
    TProductBackground &b = background();
    // Right and bottom edges as the window's rectangles count them (one past).
    const int right = free.right() + 1, bottom = free.bottom() + 1;
    int x = 0;
    if (!b.top.isNull()) {
        b.topLeft = 0;
        canvas.drawImage(QPoint(0, free.top()), b.top);
        x = b.top.width();
        int end = bottom;
        if (!b.bottom.isNull()) {
            // The bottom picture sits on the lower edge but does not climb over the top one. With
            // free.top() 0, a top picture 200 high and a bottom one 100 high, a height of 600
            // gives y 500; a height of 250 gives max(200, 150), so 200, and the picture runs out
            // below.
            const int y = std::max(free.top() + b.top.height(), bottom - b.bottom.height());
            canvas.drawImage(QPoint(0, y), b.bottom);
            end = y;
        }
        // Scaled to fill the gap down to the bottom picture, or to the lower edge without one;
        // QRect corners are inclusive, hence the -1 in both directions.
        if (!b.middle.isNull() && b.top.height() < end)
            canvas.drawImage(QRect(QPoint(0, b.top.height()), QPoint(b.middle.width() - 1, end - 1)), b.middle);
    }
    const int logoWidth = b.logo.width();
    // With right 1000, a logo 200 wide and x 180 the logo starts at 700 and the firm's logo at 700
    // + 45 = 745; with right 400 the picture column wins and the logo starts at 180.
    const int left = std::max(x, right - 100 - logoWidth);
    if (!b.logo.isNull())
        canvas.drawImage(QPoint(left, free.top() + 50), b.logo);
    b.firmLogoLeft = left + (logoWidth - 110) / 2;
}

void TMainWindow_SK::PaintFirmBlock(QPainter &canvas, const QRect &)
{
    const TProductBackground &b = background();
    const int left = b.topLeft + 40;
    canvas.setBackgroundMode(Qt::TransparentMode);
    auto text = [&canvas](int x, int y, int points, bool bold, const QColor &color, const QString &s) {
        const QFont font(QStringLiteral("Trebuchet MS"), points, bold ? QFont::Bold : QFont::Normal);
        canvas.setFont(font);
        canvas.setPen(color);
        // The position is the top of the text.
        canvas.drawText(QPoint(x, y + QFontMetrics(font).ascent()), s);
    };
    text(left, 245, 8, false, Qt::white, gtr("Zpracovávaná firma") + u':');
    text(left, 260, 12, true, b.firmNameColor, b.firmLine1);
    text(left, 280, 12, true, b.firmNameColor, b.firmLine2);
    if (!b.firmLogo.isNull())
        canvas.drawImage(QRect(QPoint(b.firmLogoLeft, 220), QPoint(b.firmLogoLeft + 110 - 1, 290 - 1)), b.firmLogo);
    // Leaves a plain font and a black pen, so later painting does not inherit the bold 12-point
    // firm line.
    canvas.setFont(QFont(QStringLiteral("Trebuchet MS"), 8));
    canvas.setPen(Qt::black);
}
