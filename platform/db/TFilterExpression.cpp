/*
 * Parses a filter text once into a tree and then tests rows against it. The parser is a recursive
 * descent run by the constructor: "or" binds loosest, then "and", then "not" and parentheses, down
 * to single tests of a field. Bad syntax or too deep nesting throws EDatabaseError, so a
 * constructed expression has a complete tree. matches() walks that tree and asks the caller's
 * function for a field's value when it reaches a test on it.
 */
#include "TFilterExpression.h"

#include "TConnection.h"
#include "TDbTypes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <vector>

// AND and OR hold all their terms in one node, so that a long chain of terms
// makes a wide tree, not a deep one; only parentheses and NOT nest.
struct TFilterExpression::Node {
    enum Kind { And, Or, Not, Compare, IsNull } kind = Compare;
    std::vector<std::unique_ptr<Node>> children;
    // For an IsNull node, op is "not" or empty; for Compare it is the operator.
    QString field, op;
    QVariant constant;
    QRegularExpression pattern; // of a LIKE comparison
};

namespace {

// Deeper nesting than any filter a person writes; the parser's recursion stays
// far from the end of the stack.
constexpr int kMaxNesting = 200;

// A LIKE pattern: "*" and "%" stand for any run of characters, "?" and "_" for
// one character; everything else stands for itself.
QRegularExpression likePattern(const QString &text)
{
    // "a*.b" becomes "a.*\.b": wildcards are translated and the point is escaped to match only
    // itself.
    QString re;
    for (const QChar c : text) {
        if (c == u'*' || c == u'%')
            re += QStringLiteral(".*");
        else if (c == u'?' || c == u'_')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the pattern must cover the whole value: "ab*" matches "abc" but not "xab". The
    // dot option lets wildcards run across line breaks.
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

class Parser {
public:
    explicit Parser(const QString &text) : s(text) {}

    std::unique_ptr<TFilterExpression::Node> parse()
    {
        auto n = orExpr();
        skip();
        // Text left over after a complete expression is an error, as in "a = 1 b".
        if (i < s.size())
            fail();
        return n;
    }

private:
    using Node = TFilterExpression::Node;
    // A reference, not a copy: the text must outlive the parser.
    const QString &s;
    int i = 0;
    int depth = 0;

    [[noreturn]] void fail() const
    {
        throw EDatabaseError(QStringLiteral("Filter expression incorrectly terminated: %1").arg(s));
    }
    void enter()
    {
        // Each successful enter() is paired with a --depth once the nested part is read. A throw
        // skips that, but it also ends the parse.
        if (++depth > kMaxNesting)
            throw EDatabaseError(QStringLiteral("Filter expression nested deeper than %1 levels").arg(kMaxNesting));
    }
    void skip()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    bool keyword(const char *word)
    {
        skip();
        const int n = int(qstrlen(word));
        if (s.mid(i, n).compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return false;
        // Requires a whole word, so a field named "order" is not taken for "or". On a mismatch
        // only white space has been passed, and the caller can try something else.
        if (i + n < s.size() && (s[i + n].isLetterOrNumber() || s[i + n] == QLatin1Char('_')))
            return false;
        i += n;
        return true;
    }
    // Terms joined by one operator: "a or b or c" is one node of three terms.
    std::unique_ptr<Node> chain(Node::Kind kind, const char *word, std::unique_ptr<Node> (Parser::*term)())
    {
        // A single term is returned as it is, without a node around it.
        auto first = (this->*term)();
        if (!keyword(word))
            return first;
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->children.push_back(std::move(first));
        do
            n->children.push_back((this->*term)());
        while (keyword(word));
        return n;
    }
    // "a=1 or b=2 and c=3" gives Or(a=1, And(b=2, c=3)), because each term of the "or" is a whole
    // "and" chain.
    std::unique_ptr<Node> orExpr() { return chain(Node::Or, "or", &Parser::andExpr); }
    std::unique_ptr<Node> andExpr() { return chain(Node::And, "and", &Parser::factor); }
    std::unique_ptr<Node> factor()
    {
        // Applies to the next factor only: "not a=1 and b=2" is And(Not(a=1), b=2). The word is
        // tried before names, so a field called "not" needs brackets.
        if (keyword("not")) {
            enter();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->children.push_back(factor());
            --depth;
            return n;
        }
        skip();
        if (i < s.size() && s[i] == QLatin1Char('(')) {
            enter();
            ++i;
            auto n = orExpr();
            skip();
            if (i >= s.size() || s[i] != QLatin1Char(')'))
                fail();
            ++i;
            --depth;
            return n;
        }
        auto n = std::make_unique<Node>();
        n->field = name();
        if (keyword("is")) {
            n->kind = Node::IsNull;
            n->op = keyword("not") ? QStringLiteral("not") : QString();
            if (!keyword("null"))
                fail();
            return n;
        }
        n->op = op();
        n->constant = constant();
        // Compiled once while parsing, so testing many rows does not rebuild the pattern.
        if (n->op == QLatin1String("like"))
            n->pattern = likePattern(n->constant.toString());
        return n;
    }
    QString name()
    {
        skip();
        // Brackets admit names with spaces or keywords, up to the first "]": "[Order No] = 5"
        // yields Order No.
        if (i < s.size() && s[i] == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                fail();
            QString n = s.mid(i + 1, end - i - 1);
            i = end + 1;
            return n;
        }
        const int start = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('.')))
            ++i;
        if (i == start)
            fail();
        return s.mid(start, i - start);
    }
    QString op()
    {
        skip();
        if (keyword("like"))
            return QStringLiteral("like");
        // Longer operators come first; otherwise "<=5" would be read as "<" and fail on the "=".
        static const char *const ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char *o : ops)
            if (s.mid(i, int(qstrlen(o))) == QLatin1String(o)) {
                i += int(qstrlen(o));
                return QLatin1String(o);
            }
        fail();
    }
    int digits()
    {
        const int start = i;
        while (i < s.size() && s[i].isDigit())
            ++i;
        return i - start;
    }
    // [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point.
    QVariant number()
    {
        const int start = i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        int mantissa = digits();
        if (i < s.size() && s[i] == u'.') {
            ++i;
            mantissa += digits();
        }
        // Digits on both sides of the point are counted together, so ".5" and "5." are numbers and
        // "." is not.
        if (mantissa == 0)
            fail();
        if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
            ++i;
            if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
                ++i;
            if (digits() == 0)
                fail();
        }
        bool ok = false;
        // QString reads the C form, so the point is the decimal sign whatever the user's locale.
        const double d = s.mid(start, i - start).toDouble(&ok);
        if (!ok)
            fail();
        return d;
    }
    QVariant constant()
    {
        skip();
        if (i >= s.size())
            fail();
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString out;
            ++i;
            while (i < s.size()) {
                // A doubled quote stands for one quote character and a single one ends the text:
                // 'it''s' gives it's. The other kind of quote needs no doubling.
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        out += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    return out;
                }
                out += s[i++];
            }
            fail();
        }
        if (c == QLatin1Char('#')) {
            const int end = s.indexOf(QLatin1Char('#'), i + 1);
            if (end < 0)
                fail();
            const QDateTime dt = TConnection::parseDateTimeText(s.mid(i + 1, end - i - 1));
            if (!dt.isValid())
                fail();
            i = end + 1;
            return dt;
        }
        // A null constant makes any comparison false, so "a = null" finds no rows; "a is null"
        // does.
        if (keyword("null"))
            return QVariant();
        if (keyword("true"))
            return true;
        if (keyword("false"))
            return false;
        return number();
    }
};

