/*
 * Adds a line-number gutter to a plain text editor. The gutter is a child widget that hands its
 * painting and width back to the editor, which knows the block geometry. The viewport's left
 * margin keeps the strip free, and the editor's update requests scroll or repaint it along with
 * the text.
 */
#include "ScriptSourceEdit.h"

#include "PascalHighlighter.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

class ScriptSourceGutter : public QWidget {
public:
    explicit ScriptSourceGutter(ScriptSourceEdit *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return {m_editor->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }

private:
    ScriptSourceEdit *m_editor;
};

ScriptSourceEdit::ScriptSourceEdit(QWidget *parent)
    : QPlainTextEdit(parent), m_gutter(new ScriptSourceGutter(this)), m_highlighter(new PascalHighlighter(document()))
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    // QFontInfo describes the font really found, so a proportional substitute is noticed and
    // replaced. The size is set afterwards to apply to either font.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured after setFont, since the width of two spaces depends on the font.
    setTabStopDistance(fontMetrics().horizontalAdvance(u' ') * 2);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, &ScriptSourceEdit::updateGutter);
    // The signal comes only when the count changes, so the first margin is set here.
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int ScriptSourceEdit::gutterWidth() const
{
    const int digits = QString::number(std::max(1, blockCount())).size();
    return 12 + fontMetrics().horizontalAdvance(u'9') * std::max(3, digits);
}

void ScriptSourceEdit::insertAtCursor(const QString &text)
{
    textCursor().insertText(text);
    setFocus();
}

void ScriptSourceEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_gutter->setGeometry(QRect(r.left(), r.top(), gutterWidth(), r.height()));
}

void ScriptSourceEdit::updateGutter(const QRect &rect, int dy)
{
    // A non-zero dy means the text was scrolled: the painted numbers are moved and just the
    // uncovered strip is redrawn.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void ScriptSourceEdit::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(m_gutter->width() - 1, event->rect().top(), m_gutter->width() - 1, event->rect().bottom());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Each number at its own block's place, so that rounding never adds up.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        // Block geometry is in document coordinates; contentOffset turns it into viewport
        // coordinates, whose top the gutter shares.
        const QRectF r = blockBoundingGeometry(block).translated(contentOffset());
        if (r.top() > event->rect().bottom())
            break;
        // blockNumber counts from 0, the shown numbers from 1.
        if (block.isVisible())
            painter.drawText(QRectF(0, r.top(), m_gutter->width() - 6, fontMetrics().height()),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
    }
}
