#pragma once
// The designer's page: bands as stripes with their names, objects placed on
// them. Objects are moved with the mouse and resized by their bottom right
// corner; bands are resized by their bottom edge. Every finished change is
// reported to the designer, which keeps the template and the undo steps.

#include <QGraphicsItem>
#include <QGraphicsView>
#include <functional>

class TReportBand;
class TReportObject;
class TReportPage;

class TDesignerObjectItem;

class TDesignerBandItem : public QGraphicsItem {
public:
    // The band drawn at y on the designer's page (its caption above it).
    TDesignerBandItem(TReportBand *band, double width, double y);
    TReportBand *band() const { return m_band; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The height of the caption strip drawn above the band.
    static constexpr double kCaption = 14;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    TReportBand *m_band;
    double m_width;
    bool m_resizing = false;
};

class TDesignerObjectItem : public QGraphicsItem {
public:
    explicit TDesignerObjectItem(TReportObject *object, TDesignerBandItem *band);
    TReportObject *object() const { return m_object; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Takes the object's place and size again.
    void sync();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool inHandle(const QPointF &p) const;
    TReportObject *m_object;
    bool m_resizing = false;
    QPointF m_pressPos;
};

// The scene's link to the designer: what the items call when a change is done.
class TDesignerScene : public QGraphicsScene {
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;
    std::function<void(const QString &what)> changed;
    void notify(const QString &what)
    {
        if (changed)
            changed(what);
    }
};

// The view of the page: keys move and size the selection, fields and
// variables dropped from the data tree become texts.
class TDesignerView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TDesignerView(QGraphicsScene *scene, QWidget *parent = nullptr);
    std::function<void(int dx, int dy, bool resize)> onArrow;
    std::function<void()> onDelete;
    // A text dropped at a scene point.
    std::function<void(const QPointF &scenePos, const QString &text)> onDrop;
    static QString dragMimeType();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
