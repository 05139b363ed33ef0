/*
 * Turns the text of a report expression into a tree of nodes and computes values from it, alone or
 * embedded in brackets within a longer text. The lexer hands tokens one by one to a
 * recursive-descent parser, which builds the tree. Binding then resolves names through a
 * TExpressionScope into getters, functions and aggregate slots, so a tree that contains names has
 * to be bound before it is evaluated. TReportTextTemplate cuts a text into literal and expression
 * parts and joins their results. Errors carry a 1-based column, which the template shifts to fit
 * the whole text.
 */
#include "ReportExpression.h"

#include "FormatRoutines.h"
#include "ScriptLexer.h"
#include "ScriptVariantOps.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

using kvorix::script::Tok;

namespace kvorix::report {

namespace {

// Counts the open calls of expression and factor together. A pair of parentheses costs two, so 99
// nested pairs around a number still parse and the hundredth raises. This bounds the parser's own
// recursion; kMaxHeight bounds the finished tree.
constexpr int kMaxDepth = 200;
// The longest chain of operands (a + b + c ... nests to the left): evaluating,
// binding and freeing an expression recurse that deep.
constexpr int kMaxHeight = 1000;

enum class T {
    End, Ident, Int, Float, Str, DQStr, Plus, Minus, Star, Slash, Eq, NotEq, Lt, Gt, LtEq, GtEq, LParen, RParen,
    LBracket, RBracket, Comma, Dot, And, Or, Not, Xor, Div, Mod, Shl, Shr,
};

// kind decides which field holds the value: ival for Int, fval for Float, text for names, keywords
// and quoted texts. col is 1-based.
struct Token {
    T kind = T::End;
    int col = 1;
    QString text;
    qint64 ival = 0;
    double fval = 0;
};

[[noreturn]] void fail(const QString &message, int col)
{
    throw TReportExpressionError(message, col);
}

QString trExpression(const char *text)
{
    return QCoreApplication::translate("ReportExpression", text);
}

// Any Unicode letter will do, so a name with diacritics needs no quotes.
bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Keeps a reference to the text, which has to outlive the lexer. The position moves forward token
// by token; splitGreaterEqual is the one step back.
class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    Token next()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        // col - 1 is the index of the token's first character; splitGreaterEqual and Parser::call
        // depend on that.
        t.col = int(m_pos) + 1;
        // The untouched token has the kind End, and asking again past the end gives End again.
        if (m_pos >= m_s.size())
            return t;
        const QChar c = m_s.at(m_pos);
        if (identStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && identPart(m_s.at(m_pos)))
                ++m_pos;
            // One "#" directly behind a name belongs to it, so A#13 reads as the name A# and the
            // number 13, not as a name and a character code.
            if (m_pos < m_s.size() && m_s.at(m_pos) == u'#')
                ++m_pos; // PAGE#, LINE#
            t.text = m_s.mid(start, m_pos - start);
            t.kind = keyword(t.text);
            return t;
        }
        // A "$" with no hex digit behind it drops through to the switch and is refused there as an
        // unexpected character.
        if (c.isDigit() || (c == u'$' && m_pos + 1 < m_s.size() && isHex(m_s.at(m_pos + 1))))
            return number(t);
        if (c == u'\'' || c == u'#')
            return text(t);
        if (c == u'"') {
            // "Field name", a doubled quote standing for one.
            ++m_pos;
            for (;;) {
                if (m_pos >= m_s.size())
                    fail(trExpression("Neukončený název pole"), t.col);
                const QChar d = m_s.at(m_pos++);
                if (d == u'"') {
                    if (m_pos < m_s.size() && m_s.at(m_pos) == u'"') {
                        t.text += u'"';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                t.text += d;
            }
            t.kind = T::DQStr;
            return t;
        }
        ++m_pos;
        // At the end of the text this is a null character, which matches none of the second
        // characters below.
        const QChar n = m_pos < m_s.size() ? m_s.at(m_pos) : QChar();
        switch (c.unicode()) {
        case '+': t.kind = T::Plus; break;
        case '-': t.kind = T::Minus; break;
        case '*': t.kind = T::Star; break;
        case '/': t.kind = T::Slash; break;
        case '=': t.kind = T::Eq; break;
        case '(': t.kind = T::LParen; break;
        case ')': t.kind = T::RParen; break;
        case '[': t.kind = T::LBracket; break;
        case ']': t.kind = T::RBracket; break;
        case ',': t.kind = T::Comma; break;
        case '.': t.kind = T::Dot; break;
        case '<':
            if (n == u'>') { ++m_pos; t.kind = T::NotEq; }
            else if (n == u'=') { ++m_pos; t.kind = T::LtEq; }
            else t.kind = T::Lt;
            break;
        case '>':
            if (n == u'=') { ++m_pos; t.kind = T::GtEq; }
            else t.kind = T::Gt;
            break;
        default: fail(trExpression("Neočekávaný znak '%1'").arg(c), t.col);
        }
        return t;
    }

    // Gives back the "=" of a ">=" that closes an angle reference.
    void splitGreaterEqual(Token &t)
    {
        // In <Price>=5 the token ">=" stands at column 7, so the position goes back to index 7 and
        // the next token is "=", giving a comparison with 5. It works only on the token read last,
        // before another one is taken.
        t.kind = T::Gt;
        m_pos = t.col; // just behind the ">"
    }

private:
    static bool isHex(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

    // The word is compared whole and without regard to case. A trailing "#" is part of it, so div#
    // stays a name.
    static T keyword(const QString &word)
    {
        static const struct { const char *name; T kind; } words[] = {
            {"and", T::And}, {"or", T::Or}, {"not", T::Not}, {"xor", T::Xor},
            {"div", T::Div}, {"mod", T::Mod}, {"shl", T::Shl}, {"shr", T::Shr},
        };
        for (const auto &w : words)
            if (word.compare(QLatin1String(w.name), Qt::CaseInsensitive) == 0)
                return w.kind;
        return T::Ident;
    }

    Token number(Token &t)
    {
        if (m_s.at(m_pos) == u'$') {
            const qsizetype start = ++m_pos;
            while (m_pos < m_s.size() && isHex(m_s.at(m_pos)))
                ++m_pos;
            bool ok = false;
            // More than 63 bits do not fit: $7FFFFFFFFFFFFFFF is accepted, while $FFFFFFFFFFFFFFFF
            // raises instead of turning into -1.
            t.ival = m_s.mid(start, m_pos - start).toLongLong(&ok, 16);
            if (!ok)
                fail(trExpression("Chybné číslo"), t.col);
            t.kind = T::Int;
            return t;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && m_s.at(m_pos).isDigit())
            ++m_pos;
        bool real = false;
        // The dot needs a digit behind it to start a fraction; "5." gives the integer 5 and a
        // separate dot.
        if (m_pos + 1 < m_s.size() && m_s.at(m_pos) == u'.' && m_s.at(m_pos + 1).isDigit()) {
            real = true;
            ++m_pos;
            while (m_pos < m_s.size() && m_s.at(m_pos).isDigit())
                ++m_pos;
        }
        if (m_pos < m_s.size() && (m_s.at(m_pos) == u'e' || m_s.at(m_pos) == u'E')) {
            // A separate position looks ahead, so that an "e" without digits is not consumed: 2ex
            // gives the number 2 and the name ex.
            qsizetype p = m_pos + 1;
            if (p < m_s.size() && (m_s.at(p) == u'+' || m_s.at(p) == u'-'))
                ++p;
            if (p < m_s.size() && m_s.at(p).isDigit()) {
                real = true;
                m_pos = p;
                while (m_pos < m_s.size() && m_s.at(m_pos).isDigit())
                    ++m_pos;
            }
        }
        const QString digits = m_s.mid(start, m_pos - start);
        bool ok = false;
        // Whole digits that overflow 64 bits fall through to the floating conversion:
        // 9223372036854775807 is an Int, 9223372036854775808 a Float.
        if (!real) {
            t.ival = digits.toLongLong(&ok);
            if (ok) {
                t.kind = T::Int;
                return t;
            }
        }
        t.fval = digits.toDouble(&ok);
        if (!ok)
            fail(trExpression("Chybné číslo"), t.col);
        t.kind = T::Float;
        return t;
    }

    // 'text' with '' inside, and #13 codes, joined when adjacent.
    Token text(Token &t)
    {
        t.kind = T::Str;
        // The loop goes on while a quote or "#" follows at once, so 'a'#13'b' is one token of
        // three characters. Spaces are not skipped here: 'a' 'b' gives two tokens.
        while (m_pos < m_s.size()) {
            const QChar c = m_s.at(m_pos);
            if (c == u'\'') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_s.size())
                        fail(trExpression("Neukončený řetězec"), t.col);
                    const QChar d = m_s.at(m_pos++);
                    if (d == u'\'') {
                        if (m_pos < m_s.size() && m_s.at(m_pos) == u'\'') {
                            t.text += u'\'';
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    t.text += d;
                }
            } else if (c == u'#') {
                // start is the index behind the "#", which is also the 1-based column of the "#"
                // itself, as the error below uses it.
                const qsizetype start = ++m_pos;
                while (m_pos < m_s.size() && m_s.at(m_pos).isDigit())
                    ++m_pos;
                bool ok = false;
                const int code = m_s.mid(start, m_pos - start).toInt(&ok);
                // A code is one UTF-16 unit, hence the upper limit. A "#" with no digits fails
                // here too, since an empty text does not convert.
                if (!ok || code < 0 || code > 0xFFFF)
                    fail(trExpression("Chybný kód znaku"), int(start));
                t.text += QChar(code);
            } else {
                break;
            }
        }
        return t;
    }

    const QString &m_s;
    qsizetype m_pos = 0;
};

} // namespace

