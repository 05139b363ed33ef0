/*
 * Turns the text of a script into tokens, one for each call of next. A call skips blanks and
 * comments, notes the line and column, and lets the first character decide between a word, a
 * number, a string constant and an operator. The scanners share one position in the source and
 * move it through advance, which keeps line and column in step with it. Bad input ends in an
 * EScriptError that carries a position. The table of reserved words works both ways: next looks
 * words up in it, and spell finds the word for a token kind.
 */
#include "ScriptLexer.h"

#include "EScriptError.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace kvorix::script {

namespace {

// The table is built at the first call and then shared. Its keys must be in lower case, because
// next lowers a word before the lookup, and a kind should stand here once, because spell searches
// by kind.
const QHash<QString, Tok> &reservedWords()
{
    static const QHash<QString, Tok> words = {
        {u"and"_qs, Tok::And},         {u"array"_qs, Tok::Array},
        {u"as"_qs, Tok::As},           {u"begin"_qs, Tok::Begin},
        {u"case"_qs, Tok::Case},       {u"class"_qs, Tok::Class},
        {u"const"_qs, Tok::Const},     {u"constructor"_qs, Tok::Constructor},
        {u"destructor"_qs, Tok::Destructor}, {u"div"_qs, Tok::Div},
        {u"do"_qs, Tok::Do},           {u"downto"_qs, Tok::Downto},
        {u"else"_qs, Tok::Else},       {u"end"_qs, Tok::EndKw},
        {u"except"_qs, Tok::Except},   {u"finally"_qs, Tok::Finally},
        {u"for"_qs, Tok::For},         {u"function"_qs, Tok::Function},
        {u"goto"_qs, Tok::Goto},       {u"if"_qs, Tok::If},
        {u"in"_qs, Tok::In},           {u"inherited"_qs, Tok::Inherited},
        {u"is"_qs, Tok::Is},           {u"label"_qs, Tok::Label},
        {u"mod"_qs, Tok::Mod},         {u"nil"_qs, Tok::Nil},
        {u"not"_qs, Tok::Not},         {u"of"_qs, Tok::Of},
        {u"or"_qs, Tok::Or},           {u"packed"_qs, Tok::Packed},
        {u"procedure"_qs, Tok::Procedure}, {u"program"_qs, Tok::Program},
        {u"property"_qs, Tok::Property}, {u"raise"_qs, Tok::Raise},
        {u"record"_qs, Tok::Record},   {u"repeat"_qs, Tok::Repeat},
        {u"set"_qs, Tok::Set},         {u"shl"_qs, Tok::Shl},
        {u"shr"_qs, Tok::Shr},         {u"then"_qs, Tok::Then},
        {u"to"_qs, Tok::To},           {u"try"_qs, Tok::Try},
        {u"type"_qs, Tok::Type},       {u"unit"_qs, Tok::Unit},
        {u"until"_qs, Tok::Until},     {u"uses"_qs, Tok::Uses},
        {u"var"_qs, Tok::Var},         {u"while"_qs, Tok::While},
        {u"with"_qs, Tok::With},       {u"xor"_qs, Tok::Xor},
    };
    return words;
}

bool isIdentStart(QChar c)
{
    // Below 128 the ranges are tested directly, so just the English letters and the underscore
    // count; above that, letters of other alphabets are accepted.
    return c == u'_' || (c.unicode() < 128 ? (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') : c.isLetter());
}

bool isIdentPart(QChar c)
{
    // Digits are the ASCII ones; a digit of another script ends the word.
    return isIdentStart(c) || (c >= u'0' && c <= u'9');
}

// The value from 0 to 15, or -1 for another character, which the callers also use as the end of
// the digits.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

// Always throws, so nothing after a call to it runs; next relies on this in its last statement,
// where it has no token to return.
void Lexer::fail(const QString &message, int line, int col) const
{
    throw EScriptError(message, line, col);
}

void Lexer::advance()
{
    // At the end of the text a call changes nothing, so the position never passes the size.
    if (m_pos >= m_src.size())
        return;
    // The line feed alone starts a new line, so a carriage return and line feed count as one line
    // break. Columns start at 1 and count UTF-16 units.
    if (m_src.at(m_pos) == u'\n') {
        ++m_line;
        m_col = 1;
    } else {
        ++m_col;
    }
    ++m_pos;
}

void Lexer::skipSpaceAndComments()
{
    // Goes round again after each blank or comment, since they may follow one another in any
    // order.
    for (;;) {
        const QChar c = peek();
        // The position is tested as well, so that a null character inside the text is not taken
        // for the end; it falls through and next reports it as illegal.
        if (c.isNull() && m_pos >= m_src.size())
            return;
        // The byte order mark U+FEFF counts as a blank.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == QChar(0xFEFF)) {
            advance();
        } else if (c == u'/' && peek(1) == u'/') {
            while (m_pos < m_src.size() && peek() != u'\n')
                advance();
        } else if (c == u'{') {
            // Kept so that the error points at the opening brace and not at the end of the text.
            // Comments do not nest: the first closing brace ends this one. A directive in braces
            // is skipped like other comments.
            const int line = m_line, col = m_col;
            while (m_pos < m_src.size() && peek() != u'}')
                advance();
            if (m_pos >= m_src.size())
                fail(QStringLiteral("Unterminated comment"), line, col);
            advance();
        } else if (c == u'(' && peek(1) == u'*') {
            const int line = m_line, col = m_col;
            // Both opening characters are passed before the search, so that in "(*)" the star is
            // not taken as part of the closing pair as well.
            advance();
            advance();
            while (m_pos < m_src.size() && !(peek() == u'*' && peek(1) == u')'))
                advance();
            if (m_pos >= m_src.size())
                fail(QStringLiteral("Unterminated comment"), line, col);
            advance();
            advance();
        } else {
            return;
        }
    }
}

// The caller passes the start of the token, which goes into the token and into the errors.
Token Lexer::number(int line, int col)
{
    Token t;
    t.line = line;
    t.col = col;
    if (peek() == u'$') {
        advance();
        if (hexDigit(peek()) < 0)
            fail(QStringLiteral("Invalid hexadecimal number"), line, col);
        quint64 v = 0;
        while (hexDigit(peek()) >= 0) {
            // True when the top four bits are in use and the next shift would push them out.
            // Sixteen digits of F still pass, a further digit fails, and leading zeros do no harm.
            if (v > (std::numeric_limits<quint64>::max() >> 4))
                fail(QStringLiteral("Integer constant too large"), line, col);
            v = (v << 4) | quint64(hexDigit(peek()));
            advance();
        }
        t.kind = Tok::Int;
        // The 64 bits are kept as they are, so $FFFFFFFFFFFFFFFF becomes -1.
        t.ival = qint64(v);
        return t;
    }
    const qsizetype start = m_pos;
    // isDigit also accepts the digits of other scripts, hence the second test.
    while (peek().isDigit() && peek().unicode() < 128)
        advance();
    bool real = false;
    // "1..5" is a range, "1.e" is not a number in Pascal; "1.5" and "1e5" are.
    if (peek() == u'.' && peek(1).unicode() < 128 && peek(1).isDigit()) {
        real = true;
        advance();
        while (peek().isDigit() && peek().unicode() < 128)
            advance();
    }
    // The letter belongs to the number only if a digit follows, with or without a sign between.
    // "2e+3" is one real constant, while "5e" gives the integer 5 and then the identifier e.
    if ((peek() == u'e' || peek() == u'E')
        && ((peek(1).isDigit() && peek(1).unicode() < 128)
            || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit() && peek(2).unicode() < 128))) {
        real = true;
        advance();
        if (peek() == u'+' || peek() == u'-')
            advance();
        while (peek().isDigit() && peek().unicode() < 128)
            advance();
    }
    const QString spelled = m_src.mid(start, m_pos - start);
    if (real) {
        bool ok = false;
        t.kind = Tok::Float;
        t.fval = spelled.toDouble(&ok);
        // A value too large for a double, such as 1e999, fails here.
        if (!ok || !std::isfinite(t.fval))
            fail(QStringLiteral("Invalid floating point constant"), line, col);
        return t;
    }
    bool ok = false;
    // Fails above 9223372036854775807. A minus sign is a token of its own and plays no part in
    // this limit.
    t.ival = spelled.toLongLong(&ok);
    if (!ok) {
        // Beyond 64 bits a whole number is read as a real one, as the compiler does.
        t.kind = Tok::Float;
        t.fval = spelled.toDouble(&ok);
        if (!ok || !std::isfinite(t.fval))
            fail(QStringLiteral("Integer constant too large"), line, col);
        return t;
    }
    t.kind = Tok::Int;
    return t;
}

// Joins quoted pieces and character codes that touch each other into one token: 'a'#13#10'b' has
// four characters. A blank between two pieces ends the constant.
Token Lexer::text(int line, int col)
{
    Token t;
    t.kind = Tok::Str;
    t.line = line;
    t.col = col;
    for (;;) {
        if (peek() == u'\'') {
            advance();
            for (;;) {
                // A string must close on the line where it opened; the error names the start of
                // the whole constant.
                if (m_pos >= m_src.size() || peek() == u'\n' || peek() == u'\r')
                    fail(QStringLiteral("Unterminated string"), line, col);
                if (peek() == u'\'') {
                    // Two quotes in a row stand for one quote in the text, so '''' is a string of
                    // a single quote. The pair is tested before the closing quote, which would
                    // otherwise end the string too early.
                    if (peek(1) == u'\'') {
                        t.text += u'\'';
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                t.text += peek();
                advance();
            }
        } else if (peek() == u'#') {
            // Errors in a code point at its own # sign, which may lie well inside the constant.
            const int cl = m_line, cc = m_col;
            advance();
            quint32 code = 0;
            if (peek() == u'$') {
                advance();
                if (hexDigit(peek()) < 0)
                    fail(QStringLiteral("Invalid character code"), cl, cc);
                while (hexDigit(peek()) >= 0) {
                    code = code * 16 + quint32(hexDigit(peek()));
                    // Tested at each digit, so a long row of digits fails before code can
                    // overflow.
                    if (code > 0xFFFF)
                        fail(QStringLiteral("Invalid character code"), cl, cc);
                    advance();
                }
            } else {
                if (!(peek().isDigit() && peek().unicode() < 128))
                    fail(QStringLiteral("Invalid character code"), cl, cc);
                while (peek().isDigit() && peek().unicode() < 128) {
                    code = code * 10 + quint32(peek().unicode() - u'0');
                    if (code > 0xFFFF)
                        fail(QStringLiteral("Invalid character code"), cl, cc);
                    advance();
                }
            }
            // One UTF-16 unit for each code; a character above U+FFFF has to be written as two
            // codes, such as #$D83D#$DE00.
            t.text += QChar(char16_t(code));
        } else {
            return t;
        }
    }
}

Token Lexer::next()
{
    skipSpaceAndComments();
    Token t;
    // Taken after the blanks and comments, so that it is the position of the token itself.
    t.line = m_line;
    t.col = m_col;
    if (m_pos >= m_src.size()) {
        // The position stays at the end, so further calls return this token again.
        t.kind = Tok::End;
        return t;
    }
    const QChar c = peek();
    if (isIdentStart(c)) {
        const qsizetype start = m_pos;
        while (isIdentPart(peek()))
            advance();
        t.text = m_src.mid(start, m_pos - start);
        // Case is ignored for the lookup, so BEGIN and begin are the same word, while the token's
        // text keeps the spelling of the source.
        const auto it = reservedWords().constFind(t.text.toLower());
        t.kind = it == reservedWords().constEnd() ? Tok::Ident : *it;
        return t;
    }
    if ((c.isDigit() && c.unicode() < 128) || c == u'$')
        return number(t.line, t.col);
    if (c == u'\'' || c == u'#')
        return text(t.line, t.col);
    // These two pass over an operator of one or two characters and return the token begun above
    // with its kind set.
    auto one = [&](Tok k) {
        advance();
        t.kind = k;
        return t;
    };
    auto two = [&](Tok k) {
        advance();
        advance();
        t.kind = k;
        return t;
    };
    switch (c.unicode()) {
    case u'+': return one(Tok::Plus);
    case u'-': return one(Tok::Minus);
    case u'*': return one(Tok::Star);
    case u'/': return one(Tok::Slash);
    case u'=': return one(Tok::Eq);
    // The longer operators are tried first, or "<=" would come out as two tokens.
    case u'<':
        if (peek(1) == u'>')
            return two(Tok::NotEq);
        if (peek(1) == u'=')
            return two(Tok::LtEq);
        return one(Tok::Lt);
    case u'>':
        if (peek(1) == u'=')
            return two(Tok::GtEq);
        return one(Tok::Gt);
    case u':':
        if (peek(1) == u'=')
            return two(Tok::Assign);
        return one(Tok::Colon);
    case u';': return one(Tok::Semi);
    case u',': return one(Tok::Comma);
    case u'.':
        // Together with the rule in number this splits "1..5" into 1, the range sign and 5.
        if (peek(1) == u'.')
            return two(Tok::DotDot);
        return one(Tok::Dot);
    case u'(': return one(Tok::LParen);
    case u')': return one(Tok::RParen);
    case u'[': return one(Tok::LBracket);
    case u']': return one(Tok::RBracket);
    case u'^': return one(Tok::Caret);
    case u'@': return one(Tok::At);
    default:
        break;
    }
    // The code is added in four hexadecimal digits, so that an invisible character can be
    // identified too; a question mark is shown with #$003F.
    fail(QStringLiteral("Illegal character in input file: '%1' (#$%2)")
             .arg(c)
             .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')),
         t.line, t.col);
}

// The wording of a token kind for messages: a description, a quoted symbol or a reserved word. End
// is the end of the text, while EndKw is found in the table and gives END.
QString Lexer::spell(Tok kind)
{
    switch (kind) {
    case Tok::End: return QStringLiteral("end of file");
    case Tok::Ident: return QStringLiteral("identifier");
    case Tok::Int: return QStringLiteral("integer constant");
    case Tok::Float: return QStringLiteral("real constant");
    case Tok::Str: return QStringLiteral("string constant");
    case Tok::Plus: return QStringLiteral("'+'");
    case Tok::Minus: return QStringLiteral("'-'");
    case Tok::Star: return QStringLiteral("'*'");
    case Tok::Slash: return QStringLiteral("'/'");
    case Tok::Eq: return QStringLiteral("'='");
    case Tok::NotEq: return QStringLiteral("'<>'");
    case Tok::Lt: return QStringLiteral("'<'");
    case Tok::Gt: return QStringLiteral("'>'");
    case Tok::LtEq: return QStringLiteral("'<='");
    case Tok::GtEq: return QStringLiteral("'>='");
    case Tok::Assign: return QStringLiteral("':='");
    case Tok::Colon: return QStringLiteral("':'");
    case Tok::Semi: return QStringLiteral("';'");
    case Tok::Comma: return QStringLiteral("','");
    case Tok::Dot: return QStringLiteral("'.'");
    case Tok::DotDot: return QStringLiteral("'..'");
    case Tok::LParen: return QStringLiteral("'('");
    case Tok::RParen: return QStringLiteral("')'");
    case Tok::LBracket: return QStringLiteral("'['");
    case Tok::RBracket: return QStringLiteral("']'");
    case Tok::Caret: return QStringLiteral("'^'");
    case Tok::At: return QStringLiteral("'@'");
    default:
        break;
    }
    // A reserved word: its key in the table, in capitals as the messages write them.
    for (auto it = reservedWords().constBegin(); it != reservedWords().constEnd(); ++it)
        if (it.value() == kind)
            return it.key().toUpper();
    // Reached by a kind that has neither a case above nor an entry in the table.
    return QStringLiteral("?");
}

} // namespace kvorix::script
