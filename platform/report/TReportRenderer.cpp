/*
 * Paints the pages of a prepared report with a QPainter. paintPageOnSheet and pageImage work out a
 * scale and a target and then call paintPage, which draws the items in their stored order, each as
 * background, content and frame, so a later item covers an earlier one. The helpers for the kinds
 * of items work in report units, since paintPage scales the painter first. The painter's font
 * carries over from item to item, and paintPage keeps track of it to spare needless changes.
 */
#include "TReportRenderer.h"

#include "ReportChartModule.h"
#include "ReportUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

namespace {

void paintFrame(QPainter &p, const TPreparedItem &item, const TReportFrame &frame)
{
    if (!frame.lines || frame.width <= 0)
        return;
    QPen pen(frame.color, frame.width);
    // A square cap runs half the pen's width past each end, so two edges that meet fill their
    // corner; with a flat cap a notch would stay open.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF r = item.rect;
    if (frame.lines & TReportFrame::Left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.lines & TReportFrame::Top)
        p.drawLine(r.topLeft(), r.topRight());
    if (frame.lines & TReportFrame::Right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (frame.lines & TReportFrame::Bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

Qt::Alignment horizontal(THAlign a)
{
    switch (a) {
    case THAlign::Right: return Qt::AlignRight;
    case THAlign::Center: return Qt::AlignHCenter;
    case THAlign::Justify: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

void paintText(QPainter &p, const TPreparedItem &item, const TPreparedStyle &style, QStringView textView,
               const TReportFont &font, const QFont &qfont, const QFontMetricsF &fm, bool fontSet)
{
    const QRectF inner = item.rect.adjusted(style.gapX, style.gapY, -style.gapX, -style.gapY);
    // The text stays in the page's buffer; nothing is copied.
    const QString text = QString::fromRawData(textView.data(), textView.size());
    if (!fontSet) // setting a font is dear, and rows of a list repeat a few
        p.setFont(qfont);
    p.setPen(font.color);
    const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
    const double lineHeight = fm.lineSpacing();

    // One line that fits: placed directly, the common case of list reports.
    if (!multiLine && (!style.wordWrap || fm.horizontalAdvance(text) <= inner.width())) {
        const double w = fm.horizontalAdvance(text);
        double x = inner.left();
        if (style.hAlign == THAlign::Right)
            x = inner.right() - w;
        else if (style.hAlign == THAlign::Center)
            x = inner.left() + (inner.width() - w) / 2;
        double top = inner.top();
        if (style.vAlign == TVAlign::Center)
            top = inner.top() + (inner.height() - lineHeight) / 2;
        else if (style.vAlign == TVAlign::Bottom)
            top = inner.bottom() - lineHeight;
        if (!text.isEmpty()) {
            // Half a unit of excess is let through, which spares the clip for mere rounding: in a
            // room of 100 a width of 100.3 is drawn freely, 101 is cut at the item's edge.
            const bool clip = w > inner.width() + 0.5;
            if (clip) {
                p.save();
                p.setClipRect(item.rect, Qt::IntersectClip);
            }
            p.drawText(QPointF(x, top + fm.ascent()), text);
            if (clip)
                p.restore();
        }
        if (style.underlines) {
            p.setPen(QPen(font.color, style.frame.width > 0 ? style.frame.width : 1));
            // The 0.01 makes up for rounding in the sum, so a rule right on the bottom edge is
            // still drawn: from an inner top of 1 with a spacing of 15, an item 61 high gets rules
            // at 16, 31, 46 and 61.
            for (double y = inner.top() + lineHeight; y <= item.rect.bottom() + 0.01; y += lineHeight)
                p.drawLine(QPointF(item.rect.left(), y), QPointF(item.rect.right(), y));
        }
        return;
    }

    QString normalized = text;
    // CR LF goes first, otherwise its two characters would give two breaks. The line feeds then
    // become line separators, at which QTextLayout starts a new line.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    normalized.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(normalized, qfont);
    QTextOption option(horizontal(style.hAlign));
    option.setWrapMode(style.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1.0, inner.width()));
        line.setPosition(QPointF(0, y));
        // Lines are stepped by the font's line spacing, as ReportText::textSize counts them, so
        // the drawn height matches the measured one. After the loop y is the height of the whole
        // text.
        y += lineHeight;
    }
    layout.endLayout();
    double top = inner.top();
    // A text taller than the room starts above it: 45 in a height of 40 begins 2.5 higher when
    // centred and 5 higher when set at the bottom, and the clip cuts it at the item's edge.
    if (style.vAlign == TVAlign::Center)
        top = inner.top() + (inner.height() - y) / 2;
    else if (style.vAlign == TVAlign::Bottom)
        top = inner.bottom() - y;
    p.save();
    p.setClipRect(item.rect, Qt::IntersectClip);
    layout.draw(&p, QPointF(inner.left(), top));
    p.restore();
    if (style.underlines) {
        p.setPen(QPen(font.color, style.frame.width > 0 ? style.frame.width : 1));
        for (double ly = top + lineHeight; ly <= item.rect.bottom() + 0.01; ly += lineHeight)
            p.drawLine(QPointF(item.rect.left(), ly), QPointF(item.rect.right(), ly));
    }
}

void paintLine(QPainter &p, const TPreparedItem &item, const TPreparedStyle &style)
{
    QPen pen(style.color, style.thickness);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(item.rect.topLeft(), item.rect.bottomRight());
}

void paintPicture(QPainter &p, const TPreparedItem &item, const QByteArray &data)
{
    // Empty or unreadable data gives a null image; then nothing is drawn here, though paintPage
    // still adds the background and the frame.
    const QImage image = QImage::fromData(data);
    if (image.isNull())
        return;
    QRectF target = item.rect;
    // For a picture the flag means keeping the proportions: 200 by 100 pixels in a square of 100
    // become 100 by 50, set 25 below the top.
    if (item.flag) {
        QSizeF size = image.size();
        size.scale(item.rect.size(), Qt::KeepAspectRatio);
        target = QRectF(item.rect.left() + (item.rect.width() - size.width()) / 2,
                        item.rect.top() + (item.rect.height() - size.height()) / 2, size.width(), size.height());
    }
    p.drawImage(target, image);
}

void paintCheckBox(QPainter &p, const TPreparedItem &item, const TPreparedStyle &style)
{
    const double side = qMin(item.rect.width(), item.rect.height());
    const QRectF box(item.rect.center().x() - side / 2, item.rect.center().y() - side / 2, side, side);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (!item.flag)
        return;
    QPen pen(style.color, qMax(1.0, side / 8));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF in = box.adjusted(side / 5, side / 5, -side / 5, -side / 5);
    // The thickness only chooses the mark here; the pen's width comes from the side of the box.
    if (style.thickness > 0) { // a cross
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    } else {
        const QPointF tick[] = {QPointF(in.left(), in.center().y()), QPointF(in.left() + in.width() * 0.4, in.bottom()),
                                in.topRight()};
        p.drawPolyline(tick, 3);
    }
}

void paintRichText(QPainter &p, const TPreparedItem &item, QStringView html)
{
    QTextDocument doc;
    doc.setDocumentMargin(2);
    doc.setHtml(html.toString());
    doc.setTextWidth(item.rect.width());
    p.save();
    p.translate(item.rect.topLeft());
    // After the translation the origin is the item's corner, where the document starts to draw, so
    // the clip is given in the same terms. Text below the item's height is cut.
    const QRectF clip(0, 0, item.rect.width(), item.rect.height());
    p.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    doc.documentLayout()->draw(&p, context);
    p.restore();
}

void paintChart(QPainter &p, const TPreparedItem &item, const TReportChart *chartSource)
{
    if (chartSource)
        ReportChartModule::paint(p, item.rect, *chartSource);
}

} // namespace

namespace TReportRenderer {

void paintPage(QPainter &painter, const TPreparedReport &report, int pageIndex, double scale)
{
    const TPreparedPage &page = report.pages.at(size_t(pageIndex));
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    std::vector<QFont> fonts;
    std::vector<std::unique_ptr<QFontMetricsF>> metrics;
    fonts.reserve(report.fonts.size());
    for (const TReportFont &f : report.fonts) {
        fonts.push_back(f.toQFont());
        metrics.push_back(std::make_unique<QFontMetricsF>(fonts.back()));
    }
    // The number of the font the painter holds, -1 when unknown. Kinds whose painting may set
    // another font put it back to -1, or the next text could be drawn in the wrong font; a new
    // kind must do the same.
    int fontSet = -1;
    for (const TPreparedItem &item : page.items) {
        // A line's rectangle only spans its two ends; a background would turn a slanting line into
        // a filled block.
        const TPreparedStyle &style = report.style(item);
        if (style.fill.isValid() && item.kind != TPreparedItem::Line)
            painter.fillRect(item.rect, style.fill);
        switch (item.kind) {
        case TPreparedItem::Text:
            paintText(painter, item, style, page.textOf(item), report.fonts.at(size_t(style.font)),
                      fonts[size_t(style.font)], *metrics[size_t(style.font)], fontSet == style.font);
            fontSet = style.font;
            break;
        case TPreparedItem::Line: paintLine(painter, item, style); break;
        case TPreparedItem::Picture:
            paintPicture(painter, item, item.payload >= 0 ? report.pictures.at(size_t(item.payload)) : QByteArray());
            break;
        case TPreparedItem::Chart:
            fontSet = -1;
            paintChart(painter, item, item.payload >= 0 ? report.charts.at(size_t(item.payload)).get() : nullptr);
            break;
        case TPreparedItem::Barcode:
            fontSet = -1;
            if (!paintBarcode(painter, item.rect, style.symbology, page.text(item), item.flag, style.color)) {
                painter.setPen(QPen(Qt::red, 1));
                painter.drawRect(item.rect);
            }
            break;
        case TPreparedItem::CheckBox: paintCheckBox(painter, item, style); break;
        case TPreparedItem::RichText:
            fontSet = -1;
            paintRichText(painter, item, page.textOf(item));
            break;
        }
        paintFrame(painter, item, style.frame);
    }
    painter.restore();
}

void paintPageOnSheet(QPainter &painter, const TPreparedReport &report, int page, const QSizeF &sheet, double dpi)
{
    const QSizeF units = report.pages.at(size_t(page)).sizeUnits();
    const double natural = dpi / ReportUnits::kDpi;
    const bool turn = (units.width() > units.height()) != (sheet.width() > sheet.height());
    const QSizeF room = turn ? sheet.transposed() : sheet;
    // The page shrinks to fit but is never enlarged: 1000 by 700 units on an upright sheet of 2100
    // by 3000 at 300 dpi are turned, the room is 3000 by 2100 and the scale 3 instead of 3.125.
    const double scale = qMin(natural, qMin(room.width() / units.width(), room.height() / units.height()));
    painter.save();
    if (turn) {
        // The rotation is clockwise about the origin and alone would put the page left of the
        // sheet. Moved to the top right corner first, the page's x runs down the sheet and its y
        // to the left.
        painter.translate(sheet.width(), 0);
        painter.rotate(90);
    }
    paintPage(painter, report, page, scale);
    painter.restore();
}

QImage pageImage(const TPreparedReport &report, int page, double dpi)
{
    const QSizeF units = report.pages.at(size_t(page)).sizeUnits();
    const double scale = dpi / ReportUnits::kDpi;
    // Rounded up so a part of a pixel at the right or bottom edge is kept: 793.7 gives 794. A new
    // QImage holds undefined pixels, hence the white fill below.
    QImage image(qCeil(units.width() * scale), qCeil(units.height() * scale), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, report, page, scale);
    return image;
}

} // namespace TReportRenderer
