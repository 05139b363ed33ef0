/*
 * Scans each line of a Pascal script once, from left to right, and gives the tokens it recognises
 * a format. At each position it tests in turn for comment, text literal, number and word, and the
 * first match consumes the whole token, so a digit inside a name or a reserved word inside a
 * literal is not coloured. The block state is all that passes from one line to the next: it tells
 * the following line which kind of comment is still open.
 */
#include "PascalHighlighter.h"

#include <QSet>

namespace {

// The block states: inside a brace comment or a parenthesis-star comment.
enum State { Plain = 0, InBrace = 1, InParen = 2 };

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

PascalHighlighter::PascalHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    keywordFormat.setFontWeight(QFont::Bold);
    keywordFormat.setForeground(QColor(0, 0, 128));
    commentFormat.setForeground(QColor(0, 128, 0));
    commentFormat.setFontItalic(true);
    stringFormat.setForeground(QColor(0, 0, 255));
    numberFormat.setForeground(QColor(128, 0, 128));
}

bool PascalHighlighter::isReservedWord(const QString &word)
{
    // The entries must be lower case, because the lookup lowers the word first: "BEGIN" and
    // "Begin" both match "begin". The set is built once, on the first call.
    static const QSet<QString> words = {
        u"and"_qs,      u"array"_qs,     u"as"_qs,       u"begin"_qs,     u"break"_qs,     u"case"_qs,
        u"const"_qs,    u"constructor"_qs, u"continue"_qs, u"div"_qs,     u"do"_qs,        u"downto"_qs,
        u"else"_qs,     u"end"_qs,       u"except"_qs,   u"exit"_qs,      u"finally"_qs,   u"for"_qs,
        u"forward"_qs,  u"function"_qs,  u"if"_qs,       u"in"_qs,        u"is"_qs,        u"mod"_qs,
        u"nil"_qs,      u"not"_qs,       u"of"_qs,       u"or"_qs,        u"out"_qs,       u"procedure"_qs,
        u"program"_qs,  u"raise"_qs,     u"repeat"_qs,   u"set"_qs,       u"shl"_qs,       u"shr"_qs,
        u"string"_qs,   u"then"_qs,      u"to"_qs,       u"try"_qs,       u"type"_qs,      u"until"_qs,
        u"uses"_qs,     u"var"_qs,       u"while"_qs,    u"with"_qs,      u"xor"_qs,       u"on"_qs,
    };
    return words.contains(word.toLower());
}

void PascalHighlighter::highlightBlock(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // The first block has a previous state of -1, which counts as Plain here.
    int state = previousBlockState() == InBrace || previousBlockState() == InParen ? previousBlockState() : Plain;
    // Plain is the default for every way out of the method; closeComment overrides it when a
    // comment stays open.
    setCurrentBlockState(Plain);

    // Finishes a comment carried over from the lines before.
    auto closeComment = [&](qsizetype from) -> bool {
        // The search starts behind the opener, so "(*)" does not close itself: from is 2 and no
        // "*)" begins there. In a brace comment "*)" is plain text, and the other way round.
        const qsizetype end = state == InBrace ? text.indexOf(u'}', from) : text.indexOf(QLatin1String("*)"), from);
        if (end < 0) {
            setFormat(from, n - from, commentFormat);
            // The next line starts in this state. This also holds for an empty line inside a
            // comment, where n is 0 and nothing is found.
            setCurrentBlockState(state);
            i = n;
            return false;
        }
        const qsizetype stop = end + (state == InBrace ? 1 : 2);
        setFormat(from, stop - from, commentFormat);
        i = stop;
        state = Plain;
        return true;
    };
    // A carried comment has no opener on this line, so it is coloured from column 0.
    if (state != Plain && !closeComment(0))
        return;

    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'/') {
            setFormat(i, n - i, commentFormat);
            return;
        }
        if (c == u'{' || (c == u'(' && i + 1 < n && text.at(i + 1) == u'*')) {
            state = c == u'{' ? InBrace : InParen;
            const qsizetype start = i;
            // closeComment moves i behind the comment but colours it without the opener, so the
            // range is coloured again from start. For "a{b}c" start is 1, the search begins at 2,
            // the brace is found at 3 and i becomes 4.
            if (!closeComment(i + (state == InBrace ? 1 : 2))) {
                setFormat(start, n - start, commentFormat);
                return;
            }
            setFormat(start, i - start, commentFormat);
            continue;
        }
        if (c == u'\'' || c == u'#') {
            // A text literal: quoted parts and #code characters run together.
            const qsizetype start = i;
            // A doubled quote ends one quoted part and starts the next, so 'don''t' stays one
            // literal, as does 'a'#13#10'b'. An unclosed quote runs to the end of the line and is
            // not carried over.
            while (i < n && (text.at(i) == u'\'' || text.at(i) == u'#')) {
                if (text.at(i) == u'#') {
                    ++i;
                    if (i < n && text.at(i) == u'$')
                        ++i;
                    while (i < n && text.at(i).isLetterOrNumber())
                        ++i;
                } else {
                    ++i;
                    while (i < n && text.at(i) != u'\'')
                        ++i;
                    if (i < n)
                        ++i;
                }
            }
            setFormat(start, i - start, stringFormat);
            continue;
        }
        if (c.isDigit() || (c == u'$' && i + 1 < n && isxdigit(text.at(i + 1).toLatin1()))) {
            const qsizetype start = i++;
            // A point belongs to the number unless a second one follows: "3.14" is one number,
            // while "1..10" stops after "1" and leaves the range sign uncoloured. Letters are
            // taken for forms such as 1E5 and $FF.
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'.')
                   && !(text.at(i) == u'.' && i + 1 < n && text.at(i + 1) == u'.'))
                ++i;
            setFormat(start, i - start, numberFormat);
            continue;
        }
        if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && isIdentPart(text.at(i)))
                ++i;
            // The whole word is compared, so "ending" is not coloured for its "end".
            if (isReservedWord(text.mid(start, i - start)))
                setFormat(start, i - start, keywordFormat);
            continue;
        }
        ++i;
    }
}
