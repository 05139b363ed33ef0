#pragma once
// The source editor of a script: a plain text editor in a fixed-width font
// with the line numbers in a gutter on its left and Pascal colouring.

#include <QPlainTextEdit>

class PascalHighlighter;

class ScriptSourceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptSourceEdit(QWidget *parent = nullptr);

    int gutterWidth() const;
    PascalHighlighter *highlighter() const { return m_highlighter; }
    // Puts the text at the cursor (a name picked in the library tree).
    void insertAtCursor(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ScriptSourceGutter;
    void paintGutter(QPaintEvent *event);
    void updateGutter(const QRect &rect, int dy);

    QWidget *m_gutter;
    PascalHighlighter *m_highlighter;
};
