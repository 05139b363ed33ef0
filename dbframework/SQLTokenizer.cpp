#include "SQLTokenizer.h"

#include "DBPlatform.h"

namespace {

// The forms a database reads; the defaults are those of Jet and SQL Server.
struct Lexicon {
    bool bracketNames = true;        // [...]
    bool doubledBracket = true;      // ]] inside [...] stands for ]
    bool backtickNames = true;       // `...`
    bool qLiterals = false;          // q'{...}', q'!...!' (Firebird, Oracle)
    bool nationalQLiterals = false;  // nq'{...}' (Oracle)
    bool slashSlashComments = false; // // to the end of the line (SQL Anywhere)
    bool lineCommentEndsAtCR = true; // SQLite ends -- comments at \n only
    bool sqliteWords = false;        // SQLite's name characters and parameters
    bool plainNumbers = false;       // a number ends where its digits do (1q'x' is 1 and q'x')
};

Lexicon lexiconOf(TDBPlatformCode platform)
{
    Lexicon l;
    switch (platform) {
    case dbpSQLite:
        l.doubledBracket = false;
        l.lineCommentEndsAtCR = false;
        l.sqliteWords = true;
        break;
    case dbpInterBase:
    case dbpOracle:
        l.bracketNames = false;
        l.backtickNames = false;
        l.qLiterals = true;
        l.nationalQLiterals = platform == dbpOracle;
        l.plainNumbers = true;
        break;
    case dbpSybaseASA:
        l.slashSlashComments = true;
        break;
    case dbpJet:
    case dbpSQLServer:
        break;
    }
    return l;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// What SQLite takes into a name: ASCII letters and digits, _ and $, and every
// character beyond ASCII.
bool isSQLiteNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'_' || c == u'$'
           || c.unicode() >= 0x80;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// The end of a quoted run that opened at pos with the given closing mark; a doubled
// closing mark stands for itself unless doubling is off. Sets unterminated when the
// text ends first.
qsizetype quotedEnd(QStringView text, qsizetype pos, QChar close, bool &unterminated, bool doubling = true)
{
    qsizetype i = pos + 1;
    while (i < text.size()) {
        if (text[i] == close) {
            if (doubling && i + 1 < text.size() && text[i + 1] == close) {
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

// A q-literal whose quote stands at pos: the character after the quote opens it,
// its partner (or the same character) followed by a quote closes it. An opening
// mark that is a blank, a quote or not ASCII is not read: the literal counts as
// unterminated.
qsizetype qLiteralEnd(QStringView text, qsizetype quote, bool &unterminated)
{
    if (quote + 1 >= text.size()) {
        unterminated = true;
        return text.size();
    }
    const QChar open = text[quote + 1];
    if (isBlank(open) || open == u'\'' || open.unicode() < 0x20 || open.unicode() >= 0x7F) {
        unterminated = true;
        return text.size();
    }
    QChar close = open;
    switch (open.unicode()) {
    case u'(': close = u')'; break;
    case u'[': close = u']'; break;
    case u'{': close = u'}'; break;
    case u'<': close = u'>'; break;
    default: break;
    }
    for (qsizetype i = quote + 2; i + 1 < text.size(); ++i)
        if (text[i] == close && text[i + 1] == u'\'')
            return i + 2;
    unterminated = true;
    return text.size();
}

// Where a q-literal starting at i begins its quote, or -1 when none starts there.
qsizetype qLiteralQuote(QStringView text, qsizetype i, const Lexicon &l)
{
    auto isQ = [](QChar c) { return c == u'q' || c == u'Q'; };
    if (!l.qLiterals)
        return -1;
    if (isQ(text[i]) && i + 1 < text.size() && text[i + 1] == u'\'')
        return i + 1;
    if (l.nationalQLiterals && (text[i] == u'n' || text[i] == u'N') && i + 2 < text.size() && isQ(text[i + 1])
        && text[i + 2] == u'\'')
        return i + 2;
    return -1;
}

// A parameter as SQLite reads it, starting with $ @ # or : at i: name characters,
// "::" inside, and a "(...)" suffix up to the first blank or ")". Answers its end;
// i + 1 when no name follows.
qsizetype sqliteParameterEnd(QStringView text, qsizetype i, bool &unterminated)
{
    qsizetype end = i + 1;
    int nameChars = 0;
    while (end < text.size()) {
        const QChar c = text[end];
        if (isSQLiteNameChar(c)) {
            ++nameChars;
            ++end;
        } else if (c == u'(' && nameChars > 0) {
            ++end;
            while (end < text.size() && !isBlank(text[end]) && text[end] != u')')
                ++end;
            if (end < text.size() && text[end] == u')')
                ++end;
            else
                unterminated = true;
            break;
        } else if (c == u':' && end + 1 < text.size() && text[end + 1] == u':') {
            end += 2;
        } else {
            break;
        }
    }
    return nameChars > 0 ? end : i + 1;
}

// A number as Firebird and Oracle read it: digits, a fraction, an exponent.
qsizetype plainNumberEnd(QStringView text, qsizetype i)
{
    const qsizetype n = text.size();
    qsizetype end = i;
    while (end < n && isAsciiDigit(text[end]))
        ++end;
    if (end < n && text[end] == u'.') {
        ++end;
        while (end < n && isAsciiDigit(text[end]))
            ++end;
    }
    if (end < n && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype e = end + 1;
        if (e < n && (text[e] == u'+' || text[e] == u'-'))
            ++e;
        if (e < n && isAsciiDigit(text[e])) {
            while (e < n && isAsciiDigit(text[e]))
                ++e;
            end = e;
        }
    }
    return end;
}

std::vector<TSQLToken> tokenize(QStringView text, const Lexicon &l)
{
    std::vector<TSQLToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        TSQLToken t{TSQLTokenKind::Symbol, i, 1};
        qsizetype end = i + 1;
        qsizetype qQuote = -1;
        if (isBlank(c)) {
            t.kind = TSQLTokenKind::Blank;
            while (end < n && isBlank(text[end]))
                ++end;
        } else if ((c == u'-' && next == u'-') || (l.slashSlashComments && c == u'/' && next == u'/')) {
            t.kind = TSQLTokenKind::Comment;
            end = i + 2;
            while (end < n && text[end] != u'\n' && !(l.lineCommentEndsAtCR && text[end] == u'\r'))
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
        } else if ((qQuote = qLiteralQuote(text, i, l)) >= 0) {
            t.kind = TSQLTokenKind::String;
            end = qLiteralEnd(text, qQuote, t.unterminated);
        } else if (c == u'"' || (c == u'`' && l.backtickNames) || (c == u'[' && l.bracketNames)) {
            t.kind = TSQLTokenKind::QuotedName;
            const QChar close = c == u'[' ? QChar(u']') : c;
            end = quotedEnd(text, i, close, t.unterminated, c != u'[' || l.doubledBracket);
        } else if (l.sqliteWords && (c == u'$' || c == u'@' || c == u'#' || c == u':')) {
            end = sqliteParameterEnd(text, i, t.unterminated);
            if (end > i + 1)
                t.kind = TSQLTokenKind::Word;
        } else if (l.sqliteWords && c == u'?') {
            t.kind = TSQLTokenKind::Word;
            while (end < n && isAsciiDigit(text[end]))
                ++end;
        } else if (l.sqliteWords ? isSQLiteNameChar(c) : isWordChar(c)) {
            t.kind = TSQLTokenKind::Word;
            if (l.plainNumbers && isAsciiDigit(c)) {
                end = plainNumberEnd(text, i);
            } else {
                while (end < n && (l.sqliteWords ? isSQLiteNameChar(text[end]) : isWordChar(text[end])))
                    ++end;
            }
        }
        t.length = end - i;
        tokens.push_back(t);
        i = end;
    }
    return tokens;
}

} // namespace

std::vector<TSQLToken> tokenizeSQL(QStringView text, TDBPlatformCode platform)
{
    return tokenize(text, lexiconOf(platform));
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

QString normalizeSQLText(QStringView text, TDBPlatformCode platform)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const TSQLToken &t : tokenizeSQL(text, platform)) {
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
