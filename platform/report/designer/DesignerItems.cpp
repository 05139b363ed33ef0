/*
 * Draws the report template in the designer and turns mouse, key and drop input into edits of it.
 * Object items are children of their band item, so an object's left and top are its position in
 * the band. A resize writes to the template while the mouse moves; a move writes to it on release,
 * rounded to whole units. Either way the scene's notify is called once, on release. The view
 * changes no template itself: it passes arrows, Delete and dropped text to the callbacks set on
 * it.
 */
#include "DesignerItems.h"

#include "TBandReport.h"
#include "TReportRenderer.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

// Side of the painted corner square, and also the distance from the corner, both ways, at which
// the mouse catches it.
constexpr double kHandle = 6;

QString bandCaption(const TReportBand &band)
{
    QString text = TReportBand::kindName(band.kind) + QStringLiteral(": ") + band.name;
    if (band.kind == TBandKind::MasterData && !band.dataSet.isEmpty())
        text += QStringLiteral(" (") + band.dataSet + QLatin1Char(')');
    if (band.kind == TBandKind::GroupHeader && !band.condition.isEmpty())
        text += QStringLiteral(" [") + band.condition + QLatin1Char(']');
    return text;
}

// Null when the item is in no scene or in a plain QGraphicsScene, so callers test it before
// notify.
TDesignerScene *designerScene(const QGraphicsItem *item)
{
    return qobject_cast<TDesignerScene *>(item->scene());
}

} // namespace

// The item only borrows the band, which must outlive it: painting and geometry read the band
// directly.
TDesignerBandItem::TDesignerBandItem(TReportBand *band, double width, double y) : m_band(band), m_width(width)
{
    setAcceptHoverEvents(true);
    setFlag(ItemIsSelectable);
    setPos(0, y);
}

QRectF TDesignerBandItem::boundingRect() const
{
    // The caption lies at negative y, so that y = 0 is the band's own top and objects need no
    // offset for it.
    return QRectF(0, -kCaption, m_width, m_band->height + kCaption);
}

void TDesignerBandItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF body(0, 0, m_width, m_band->height);
    p->fillRect(QRectF(0, -kCaption, m_width, kCaption), isSelected() ? QColor(190, 205, 235) : QColor(225, 230, 240));
    p->setPen(QColor(60, 70, 90));
    QFont font = p->font();
    font.setPixelSize(10);
    p->setFont(font);
    p->drawText(QRectF(4, -kCaption, m_width - 8, kCaption), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(*m_band));
    p->fillRect(body, m_band->visible ? QColor(Qt::white) : QColor(245, 245, 245));
    // Width 0 is a cosmetic pen: one pixel wide at any zoom.
    QPen grid(QColor(230, 230, 230), 0);
    p->setPen(grid);
    for (double x = 0; x < m_width; x += 3.77953 * 10)
        p->drawLine(QPointF(x, 0), QPointF(x, m_band->height));
    p->setPen(QPen(QColor(150, 160, 180), 0, Qt::DashLine));
    p->drawRect(body);
}

void TDesignerBandItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(std::abs(event->pos().y() - m_band->height) < 4 ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void TDesignerBandItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_resizing = std::abs(event->pos().y() - m_band->height) < 4;
    QGraphicsItem::mousePressEvent(event);
}

void TDesignerBandItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Bands are not dragged about; a move counts only after a press within 4 units of the bottom
    // edge.
    if (!m_resizing)
        return;
    // Must come before the height changes, because boundingRect is computed from it and the scene
    // has to drop the old area first.
    prepareGeometryChange();
    // The pointer's y in the item is the new height itself: 57.6 gives 58, and above the top edge
    // it stays at 4.
    m_band->height = qMax(4.0, std::round(event->pos().y()));
    update();
}

void TDesignerBandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    if (m_resizing) {
        // Cleared before notify, so that this item is not touched again once the designer's
        // callback has run.
        m_resizing = false;
        if (auto *s = designerScene(this))
            s->notify(QStringLiteral("band height"));
    }
}

TDesignerObjectItem::TDesignerObjectItem(TReportObject *object, TDesignerBandItem *band)
    : QGraphicsItem(band), m_object(object)
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemIsFocusable);
    setAcceptHoverEvents(true);
    setPos(object->left, object->top);
}

void TDesignerObjectItem::sync()
{
    prepareGeometryChange();
    setPos(m_object->left, m_object->top);
    update();
}