// Base of the tree. bind resolves names and raises at the node's column when one is unknown; eval
// is const and may be repeated after a single bind. collectFields reads just what the parser
// stored, so it also works on an unbound tree.
struct ExprNode {
    int col = 1;
    int height = 1; // 1 for a leaf, else one more than the highest operand
    virtual ~ExprNode() = default;
    virtual void bind(TExpressionScope &scope) = 0;
    virtual TScriptValue eval(const TScriptFormatSettings &fs) const = 0;
    virtual void collectFields(std::vector<std::pair<QString, QString>> &) const {}
};
using NodeP = std::unique_ptr<ExprNode>;

namespace {

struct Literal final : ExprNode {
    TScriptValue value;
    void bind(TExpressionScope &) override {}
    TScriptValue eval(const TScriptFormatSettings &) const override { return value; }
};

// A name: a data field (dataSet set) or a variable / system value.
struct Reference final : ExprNode {
    QString dataSet, name;
    // Empty until bind. eval calls it anew each time, so the value is fetched at evaluation and
    // not frozen at binding.
    TValueGetter getter;
    void bind(TExpressionScope &scope) override
    {
        if (dataSet.isEmpty()) {
            getter = scope.variable(name);
            if (!getter)
                fail(trExpression("Neznámá proměnná: %1").arg(name), col);
        } else {
            getter = scope.field(dataSet, name);
            if (!getter)
                fail(trExpression("Neznámé pole: %1.\"%2\"").arg(dataSet, name), col);
        }
    }
    TScriptValue eval(const TScriptFormatSettings &) const override { return getter(); }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override
    {
        if (!dataSet.isEmpty())
            out.emplace_back(dataSet, name);
    }
};

struct Unary final : ExprNode {
    T op;
    NodeP operand;
    void bind(TExpressionScope &scope) override { operand->bind(scope); }
    TScriptValue eval(const TScriptFormatSettings &fs) const override
    {
        const TScriptValue v = operand->eval(fs);
        if (op == T::Minus)
            return kvorix::script::variantNegate(v, fs);
        if (op == T::Not)
            return kvorix::script::variantNot(v);
        // Unary plus hands the value on as it is, without asking for a number.
        return v;
    }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override { operand->collectFields(out); }
};

// Translates to the script engine's tokens, since its routines do the arithmetic and comparing.
// Not is missing because Unary handles it by its own kind.
Tok scriptToken(T op)
{
    switch (op) {
    case T::Plus: return Tok::Plus;
    case T::Minus: return Tok::Minus;
    case T::Star: return Tok::Star;
    case T::Slash: return Tok::Slash;
    case T::Eq: return Tok::Eq;
    case T::NotEq: return Tok::NotEq;
    case T::Lt: return Tok::Lt;
    case T::Gt: return Tok::Gt;
    case T::LtEq: return Tok::LtEq;
    case T::GtEq: return Tok::GtEq;
    case T::And: return Tok::And;
    case T::Or: return Tok::Or;
    case T::Xor: return Tok::Xor;
    case T::Div: return Tok::Div;
    case T::Mod: return Tok::Mod;
    case T::Shl: return Tok::Shl;
    case T::Shr: return Tok::Shr;
    default: return Tok::End;
    }
}

// Both sides are evaluated before the operator is applied, so "and" and "or" do not stop early: (N
// <> 0) and (10 / N > 1) still divides when N is 0. IIF is what can guard such a division.
struct Binary final : ExprNode {
    Tok op;
    bool comparison = false;
    NodeP left, right;
    void bind(TExpressionScope &scope) override
    {
        left->bind(scope);
        right->bind(scope);
    }
    TScriptValue eval(const TScriptFormatSettings &fs) const override
    {
        const TScriptValue a = left->eval(fs);
        const TScriptValue b = right->eval(fs);
        if (comparison)
            return TScriptValue(kvorix::script::variantCompare(op, a, b, fs));
        return kvorix::script::variantArith(op, a, b, fs);
    }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override
    {
        left->collectFields(out);
        right->collectFields(out);
    }
};

// Evaluates just the chosen branch, so IIF(N = 0, 0, 10 / N) does not divide when N is 0. An empty
// condition counts as false. Binding covers both branches, so an unknown name raises even in the
// one that would not be taken.
struct Iif final : ExprNode {
    NodeP cond, then, otherwise;
    void bind(TExpressionScope &scope) override
    {
        cond->bind(scope);
        then->bind(scope);
        otherwise->bind(scope);
    }
    TScriptValue eval(const TScriptFormatSettings &fs) const override
    {
        const TScriptValue c = cond->eval(fs);
        return (!c.isEmpty() && c.toBoolean()) ? then->eval(fs) : otherwise->eval(fs);
    }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override
    {
        cond->collectFields(out);
        then->collectFields(out);
        otherwise->collectFields(out);
    }
};

struct Call final : ExprNode {
    QString name;
    std::vector<NodeP> args;
    TFunctionCall function;
    void bind(TExpressionScope &scope) override
    {
        for (auto &a : args)
            a->bind(scope);
        // The number of arguments goes into the lookup with the name, so the scope can refuse a
        // call by its count.
        function = scope.function(name, int(args.size()));
        if (!function)
            fail(trExpression("Neznámá funkce: %1").arg(name), col);
    }
    TScriptValue eval(const TScriptFormatSettings &fs) const override
    {
        std::vector<TScriptValue> values;
        values.reserve(args.size());
        for (const auto &a : args)
            values.push_back(a->eval(fs));
        return function(values);
    }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override
    {
        for (const auto &a : args)
            a->collectFields(out);
    }
};

// [a, b, ...]: the arguments of Format and other routines that take an array.
struct ArrayOf final : ExprNode {
    std::vector<NodeP> items;
    void bind(TExpressionScope &scope) override
    {
        for (auto &item : items)
            item->bind(scope);
    }
    TScriptValue eval(const TScriptFormatSettings &fs) const override
    {
        std::vector<TScriptValue> values;
        values.reserve(items.size());
        for (const auto &item : items)
            values.push_back(item->eval(fs));
        return TScriptValue(new TScriptArray(0, std::move(values)));
    }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override
    {
        for (const auto &item : items)
            item->collectFields(out);
    }
};

// Does no adding up itself. bind hands the function, argument and band to the scope and gets back
// a slot; eval reads what that slot holds at the moment. The slot is not owned here and has to
// stay valid as long as the tree is evaluated.
struct Aggregate final : ExprNode {
    TReportAggregate::Function function;
    std::shared_ptr<TReportExpression> argument;
    QString bandName;
    TReportAggregate *slot = nullptr;
    void bind(TExpressionScope &scope) override
    {
        slot = scope.aggregate(function, argument, bandName);
        if (!slot)
            fail(trExpression("Neznámý datový band: %1").arg(bandName), col);
    }
    TScriptValue eval(const TScriptFormatSettings &) const override { return slot->value(); }
    void collectFields(std::vector<std::pair<QString, QString>> &out) const override
    {
        // COUNT(Band) has no argument, so the pointer may be null.
        if (argument)
            for (const auto &f : argument->fieldReferences())
                out.push_back(f);
    }
};

// Precedence follows Pascal: comparisons bind weakest, then + - or xor, then * / div mod and shl
// shr, then the unary operators. So a = 1 and b = 2 reads as (a = (1 and b)) = 2 and needs
// parentheses to mean two tests. Each parsing method starts with m_tok on its first token and
// leaves it on the one behind its last. The text is held by reference and has to outlive the
// parser.
class Parser {
public:
    Parser(const QString &text, int columnOffset) : m_text(text), m_lex(text), m_offset(columnOffset)
    {
        advance();
    }

