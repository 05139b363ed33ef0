#pragma once
// Splits Pascal source into tokens: identifiers and reserved words (without
// regard to case), numbers, texts ('...' with '' inside, #65 and #$41 codes,
// joined when adjacent), symbols; skips comments ({ }, (* *), //) and compiler
// directives. Every token carries its line and column (from 1).

#include <QString>
#include <QtGlobal>

namespace kvorix::script {

enum class Tok : quint8 {
    End,
    Ident,
    Int,
    Float,
    Str,
    // symbols
    Plus, Minus, Star, Slash, Eq, NotEq, Lt, Gt, LtEq, GtEq, Assign, Colon, Semi, Comma, Dot, DotDot,
    LParen, RParen, LBracket, RBracket, Caret, At,
    // reserved words
    And, Array, As, Begin, Case, Class, Const, Constructor, Destructor, Div, Do, Downto, Else, EndKw, Except,
    Finally, For, Function, Goto, If, In, Inherited, Is, Label, Mod, Nil, Not, Of, Or, Packed, Procedure,
    Program, Property, Raise, Record, Repeat, Set, Shl, Shr, Then, To, Try, Type, Unit, Until, Uses, Var,
    While, With, Xor,
};

struct Token {
    Tok kind = Tok::End;
    int line = 1, col = 1;
    QString text;     // identifier as written; the value of a text literal
    qint64 ival = 0;  // integer literal
    double fval = 0;  // float literal
};

class Lexer {
public:
    explicit Lexer(const QString &source) : m_src(source) {}
    // The next token; raises EScriptError for characters and literals that are not Pascal.
    Token next();
    // Spelling of a token kind in messages ("';'", "BEGIN", "identifier").
    static QString spell(Tok kind);

private:
    QChar peek(int ahead = 0) const
    {
        const qsizetype at = m_pos + ahead;
        return at < m_src.size() ? m_src.at(at) : QChar();
    }
    void advance();
    void skipSpaceAndComments();
    Token number(int line, int col);
    Token text(int line, int col);
    [[noreturn]] void fail(const QString &message, int line, int col) const;

    const QString &m_src;
    qsizetype m_pos = 0;
    int m_line = 1, m_col = 1;
};

} // namespace kvorix::script