QRectF TDesignerObjectItem::boundingRect() const
{
    // At least 2 units each way, so that a level line of height 0 can still be hit; the rest
    // leaves room for the corner handle, which reaches past the object.
    return QRectF(-1, -1, qMax(2.0, m_object->width) + kHandle + 2, qMax(2.0, m_object->height) + kHandle + 2);
}

bool TDesignerObjectItem::inHandle(const QPointF &p) const
{
    // The handle works only on a selected object: the first click selects, the next can resize.
    return isSelected() && p.x() >= m_object->width - kHandle && p.x() <= m_object->width + kHandle
        && p.y() >= m_object->height - kHandle && p.y() <= m_object->height + kHandle;
}

void TDesignerObjectItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r(0, 0, m_object->width, m_object->height);
    if (m_object->fill.isValid())
        p->fillRect(r, m_object->fill);
    // The casts below rely on kind() matching the object's real class.
    switch (m_object->kind()) {
    case TReportObjectKind::Memo: {
        const auto &m = static_cast<const TReportMemo &>(*m_object);
        p->setFont(m.font.toQFont());
        p->setPen(m.font.color);
        int flags = m.hAlign == THAlign::Right ? Qt::AlignRight : m.hAlign == THAlign::Center ? Qt::AlignHCenter
                                                                                              : Qt::AlignLeft;
        flags |= m.vAlign == TVAlign::Center ? Qt::AlignVCenter : m.vAlign == TVAlign::Bottom ? Qt::AlignBottom
                                                                                               : Qt::AlignTop;
        if (m.wordWrap)
            flags |= Qt::TextWordWrap;
        p->save();
        // Text longer than the memo is cut at its edges rather than painted over its neighbours.
        p->setClipRect(r);
        p->drawText(r.adjusted(m.gapX, m.gapY, -m.gapX, -m.gapY), flags, m.text);
        p->restore();
        break;
    }
    case TReportObjectKind::Line: {
        const auto &l = static_cast<const TReportLine &>(*m_object);
        p->setPen(QPen(l.color, l.thickness));
        p->drawLine(QPointF(0, 0), QPointF(l.width, l.height));
        break;
    }
    case TReportObjectKind::Barcode: {
        const auto &b = static_cast<const TReportBarcode &>(*m_object);
        // Text with a '[' is drawn as sample digits; the object's own text stays as it is. If the
        // symbology cannot encode what is drawn, a grey caption takes its place.
        const QString sample = b.text.contains(u'[') ? QStringLiteral("12345678") : b.text;
        if (!TReportRenderer::paintBarcode(*p, r, b.symbology, sample, b.showText, b.color)) {
            p->setPen(Qt::gray);
            p->drawText(r, Qt::AlignCenter, QStringLiteral("||| ") + b.text);
        }
        break;
    }
    case TReportObjectKind::Picture: {
        const auto &pic = static_cast<const TReportPicture &>(*m_object);
        // Empty or unreadable data gives a null image, and the caption with the source is drawn
        // instead. The data is decoded at each paint.
        const QImage image = QImage::fromData(pic.data);
        if (!image.isNull()) {
            p->drawImage(r, image);
        } else {
            p->setPen(Qt::gray);
            p->drawText(r, Qt::AlignCenter | Qt::TextWordWrap,
                        QObject::tr("Obrázek") + (pic.source.isEmpty() ? QString() : QStringLiteral("\n") + pic.source));
        }
        break;
    }
    case TReportObjectKind::Chart:
        // Only the title is drawn here; the chart itself is not built.
        p->setPen(Qt::gray);
        p->drawText(r, Qt::AlignCenter, QObject::tr("Graf: %1").arg(static_cast<const TReportChart &>(*m_object).title));
        break;
    case TReportObjectKind::CheckBox:
        p->setPen(Qt::black);
        // The box is a square of the shorter side: an object of 40 by 12 shows one of 12.
        p->drawRect(QRectF(0, 0, qMin(r.width(), r.height()), qMin(r.width(), r.height())));
        break;
    case TReportObjectKind::RichText:
        p->setPen(Qt::darkGray);
        p->drawText(r, Qt::AlignLeft | Qt::TextWordWrap, static_cast<const TReportRichText &>(*m_object).text);
        break;
    }
    // lines is a set of bits, one for each side, so sides are drawn independently.
    if (m_object->frame.lines) {
        p->setPen(QPen(m_object->frame.color, m_object->frame.width));
        if (m_object->frame.lines & TReportFrame::Left) p->drawLine(r.topLeft(), r.bottomLeft());
        if (m_object->frame.lines & TReportFrame::Top) p->drawLine(r.topLeft(), r.topRight());
        if (m_object->frame.lines & TReportFrame::Right) p->drawLine(r.topRight(), r.bottomRight());
        if (m_object->frame.lines & TReportFrame::Bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (isSelected()) {
        p->setPen(QPen(QColor(40, 100, 220), 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->fillRect(QRectF(r.right() - kHandle / 2, r.bottom() - kHandle / 2, kHandle, kHandle), QColor(40, 100, 220));
    } else if (!m_object->frame.lines && m_object->kind() != TReportObjectKind::Line) {
        p->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        p->drawRect(r);
    }
}

void TDesignerObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(inHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
}

void TDesignerObjectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_resizing = inHandle(event->pos());
    // Kept so that the release can tell a real move from a plain click.
    m_pressPos = pos();
    // The base class would start dragging the item, so a resize leaves it out. Accepting the press
    // keeps the following moves and the release coming here.
    if (!m_resizing)
        QGraphicsItem::mousePressEvent(event);
    else
        event->accept();
}

void TDesignerObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    prepareGeometryChange();
    // The item's origin is its top left corner, so the pointer's position is the new size, never
    // below 1.
    m_object->width = qMax(1.0, std::round(event->pos().x()));
    m_object->height = qMax(1.0, std::round(event->pos().y()));
    update();
}

void TDesignerObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class gets the release only when it also got the press.
    if (!m_resizing)
        QGraphicsItem::mouseReleaseEvent(event);
    auto *s = designerScene(this);
    if (m_resizing) {
        m_resizing = false;
        if (s)
            s->notify(QStringLiteral("size"));
        return;
    }
    // While dragging, Qt moved only the items; their objects still hold the old places until they
    // are written here. A plain click changes nothing and is not reported.
    if (pos() != m_pressPos) {
        // Every selected object moved with this one.
        if (scene())
            for (QGraphicsItem *item : scene()->selectedItems())
                if (auto *o = dynamic_cast<TDesignerObjectItem *>(item)) {
                    // An item left at 12.4 is stored as 12 and then set to 12, so that the screen
                    // and the template agree.
                    o->m_object->left = std::round(o->pos().x());
                    o->m_object->top = std::round(o->pos().y());
                    o->setPos(o->m_object->left, o->m_object->top);
                }
        // Written separately in case this item is not among the selected ones; for a selected one
        // it repeats the same values. One notify covers the whole group.
        m_object->left = std::round(pos().x());
        m_object->top = std::round(pos().y());
        setPos(m_object->left, m_object->top);
        if (s)
            s->notify(QStringLiteral("move"));
    }
}