    NodeP parseAll()
    {
        // Without this test an empty text would be reported by factor as a missing operand.
        if (m_tok.kind == T::End)
            fail(trExpression("Prázdný výraz"), col(m_tok));
        NodeP e = expression();
        // Something is left over when operands stand side by side: in "1 2" the tree ends after
        // the 1.
        if (m_tok.kind != T::End)
            fail(trExpression("Očekáván konec výrazu"), col(m_tok));
        return e;
    }

    int col(const Token &t) const { return t.col + m_offset; }

private:
    void advance() { m_tok = m_lex.next(); }
    void expect(T kind, const char *what)
    {
        if (m_tok.kind != kind)
            fail(trExpression("Očekáváno %1").arg(QLatin1String(what)), col(m_tok));
        advance();
    }

    // Gives the node its height from its operands; too high a tree raises.
    template <class Node>
    std::unique_ptr<Node> sealed(std::unique_ptr<Node> node, std::initializer_list<const ExprNode *> operands)
    {
        // Nodes with a list of children raise their height themselves beforehand and pass no
        // operands, which leaves just the limit to check.
        for (const ExprNode *operand : operands)
            node->height = std::max(node->height, operand->height + 1);
        // The Depth guard does not see chains, because a loop builds them: a + b + c has height 3
        // with no deeper recursion. A chain of 1000 names passes, one more raises.
        if (node->height > kMaxHeight)
            fail(trExpression("Výraz je příliš hluboko vnořený"), node->col);
        return node;
    }

