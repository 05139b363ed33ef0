#include "SQLTokenizer.h"

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// The end of a quoted run that opened at pos with the given closing mark; a doubled
// closing mark stands for itself. Sets unterminated when the text ends first.
qsizetype quotedEnd(QStringView text, qsizetype pos, QChar close, bool &unterminated)
{
    qsizetype i = pos + 1;
    while (i < text.size()) {
        if (text[i] == close) {
            if (i + 1 < text.size() && text[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    unterminated = true;
    return text.size();
}

} // namespace

std::vector<TSQLToken> tokenizeSQL(QStringView text)
{
    std::vector<TSQLToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        TSQLToken t{TSQLTokenKind::Symbol, i, 1};
        qsizetype end = i + 1;
        if (isBlank(c)) {
            t.kind = TSQLTokenKind::Blank;
            while (end < n && isBlank(text[end]))
                ++end;
        } else if (c == u'-' && next == u'-') {
            t.kind = TSQLTokenKind::Comment;
            end = i + 2;
            while (end < n && text[end] != u'\n' && text[end] != u'\r')
                ++end;
        } else if (c == u'/' && next == u'*') {
            t.kind = TSQLTokenKind::Comment;
            const qsizetype close = text.indexOf(u"*/", i + 2);
            if (close < 0) {
                end = n;
                t.unterminated = true;
            } else {
                end = close + 2;
            }
        } else if (c == u'\'') {
            t.kind = TSQLTokenKind::String;
            end = quotedEnd(text, i, u'\'', t.unterminated);
        } else if (c == u'"' || c == u'`' || c == u'[') {
            t.kind = TSQLTokenKind::QuotedName;
            end = quotedEnd(text, i, c == u'[' ? QChar(u']') : c, t.unterminated);
        } else if (isWordChar(c)) {
            t.kind = TSQLTokenKind::Word;
            while (end < n && isWordChar(text[end]))
                ++end;
        }
        t.length = end - i;
        tokens.push_back(t);
        i = end;
    }
    return tokens;
}

bool isSQLWord(QStringView text, const TSQLToken &token, QLatin1StringView word)
{
    return token.kind == TSQLTokenKind::Word
           && tokenText(text, token).compare(word, Qt::CaseInsensitive) == 0;
}

QString unquotedSQLName(QStringView text, const TSQLToken &token)
{
    const QStringView s = tokenText(text, token);
    if (token.kind != TSQLTokenKind::QuotedName)
        return s.toString();
    const QChar close = s[0] == u'[' ? QChar(u']') : s[0];
    QStringView inner = s.mid(1, s.size() - (token.unterminated ? 1 : 2));
    QString out = inner.toString();
    out.replace(QString(2, close), QString(close));
    return out;
}

QString normalizeSQLText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const TSQLToken &t : tokenizeSQL(text)) {
        if (t.kind == TSQLTokenKind::Blank || t.kind == TSQLTokenKind::Comment) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.isEmpty())
            out += u' ';
        pendingBlank = false;
        out += tokenText(text, t);
    }
    return out;
}
