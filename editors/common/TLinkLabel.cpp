/*
 * Shows text as an underlined link and turns a left press followed by a left release inside the
 * label into one clicked() signal, with m_pressed carrying the press over to the release.
 */
#include "TLinkLabel.h"

#include <QMouseEvent>

namespace kvorix::editors {

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent, bool bold) : QLabel(text, parent)
{
    QFont f = font();
    f.setUnderline(true);
    f.setBold(bold);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    setPalette(p);
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        emit mousePressed(event->modifiers());
    }
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off and released outside the label is no click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && isEnabled())
        emit clicked();
}

} // namespace kvorix::editors