    // Holds one level for as long as it lives, so each way out of a method gives the level back,
    // an exception from further down included.
    struct Depth {
        int &d;
        explicit Depth(int &depth, int column) : d(depth)
        {
            if (++d > kMaxDepth)
                fail(trExpression("Výraz je příliš hluboko vnořený"), column);
        }
        ~Depth() { --d; }
    };

    NodeP expression()
    {
        Depth guard(m_depth, col(m_tok));
        NodeP left = simple();
        // Comparisons chain to the left too: 1 < 2 < 3 compares the result of 1 < 2 with 3.
        while (m_tok.kind == T::Eq || m_tok.kind == T::NotEq || m_tok.kind == T::Lt || m_tok.kind == T::Gt
               || m_tok.kind == T::LtEq || m_tok.kind == T::GtEq) {
            auto node = std::make_unique<Binary>();
            node->col = col(m_tok);
            node->op = scriptToken(m_tok.kind);
            node->comparison = true;
            advance();
            node->left = std::move(left);
            node->right = simple();
            // Read before the call, because arguments have no fixed order of evaluation and node
            // may already be moved away when the list is built.
            const ExprNode *l = node->left.get(), *r = node->right.get();
            left = sealed(std::move(node), {l, r});
        }
        return left;
    }

    NodeP simple()
    {
        NodeP left = term();
        // Passing the tree so far as the left operand makes the operators group from the left: 10
        // - 4 - 3 is (10 - 4) - 3, which is 3.
        while (m_tok.kind == T::Plus || m_tok.kind == T::Minus || m_tok.kind == T::Or || m_tok.kind == T::Xor)
            left = binary(std::move(left), &Parser::term);
        return left;
    }