// Returns a negative number, 0 or a positive number, and clears comparable when a numeric
// comparison meets a value that is no number.
int compareValues(const QVariant &a, const QVariant &b, bool *comparable)
{
    *comparable = true;
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.typeId() == QMetaType::QDateTime ? a.toDateTime() : TConnection::parseDateTimeText(a.toString());
        const QDateTime y = b.typeId() == QMetaType::QDateTime ? b.toDateTime() : TConnection::parseDateTimeText(b.toString());
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // The constant decides how to compare. For a field holding 10, n > 9 is true as numbers, but n
    // > '9' is false because the text "10" sorts before "9". A boolean field counts as 1 or 0, so
    // "= 1" and "= true" agree.
    if (b.typeId() == QMetaType::Double || b.typeId() == QMetaType::Bool) {
        bool ok = false;
        const double x = a.typeId() == QMetaType::Bool ? double(a.toBool()) : a.toDouble(&ok);
        if (a.typeId() != QMetaType::Bool && !ok) {
            *comparable = false;
            return 0;
        }
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

// And and Or stop at the first term that settles the result, so valueOf may not be asked for every
// field, and may be asked twice for one that is named twice.
bool evaluate(const TFilterExpression::Node &n, const TFilterExpression::FieldValue &valueOf)
{
    using Node = TFilterExpression::Node;
    switch (n.kind) {
    case Node::And:
        for (const auto &c : n.children)
            if (!evaluate(*c, valueOf))
                return false;
        return true;
    case Node::Or:
        for (const auto &c : n.children)
            if (evaluate(*c, valueOf))
                return true;
        return false;
    // Plain negation, not SQL's three-valued logic: "not a = 1" accepts a row where a is null,
    // while "a <> 1" rejects it.
    case Node::Not: return !evaluate(*n.children.front(), valueOf);
    // The inequality flips the null test when op is "not": a null value gives true for "is null"
    // and false for "is not null".
    case Node::IsNull: return valueOf(n.field).isNull() != (n.op == QLatin1String("not"));
    case Node::Compare: break;
    }
    const QVariant v = valueOf(n.field);
    if (v.isNull() || n.constant.isNull())
        return false;
    if (n.op == QLatin1String("like"))
        return n.pattern.match(v.toString()).hasMatch();
    bool comparable = true;
    const int c = compareValues(v, n.constant, &comparable);
    // Values that can't be compared fail every operator, "<>" included.
    if (!comparable)
        return false;
    if (n.op == QLatin1String("=")) return c == 0;
    if (n.op == QLatin1String("<>")) return c != 0;
    if (n.op == QLatin1String("<")) return c < 0;
    if (n.op == QLatin1String(">")) return c > 0;
    if (n.op == QLatin1String("<=")) return c <= 0;
    // Only ">=" is left, as op() returns no operators beyond those tested above.
    return c >= 0;
}

} // namespace

TFilterExpression::TFilterExpression(const QString &text) : m_root(Parser(text).parse()) {}
// Defaulted in this file because deleting the tree needs the full definition of Node.
TFilterExpression::~TFilterExpression() = default;
// The moved-from object is left without a tree; assign to it before calling matches() on it again.
TFilterExpression::TFilterExpression(TFilterExpression &&) noexcept = default;
TFilterExpression &TFilterExpression::operator=(TFilterExpression &&) noexcept = default;

bool TFilterExpression::matches(const FieldValue &valueOf) const
{
    return evaluate(*m_root, valueOf);
}
