#pragma once
// Colours the source of a Pascal script: reserved words, comments ("//",
// "{ }" and "(* *)", the last two across lines), text literals ('...' and
// #13 character codes) and numbers (also $hex).

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class PascalHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit PascalHighlighter(QTextDocument *document);

    // What each part of the text is drawn with (tests read them back).
    QTextCharFormat keywordFormat, commentFormat, stringFormat, numberFormat;

    static bool isReservedWord(const QString &word);

protected:
    void highlightBlock(const QString &text) override;
};