    NodeP term()
    {
        NodeP left = factor();
        while (m_tok.kind == T::Star || m_tok.kind == T::Slash || m_tok.kind == T::Div || m_tok.kind == T::Mod
               || m_tok.kind == T::And || m_tok.kind == T::Shl || m_tok.kind == T::Shr)
            left = binary(std::move(left), &Parser::factor);
        return left;
    }

    // next parses the right operand one level tighter than the operator. In 2 + 3 * 4 simple
    // passes term, which takes 3 * 4 whole before the sum is built.
    NodeP binary(NodeP left, NodeP (Parser::*next)())
    {
        auto node = std::make_unique<Binary>();
        node->col = col(m_tok);
        node->op = scriptToken(m_tok.kind);
        advance();
        node->left = std::move(left);
        node->right = (this->*next)();
        const ExprNode *l = node->left.get(), *r = node->right.get();
        return sealed(std::move(node), {l, r});
    }

    NodeP factor()
    {
        Depth guard(m_depth, col(m_tok));
        // A copy, since advance overwrites m_tok while the position and value are still needed.
        const Token t = m_tok;
        switch (t.kind) {
        case T::Int: advance(); return literal(TScriptValue(t.ival), t);
        case T::Float: advance(); return literal(TScriptValue(t.fval), t);
        case T::Str: advance(); return literal(TScriptValue(t.text), t);
        // Parentheses leave no node behind, so (Set.Field) is still a field alone to isFieldAlone.
        case T::LParen: {
            advance();
            NodeP e = expression();
            expect(T::RParen, "')'");
            return e;
        }
        case T::Minus:
        case T::Plus:
        case T::Not: {
            advance();
            auto node = std::make_unique<Unary>();
            node->col = col(t);
            node->op = t.kind;
            // Calling factor and not expression makes the sign bind tightest: -2 * 3 is (-2) * 3,
            // and not a = b is (not a) = b.
            node->operand = factor();
            const ExprNode *operand = node->operand.get();
            return sealed(std::move(node), {operand});
        }
        // Where an operand is due, "<" opens a reference; the less-than sign is taken in
        // expression, after an operand. So a < <b> is not ambiguous.
        case T::Lt: return angleReference();
        case T::Ident: return name();
        case T::LBracket: return arrayOf();
        default: fail(trExpression("Očekáván operand"), col(t));
        }
    }

    NodeP arrayOf()
    {
        const Token open = m_tok;
        advance();
        auto node = std::make_unique<ArrayOf>();
        node->col = col(open);
        // "[]" is allowed and gives an empty array.
        if (m_tok.kind != T::RBracket) {
            for (;;) {
                node->items.push_back(expression());
                if (m_tok.kind != T::Comma)
                    break;
                advance();
            }
        }
        expect(T::RBracket, "']'");
        for (const NodeP &item : node->items)
            node->height = std::max(node->height, item->height + 1);
        return sealed(std::move(node), {});
    }

    NodeP literal(TScriptValue value, const Token &t)
    {
        auto node = std::make_unique<Literal>();
        node->col = col(t);
        node->value = std::move(value);
        return node;
    }

