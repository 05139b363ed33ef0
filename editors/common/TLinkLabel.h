#pragma once
// A link in a dialog: an underlined label with the hand cursor that reports
// the press of the mouse button (with the keys held) and the click.

#include <QLabel>

namespace kvorix::editors {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString &text, QWidget *parent, bool bold = false);

signals:
    void mousePressed(Qt::KeyboardModifiers modifiers);
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace kvorix::editors