TDesignerView::TDesignerView(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setAcceptDrops(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setBackgroundBrush(QColor(200, 204, 210));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// A drag source has to offer this format, with the text in UTF-8, for the view to take it.
QString TDesignerView::dragMimeType()
{
    return QStringLiteral("application/x-kvorix-report-text");
}

void TDesignerView::keyPressEvent(QKeyEvent *event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Delete:
        if (onDelete)
            onDelete();
        return;
    // Other keys go on to the base class; arrows and Delete do not, so arrows never scroll the
    // view.
    default: QGraphicsView::keyPressEvent(event); return;
    }
    // Ctrl makes the step 10 and Shift asks for a resize: Ctrl+Shift+Right calls onArrow(10, 0,
    // true).
    const int step = event->modifiers() & Qt::ControlModifier ? 10 : 1;
    if (onArrow)
        onArrow(dx * step, dy * step, event->modifiers() & Qt::ShiftModifier);
}

void TDesignerView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(dragMimeType()))
        event->acceptProposedAction();
}

// Replaces the base class handler, which would ask the scene's items whether they take the drag.
void TDesignerView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(dragMimeType()))
        event->acceptProposedAction();
}

void TDesignerView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(dragMimeType()))
        return;
    // The drop comes in view pixels; mapToScene allows for scrolling and zoom.
    if (onDrop)
        onDrop(mapToScene(event->position().toPoint()),
               QString::fromUtf8(event->mimeData()->data(dragMimeType())));
    event->acceptProposedAction();
}