    // <name>, <DataSet."Field">, <SUM(...)>
    NodeP angleReference()
    {
        const Token open = m_tok;
        advance();
        if (m_tok.kind != T::Ident)
            fail(trExpression("Očekáván název proměnné nebo pole"), col(m_tok));
        // Not expression, which would take the closing ">" for a comparison.
        NodeP inner = name();
        if (m_tok.kind == T::GtEq)
            m_lex.splitGreaterEqual(m_tok);
        if (m_tok.kind != T::Gt)
            fail(trExpression("Očekáváno '>'"), col(m_tok));
        advance();
        // Moves the column to the opening "<", so an error found later in binding points there.
        inner->col = col(open);
        return inner;
    }

    // A variable, a system value, DataSet."Field", DataSet.Field, a function call.
    NodeP name()
    {
        const Token t = m_tok;
        advance();
        if (m_tok.kind == T::Dot) {
            advance();
            if (m_tok.kind != T::DQStr && m_tok.kind != T::Ident)
                fail(trExpression("Očekáván název pole"), col(m_tok));
            // The data set and field are not looked up here; an unknown one raises in bind.
            auto node = std::make_unique<Reference>();
            node->col = col(t);
            node->dataSet = t.text;
            node->name = m_tok.text;
            advance();
            return node;
        }
        if (m_tok.kind == T::LParen)
            return call(t);
        // The constants are tested after the dot and the parenthesis, so True.X is still a field
        // and True(1) a call.
        if (t.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return literal(TScriptValue(true), t);
        if (t.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return literal(TScriptValue(false), t);
        if (t.text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
            return literal(TScriptValue::null(), t);
        auto node = std::make_unique<Reference>();
        node->col = col(t);
        node->name = t.text;
        return node;
    }

    NodeP call(const Token &t)
    {
        advance(); // (
        std::vector<NodeP> args;
        std::vector<QString> argTexts;
        if (m_tok.kind != T::RParen) {
            for (;;) {
                // Marks where the argument starts so that its source text can be cut out as well.
                // In SUM(A.B * 2, Band1) the start is 4 and the comma stands at column 12, so 7
                // characters are taken: A.B * 2.
                const int start = m_tok.col - 1;
                args.push_back(expression());
                argTexts.push_back(m_text.mid(start, m_tok.col - 1 - start).trimmed());
                if (m_tok.kind != T::Comma)
                    break;
                advance();
            }
        }
        expect(T::RParen, "')'");

        TReportAggregate::Function function;
        // Aggregate names are tested first, so the scope is not asked for a function called SUM or
        // MAX.
        if (TReportAggregate::functionOfName(t.text, function)) {
            // SUM(expression, Band) with the band's name last; COUNT(Band) alone.
            auto node = std::make_unique<Aggregate>();
            node->col = col(t);
            node->function = function;
            // A lone argument of COUNT is the band itself; the other functions need an expression
            // in front of it.
            const bool countOnly = function == TReportAggregate::Count && args.size() == 1;
            if ((!countOnly && args.size() != 2) || args.empty())
                fail(trExpression("Funkce %1 potřebuje výraz a název datového bandu").arg(t.text), col(t));
            // The band's name was parsed as a plain variable. Just its name is kept and the node
            // is dropped, so it is never looked up as a variable. A dotted name is refused.
            auto *band = dynamic_cast<Reference *>(args.back().get());
            if (!band || !band->dataSet.isEmpty())
                fail(trExpression("Očekáván název datového bandu"), col(t));
            node->bandName = band->name;
            // Parsed again from its text into an expression of its own, which the scope receives
            // as a shared pointer and can handle apart from this tree.
            if (!countOnly)
                node->argument = TReportExpression::parse(argTexts.front());
            return node;
        }
        // Gets its own node, because Call evaluates its arguments before calling and would run
        // both branches.
        if (t.text.compare(QLatin1String("IIF"), Qt::CaseInsensitive) == 0) {
            if (args.size() != 3)
                fail(trExpression("Funkce IIF potřebuje tři parametry"), col(t));
            auto node = std::make_unique<Iif>();
            node->col = col(t);
            node->cond = std::move(args[0]);
            node->then = std::move(args[1]);
            node->otherwise = std::move(args[2]);
            const ExprNode *c = node->cond.get(), *t = node->then.get(), *o = node->otherwise.get();
            return sealed(std::move(node), {c, t, o});
        }
        auto node = std::make_unique<Call>();
        node->col = col(t);
        node->name = t.text;
        node->args = std::move(args);
        for (const NodeP &argument : node->args)
            node->height = std::max(node->height, argument->height + 1);
        return sealed(std::move(node), {});
    }

    const QString &m_text;
    Lexer m_lex;
    Token m_tok;
    int m_offset;
    int m_depth = 0;
};

} // namespace
} // namespace kvorix::report

using namespace kvorix::report;

// Writes function on a match; otherwise leaves it as it was and returns false. Case is ignored.
bool TReportAggregate::functionOfName(const QString &name, Function &function)
{
    static const struct { const char *name; Function f; } names[] = {
        {"SUM", Sum}, {"COUNT", Count}, {"AVG", Avg}, {"MIN", Min}, {"MAX", Max},
    };
    for (const auto &n : names)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            function = n.f;
            return true;
        }
    return false;
}

// An unassigned extreme marks that no value has come yet, which add and value both test.
void TReportAggregate::reset()
{
    m_sum = 0;
    m_count = 0;
    m_extreme = TScriptValue();
    m_intOnly = true;
}

// Count goes up with each call, whatever the value. The other functions skip empty values, so the
// average of 10, empty and 20 is 15 and not 10.
void TReportAggregate::add(const TScriptValue &value, const TScriptFormatSettings &fs)
{
    if (function == Count) {
        ++m_count;
        return;
    }
    if (value.isEmpty())
        return;
    ++m_count;
    if (function == Min || function == Max) {
        // The first value is taken without comparing. Later ones have to be strictly better, so of
        // equal values the first stays.
        if (m_extreme.isUnassigned()
            || kvorix::script::variantCompare(function == Min ? Tok::Lt : Tok::Gt, value, m_extreme, fs))
            m_extreme = value;
        return;
    }
    // One value of another type turns the whole total into a floating number, even when it is a
    // whole one.
    if (value.type() != TScriptValueType::Integer)
        m_intOnly = false;
    m_sum += value.toDouble(&fs);
}

TScriptValue TReportAggregate::value() const
{
    switch (function) {
    case Count: return TScriptValue(m_count);
    case Min:
    // With no values added, Min, Max, Avg and Sum all give zero, not an empty value.
    case Max: return m_extreme.isUnassigned() ? TScriptValue(0) : m_extreme;
    case Avg: return TScriptValue(m_count ? m_sum / double(m_count) : 0.0);
    case Sum:
        // The total is kept as a double, which holds whole numbers exactly up to 2^53, about
        // 9.007e15. Below this limit the cast loses nothing: 2 and 3 give the integer 5, beyond it
        // the double is returned.
        if (m_intOnly && std::abs(m_sum) < 9.0e15)
            return TScriptValue(qint64(m_sum));
        return TScriptValue(m_sum);
    }
    return {};
}

TReportExpression::~TReportExpression() = default;

// Does not return null: a text that cannot be parsed raises, with the column counted from the
// start of this text.
std::shared_ptr<TReportExpression> TReportExpression::parse(const QString &text)
{
    std::shared_ptr<TReportExpression> e(new TReportExpression);
    e->m_text = text;
    Parser parser(e->m_text, 0);
    e->m_root = parser.parseAll();
    return e;
}

void TReportExpression::bind(TExpressionScope &scope)
{
    m_root->bind(scope);
    // Just the address is kept, so the scope's settings have to outlive later evaluations. It is
    // set after the tree has bound without raising.
    m_fs = &scope.formatSettings();
}

TScriptValue TReportExpression::evaluate() const
{
    // An expression that was never bound, such as a plain number, falls back to the default
    // settings.
    return m_root->eval(m_fs ? *m_fs : TScriptFormatSettings::defaults());
}

// Fields come in the order they are written, repeats included, and those inside aggregates count
// too: A.B + A.B gives two entries.
std::vector<std::pair<QString, QString>> TReportExpression::fieldReferences() const
{
    std::vector<std::pair<QString, QString>> out;
    m_root->collectFields(out);
    return out;
}

// Parentheses and angle brackets add no node, so <Set."Field"> qualifies; Set.Field + 0 does not.
bool TReportExpression::isFieldAlone() const
{
    const auto *reference = dynamic_cast<const kvorix::report::Reference *>(m_root.get());
    return reference && !reference->dataSet.isEmpty();
}

// True for SUM, AVG, MIN and MAX over a bare field. COUNT is left out because a number of rows is
// not a value of the field. The output is written only when the answer is true.
bool TReportExpression::totalsField(std::pair<QString, QString> &field) const
{
    const auto *total = dynamic_cast<const kvorix::report::Aggregate *>(m_root.get());
    if (!total || total->function == TReportAggregate::Count || !total->argument || !total->argument->isFieldAlone())
        return false;
    field = total->argument->fieldReferences().front();
    return true;
}

QString reportValueText(const TScriptValue &value, const TScriptFormatSettings &fs)
{
    if (value.isEmpty())
        return QString();
    if (value.type() == TScriptValueType::Boolean)
        return value.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    // A date-time of day zero is a time of day (TIME, a difference of two times):
    // shown as the time, not as 30.12.1899 with it.
    if (value.type() == TScriptValueType::DateTime && value.rawDouble() >= 0 && value.rawDouble() < 1)
        return kvorix::script::timeToStr(value.rawDouble(), fs);
    return value.toString(&fs);
}

// Gives start and length of each bracketed expression, brackets included, in ascending order and
// without overlap. "Total [A] / [B]" gives (6, 3) and (12, 3). Nested brackets stay within the
// outer span, so an array argument does not cut an expression in two.
std::vector<std::pair<int, int>> TReportTextTemplate::expressionSpans(const QString &text)
{
    std::vector<std::pair<int, int>> spans;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // Quotes have no meaning out here, so an apostrophe in the plain text does not hide a
        // bracket that follows.
        if (text.at(i) != u'[') {
            ++i;
            continue;
        }
        int depth = 0;
        int j = i;
        // Brackets within quotes are not counted, which keeps [IIF(N = 1, ']', N)] whole. A
        // doubled quote closes and at once reopens, so it needs no case of its own.
        QChar quote;
        for (; j < n; ++j) {
            const QChar c = text.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                break;
        }
        // A quote left open inside the brackets ends here as well, as the scan then runs to the
        // end.
        if (j >= n)
            break; // no closing bracket: the rest is plain text
        spans.emplace_back(i, j - i + 1);
        i = j + 1;
    }
    return spans;
}

TReportTextTemplate::TReportTextTemplate(const QString &text, bool allowExpressions) : m_source(text)
{
    // The whole text becomes one literal, brackets and all.
    if (!allowExpressions) {
        m_parts.push_back({text, nullptr});
        return;
    }
    int at = 0;
    for (const auto &[start, length] : expressionSpans(text)) {
        if (start > at)
            m_parts.push_back({text.mid(at, start - at), nullptr});
        const QString inner = text.mid(start + 1, length - 2);
        // Brackets with nothing in them are printed as they stand; parsing them would raise for an
        // empty expression.
        if (inner.trimmed().isEmpty()) {
            m_parts.push_back({text.mid(start, length), nullptr});
        } else {
            try {
                m_parts.push_back({QString(), TReportExpression::parse(inner), start + 1});
            } catch (const TReportExpressionError &e) {
                // Shifts the column from the inner text to the whole one. In "Ab [x y]" the y is
                // at column 3 of the inner text and start is 3, which gives column 7.
                throw TReportExpressionError(e.message(), e.column() + start + 1);
            }
        }
        at = start + length;
    }
    if (at < text.size())
        m_parts.push_back({text.mid(at), nullptr});
}

bool TReportTextTemplate::hasExpressions() const
{
    for (const Part &p : m_parts)
        if (p.expression)
            return true;
    return false;
}

void TReportTextTemplate::bind(TExpressionScope &scope)
{
    // Both lists run parallel to m_parts. They are cleared first, so binding to another scope
    // leaves no formatter of the earlier one behind.
    m_fieldTexts.assign(m_parts.size(), {});
    m_totalForms.assign(m_parts.size(), {});
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const Part &p = m_parts[i];
        if (!p.expression)
            continue;
        try {
            p.expression->bind(scope);
        } catch (const TReportExpressionError &e) {
            // A column of 0 or less means that no position is known, and it must not become one by
            // adding the offset.
            throw TReportExpressionError(e.message(), e.column() > 0 ? e.column() + p.start : 0);
        }
        std::pair<QString, QString> field;
        if (p.expression->isFieldAlone()) {
            field = p.expression->fieldReferences().front();
            // A field alone is printed by the scope's own text for it, if it supplies one;
            // otherwise valueText evaluates the expression.
            m_fieldTexts[i] = scope.fieldText(field.first, field.second);
        } else if (p.expression->totalsField(field)) {
            // A column's footer prints its total as the column prints its values.
            m_totalForms[i] = scope.fieldForm(field.first, field.second);
        }
    }
}

// The part has to be an expression. The field's own text goes first, then the form of the totalled
// field, then the general conversion. The size tests cover a template that was not bound, whose
// lists are empty.
QString TReportTextTemplate::valueText(size_t part, const TScriptFormatSettings &fs) const
{
    if (part < m_fieldTexts.size() && m_fieldTexts[part])
        return m_fieldTexts[part](fs);
    const TScriptValue value = m_parts[part].expression->evaluate();
    if (part < m_totalForms.size() && m_totalForms[part] && !value.isEmpty())
        return m_totalForms[part](value, fs);
    return reportValueText(value, fs);
}

// fs shapes how the results are written, while the calculation inside each expression uses the
// settings taken at bind. A template of an empty text has no parts and gives an empty string.
QString TReportTextTemplate::evaluate(const TScriptFormatSettings &fs) const
{
    if (m_parts.size() == 1 && !m_parts.front().expression)
        return m_parts.front().literal;
    QString out;
    for (size_t i = 0; i < m_parts.size(); ++i)
        out += m_parts[i].expression ? valueText(i, fs) : m_parts[i].literal;
    return out;
}
