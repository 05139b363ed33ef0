/*
 * Turns SQL text into tokens and works out what type an expression's value has, without running
 * it. tokenize cuts the text into words, names, literals and symbols that remember their
 * positions; expressionType then lets an ExpressionReader walk one range of those tokens by
 * recursive descent, folding operand types upwards through arithmetic, functionType and either.
 * Columns and subqueries are not resolved here: two callbacks from the caller give their types.
 * What the reader cannot follow is thrown as Unreadable and comes out as Unknown.
 */
#include "SQLiteExpressionType.h"

#include "TColumnMetadata.h"

#include <algorithm>
#include <initializer_list>

namespace sqliteexpr {

namespace {

// The most decimal places an Exact type carries. Products, ROUND and declared types are each cut
// to it, so either can take the larger of two scales without a limit of its own.
constexpr int kMaxScale = 18;

// Code units from 0x80 up count, so both halves of a surrogate pair stay in one word. Digits count
// as well, which is why tokenize tests for a number before it tests for a word.
bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'
        || c.unicode() >= 0x80;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The end of a run quoted by `close` that opened at pos; a doubled mark stands
// for itself unless the run is a [...] name.
qsizetype quotedEnd(QStringView s, qsizetype pos, QChar close, bool doubling, QString *inside)
{
    // The content is appended to inside and the result is the position after the closing mark:
    // 'it''s' gives it's. A run that is never closed takes the rest of the text.
    for (qsizetype i = pos + 1; i < s.size(); ++i) {
        if (s[i] != close) {
            *inside += s[i];
            continue;
        }
        if (doubling && i + 1 < s.size() && s[i + 1] == close) {
            *inside += close;
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// Null does not count as a number here, so a caller that accepts NULL has to test for it
// separately.
bool isNumber(const ExprType &t)
{
    return t.kind == ExprType::Integer || t.kind == ExprType::Exact || t.kind == ExprType::Real;
}

// The type of a binary operator's value as SQLite computes it ("/" of two
// integers an integer; "*" adds the places of exact numbers).
ExprType arithmetic(const QString &op, const ExprType &a, const ExprType &b)
{
    // NULL comes first because it makes the result NULL whatever the other operand is, even one of
    // Unknown type.
    if (a.kind == ExprType::Null || b.kind == ExprType::Null)
        return ExprType::of(ExprType::Null);
    if (op == u"&" || op == u"|" || op == u"<<" || op == u">>")
        return ExprType::of(ExprType::Integer);
    if (!isNumber(a) || !isNumber(b))
        return ExprType::of(ExprType::Unknown);
    const bool whole = a.kind == ExprType::Integer && b.kind == ExprType::Integer;
    // SQLite has no exact decimal division, so 7 / 2 stays Integer, but an Exact operand on either
    // side makes the quotient a Real.
    if (op == u"/" || op == u"%")
        return ExprType::of(whole ? ExprType::Integer : ExprType::Real);
    // Factors with 2 and 3 places give 5; 12 and 10 would give 22 and are cut to 18. Two integers,
    // or a Real on either side, go on to either.
    if (op == u"*" && !whole && a.kind != ExprType::Real && b.kind != ExprType::Real)
        return ExprType::of(ExprType::Exact, std::min(a.scale + b.scale, kMaxScale));
    return either(a, b);
}

// The type a function computes from the types of its arguments.
ExprType functionType(const QString &name, const std::vector<ExprType> &args)
{
    const QString f = name.toUpper();
    const auto one = [&] { return args.empty() ? ExprType::of(ExprType::Unknown) : args[0]; };
    // The fold starts from Null because either then returns the other type unchanged; arguments
    // that are all NULL leave it Null.
    const auto all = [&] {
        ExprType t = ExprType::of(ExprType::Null);
        for (const ExprType &a : args)
            t = either(t, a);
        return t;
    };
    const auto in = [&](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(), [&](const char *n) { return f == QLatin1String(n); });
    };
    if (in({"COUNT", "LENGTH", "OCTET_LENGTH", "INSTR", "UNICODE", "RANDOM", "SIGN", "CHANGES", "TOTAL_CHANGES",
            "LAST_INSERT_ROWID", "ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE"}))
        return ExprType::of(ExprType::Integer);
    if (in({"TOTAL", "AVG", "JULIANDAY", "PERCENT_RANK", "CUME_DIST", "SQRT", "POW", "POWER", "EXP", "LN", "LOG",
            "LOG10", "LOG2", "PI", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2", "DEGREES", "RADIANS"}))
        return ExprType::of(ExprType::Real);
    if (in({"UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "SUBSTR", "SUBSTRING", "REPLACE", "PRINTF", "FORMAT", "HEX",
            "QUOTE", "TYPEOF", "DATE", "TIME", "DATETIME", "STRFTIME", "GROUP_CONCAT", "STRING_AGG", "CHAR",
            "SOUNDEX", "ZEROBLOB", "RANDOMBLOB"}))
        return ExprType::of(ExprType::Other);
    if (f == u"SUM") {
        // A sum keeps the places of its argument. Texts are summed as numbers whose kind the
        // statement does not show, so Other becomes Unknown.
        const ExprType t = one();
        return isNumber(t) || t.kind == ExprType::Null ? t : ExprType::of(ExprType::Unknown);
    }
    if (f == u"ABS")
        return one().kind == ExprType::Other ? ExprType::of(ExprType::Unknown) : one();
    // ROUND(x, 2) over a number gives Exact with 2 places. A single argument, or places not known
    // to be above zero, falls through to Real.
    if (f == u"ROUND") {
        // SQLite rounds to a real; given the places as a literal, the column has them.
        if (args.size() == 2 && args[1].literal > 0 && isNumber(args[0]))
            return ExprType::of(ExprType::Exact, int(std::min<qint64>(args[1].literal, kMaxScale)));
        return ExprType::of(ExprType::Real);
    }
    // With one argument MIN and MAX are aggregates and keep its type, which the next list handles;
    // with several they pick one of them per row, so the type must hold them all.
    if ((f == u"MIN" || f == u"MAX") && args.size() > 1)
        return all();
    if (in({"MIN", "MAX", "NULLIF", "LIKELY", "UNLIKELY", "LIKELIHOOD", "FIRST_VALUE", "LAST_VALUE", "NTH_VALUE",
            "LAG", "LEAD"}))
        return one();
    if (in({"COALESCE", "IFNULL"}))
        return all();
    if (f == u"IIF" && args.size() == 3)
        return either(args[1], args[2]);
    return ExprType::of(ExprType::Unknown);
}

// Thrown from any depth of the reading and caught only in expressionType, so the reading methods
// need no error result and a half-read type never gets out.
struct Unreadable {};

// Reads one expression of the tokens [begin, end) and tells its type.
class ExpressionReader {
public:
    // The tokens and both callbacks are kept by reference and must outlive the reader. The limit
    // is end, not the size of the vector, since the range may be one item of a longer statement.
    ExpressionReader(QStringView text, const std::vector<Token> &tokens, size_t begin, size_t end, const RefType &ref,
                     const SubqueryType &subquery)
        : m_text(text), m_t(tokens), m_at(begin), m_end(end), m_ref(ref), m_subquery(subquery)
    {
    }

    ExprType read()
    {
        // Level 1 is the weakest operator, OR, so this reads as far as an expression can go.
        // Tokens left over mean the range is not one expression, and the type of its first part
        // must not pass for the whole.
        const ExprType t = binary(1);
        if (m_at != m_end)
            throw Unreadable();
        return t;
    }

private:
    // The test is >= because binary steps over a COLLATE name without looking at it, so m_at can
    // land one past m_end; read then rejects the expression.
    bool atEnd() const { return m_at >= m_end; }
    // Throws at the end of the range, where peekWord and peekSymbol just answer false: this one is
    // for a token that must follow, those for one that may.
    const Token &peek(size_t ahead = 0) const
    {
        if (m_at + ahead >= m_end)
            throw Unreadable();
        return m_t[m_at + ahead];
    }
    bool peekWord(const char *word, size_t ahead = 0) const { return m_at + ahead < m_end && isWord(m_t[m_at + ahead], word); }
    bool peekSymbol(const char *symbol) const { return !atEnd() && isSymbol(m_t[m_at], symbol); }
    void expectSymbol(const char *symbol)
    {
        if (!peekSymbol(symbol))
            throw Unreadable();
        ++m_at;
    }
    // Past the parenthesis that closes the one at m_at; where it begins.
    size_t skipParentheses()
    {
        expectSymbol("(");
        const size_t inside = m_at;
        // m_at also moves past the closing parenthesis, so the content runs from the returned
        // index up to, but not including, m_at - 1.
        for (int depth = 1; depth > 0; ++m_at) {
            if (atEnd())
                throw Unreadable();
            if (isSymbol(m_t[m_at], "("))
                ++depth;
            else if (isSymbol(m_t[m_at], ")"))
                --depth;
        }
        return inside;
    }

    // The comparison family: = == != <> IS IN LIKE GLOB MATCH REGEXP BETWEEN (4),
    // < <= > >= (5), the bit operators (7), + - (8), * / % (9), || -> ->> (10).
    int precedenceOf(const Token &t) const
    {
        // 0 means the token is no binary operator, which ends the loop in binary.
        if (t.kind == K::Symbol) {
            const QString &s = t.text;
            if (s == u"=" || s == u"==" || s == u"!=" || s == u"<>")
                return 4;
            if (s == u"<" || s == u"<=" || s == u">" || s == u">=")
                return 5;
            if (s == u"&" || s == u"|" || s == u"<<" || s == u">>")
                return 7;
            if (s == u"+" || s == u"-")
                return 8;
            if (s == u"*" || s == u"/" || s == u"%")
                return 9;
            if (s == u"||" || s == u"->" || s == u"->>")
                return 10;
            return 0;
        }
        if (isWord(t, "OR"))
            return 1;
        if (isWord(t, "AND"))
            return 2;
        // NOT in this list is the one after an operand, as in NOT IN or NOT NULL; a leading NOT is
        // taken by binary at level 3.
        for (const char *w : {"IS", "IN", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN", "ISNULL", "NOTNULL", "NOT"})
            if (isWord(t, w))
                return 4;
        if (isWord(t, "COLLATE"))
            return 11;
        return 0;
    }

    // Precedence climbing: least is the weakest operator this call may take, and the right side is
    // read one level higher, so equal operators group to the left. In 1 + 2 * 3 the right side of
    // + (8) is read with least 9 and takes the * (9). In 8 - 2 - 1 that call stops at the second
    // minus, which the loop here folds next.
    ExprType binary(int least)
    {
        ExprType left;
        // NOT binds weaker than a comparison and stronger than AND: in NOT a = b AND c its operand
        // is a = b, and the loop below goes on with AND.
        if (peekWord("NOT") && least <= 3) {
            ++m_at;
            binary(3);
            left = ExprType::of(ExprType::Integer);
        } else {
            left = unary();
        }
        while (!atEnd()) {
            const Token &op = peek();
            const int precedence = precedenceOf(op);
            if (precedence == 0 || precedence < least)
                break;
            ++m_at;
            if (precedence == 11) { // COLLATE name: the same value
                ++m_at;
                continue;
            }
            // The word comparisons have right sides of their own shapes, so comparison consumes
            // them itself; = and its kin take the ordinary path.
            if (precedence == 4 && op.kind == K::Word) {
                left = comparison(op);
                continue;
            }
            const ExprType right = binary(precedence + 1);
            // Levels 1 to 5 are logic and comparisons, which give 0, 1 or NULL whatever their
            // operands. Of the JSON operators -> gives text, while ->> gives a number or a text
            // depending on the data, hence Unknown.
            if (precedence <= 5)
                left = ExprType::of(ExprType::Integer);
            else if (op.text == u"||" || op.text == u"->")
                left = ExprType::of(ExprType::Other);
            else if (op.text == u"->>")
                left = ExprType::of(ExprType::Unknown);
            else
                left = arithmetic(op.text, left, right);
        }
        return left;
    }

    // The rest of a comparison whose word was read: always 0, 1 or NULL.
    ExprType comparison(const Token &word)
    {
        if (isWord(word, "ISNULL") || isWord(word, "NOTNULL"))
            return ExprType::of(ExprType::Integer);
        if (isWord(word, "NOT")) {
            if (peekWord("NULL")) {
                ++m_at;
                return ExprType::of(ExprType::Integer);
            }
            return comparison(m_t[m_at++]);
        }
        if (isWord(word, "IS")) {
            if (peekWord("NOT"))
                ++m_at;
            // Both words are required, so DISTINCT without FROM is still read as an operand.
            if (peekWord("DISTINCT") && peekWord("FROM", 1))
                m_at += 2;
        } else if (isWord(word, "IN")) {
            // The list or subquery is stepped over unread, so columns named in it are never asked
            // of m_ref; they could not change the result.
            if (peekSymbol("("))
                skipParentheses();
            else
                reference();
            return ExprType::of(ExprType::Integer);
        } else if (isWord(word, "BETWEEN")) {
            // Level 5 stops before AND, which leaves it to BETWEEN; the upper bound is read by the
            // shared call below. In x BETWEEN 1 AND 5 AND y the second AND goes back to the
            // caller's loop.
            binary(5);
            if (!peekWord("AND"))
                throw Unreadable();
            ++m_at;
        }
        binary(5);
        if (peekWord("ESCAPE")) {
            ++m_at;
            binary(5);
        }
        return ExprType::of(ExprType::Integer);
    }

    ExprType unary()
    {
        if (peekSymbol("-") || peekSymbol("+")) {
            ++m_at;
            const ExprType t = unary();
            // A signed text becomes a number of a kind not known here. The type is rebuilt from
            // kind and scale without the literal, so ROUND(x, -2) does not take 2 as its places.
            return t.kind == ExprType::Other ? ExprType::of(ExprType::Unknown) : ExprType::of(t.kind, t.scale);
        }
        if (peekSymbol("~")) {
            ++m_at;
            unary();
            return ExprType::of(ExprType::Integer);
        }
        return primary();
    }

    ExprType primary()
    {
        const Token &t = peek();
        switch (t.kind) {
        case K::Number: {
            ++m_at;
            // Hexadecimal is ruled out first because e is one of its digits: 0x1E is a whole
            // number, not a real with an exponent.
            const bool real = !t.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                && (t.text.contains(u'.') || t.text.contains(u'e', Qt::CaseInsensitive));
            ExprType n = ExprType::of(real ? ExprType::Real : ExprType::Integer);
            bool ok = false;
            // Separators are dropped, so 1_000 is read as 1000. The literal is set only if the
            // value fits 64 bits; functionType needs it for the places of ROUND.
            const qint64 value = QString(t.text).remove(u'_').toLongLong(&ok);
            if (!real && ok)
                n.literal = value;
            return n;
        }
        case K::String:
            ++m_at;
            return ExprType::of(ExprType::Other);
        case K::Parameter:
            ++m_at;
            return ExprType::of(ExprType::Unknown);
        case K::Symbol:
            if (t.text == u"(") {
                if (peekWord("SELECT", 1) || peekWord("WITH", 1) || peekWord("VALUES", 1)) {
                    // m_at - 1 is the closing parenthesis, so the callback gets the subquery's
                    // tokens without the pair around them.
                    const size_t inside = skipParentheses();
                    return m_subquery(inside, m_at - 1);
                }
                ++m_at;
                const ExprType inner = binary(1);
                if (peekSymbol(",")) // a row value
                    throw Unreadable();
                expectSymbol(")");
                return inner;
            }
            throw Unreadable();
        case K::Word:
        case K::Name:
            break;
        }
        // Only unquoted words can be keywords; a quoted "null" is a Name and goes on to be a
        // function or a column.
        if (t.kind == K::Word) {
            if (isWord(t, "NULL")) {
                ++m_at;
                return ExprType::of(ExprType::Null);
            }
            if (isWord(t, "TRUE") || isWord(t, "FALSE")) {
                ++m_at;
                return ExprType::of(ExprType::Integer);
            }
            if (isWord(t, "CURRENT_DATE") || isWord(t, "CURRENT_TIME") || isWord(t, "CURRENT_TIMESTAMP")) {
                ++m_at;
                return ExprType::of(ExprType::Other);
            }
            if (isWord(t, "CAST") && m_at + 1 < m_end && isSymbol(m_t[m_at + 1], "(")) {
                ++m_at;
                return cast();
            }
            if (isWord(t, "CASE")) {
                ++m_at;
                return caseExpression();
            }
            if (isWord(t, "EXISTS")) {
                ++m_at;
                skipParentheses();
                return ExprType::of(ExprType::Integer);
            }
            if (isWord(t, "RAISE"))
                throw Unreadable();
        }
        // This has to come before reference, which would take a function's name for a column and
        // leave its parenthesis unread.
        if (m_at + 1 < m_end && isSymbol(m_t[m_at + 1], "("))
            return call();
        return m_ref(reference());
    }

    // [schema.]table.column or column, as written.
    QString reference()
    {
        const Token &first = peek();
        if (first.kind != K::Word && first.kind != K::Name)
            throw Unreadable();
        ++m_at;
        qsizetype end = first.end;
        while (peekSymbol(".") && m_at + 1 < m_end
               && (m_t[m_at + 1].kind == K::Word || m_t[m_at + 1].kind == K::Name)) {
            end = m_t[m_at + 1].end;
            m_at += 2;
        }
        // Cut from the text with its quotes, so the caller can put it back into SQL unchanged and
        // use it as a key. IN and OVER call this method just to step over a name.
        return m_text.mid(first.pos, end - first.pos).toString();
    }

    ExprType cast()
    {
        expectSymbol("(");
        // The value's own type is dropped, but it must be read to bring m_at to the AS.
        binary(1);
        if (!peekWord("AS"))
            throw Unreadable();
        ++m_at;
        const qsizetype from = peek().pos;
        size_t close = m_at;
        // depth is compared before it is lowered. In CAST(x AS NUMERIC(12,2)) the first closing
        // parenthesis finds 1 and lowers it to 0, the second finds 0 and ends the loop, so
        // declared is NUMERIC(12,2).
        for (int depth = 0; close < m_end; ++close) {
            if (isSymbol(m_t[close], "("))
                ++depth;
            else if (isSymbol(m_t[close], ")") && depth-- == 0)
                break;
        }
        if (close >= m_end)
            throw Unreadable();
        const QString declared = m_text.mid(from, m_t[close].pos - from).toString();
        m_at = close + 1;
        // A type SQLite does not know gives a number of NUMERIC affinity.
        const ExprType t = ofDeclared(declared);
        return t.kind == ExprType::Unknown ? ExprType::of(ExprType::Unknown) : t;
    }

    ExprType caseExpression()
    {
        // An operand between CASE and the first WHEN is read only to get past it; like the
        // conditions, it has no part in the result's type.
        if (!peekWord("WHEN"))
            binary(1);
        // Null gives way to the first branch: THEN 1 ELSE 0.5 goes from Null to Integer to Real.
        ExprType result = ExprType::of(ExprType::Null);
        while (peekWord("WHEN")) {
            ++m_at;
            binary(1);
            if (!peekWord("THEN"))
                throw Unreadable();
            ++m_at;
            result = either(result, binary(1));
        }
        // Without ELSE a case no WHEN meets is NULL, which changes no type.
        if (peekWord("ELSE")) {
            ++m_at;
            result = either(result, binary(1));
        }
        if (!peekWord("END"))
            throw Unreadable();
        ++m_at;
        return result;
    }

    ExprType call()
    {
        const QString name = m_t[m_at].text;
        ++m_at;
        expectSymbol("(");
        std::vector<ExprType> args;
        if (peekWord("DISTINCT") || peekWord("ALL"))
            ++m_at;
        // COUNT(*) leaves args empty, which functionType allows for.
        if (peekSymbol("*")) {
            ++m_at;
        } else if (!peekSymbol(")")) {
            for (;;) {
                args.push_back(binary(1));
                if (!peekSymbol(","))
                    break;
                ++m_at;
            }
        }
        // An aggregate's own ORDER BY orders, and changes no type.
        if (peekWord("ORDER")) {
            while (!atEnd() && !peekSymbol(")"))
                ++m_at;
        }
        expectSymbol(")");
        // FILTER stands before OVER in SQLite's grammar, so the two tests must keep this order.
        // Neither clause affects the type.
        if (peekWord("FILTER")) {
            ++m_at;
            skipParentheses();
        }
        if (peekWord("OVER")) {
            ++m_at;
            if (peekSymbol("("))
                skipParentheses();
            else
                reference();
        }
        return functionType(name, args);
    }

    QStringView m_text;
    const std::vector<Token> &m_t;
    size_t m_at, m_end;
    const RefType &m_ref;
    const SubqueryType &m_subquery;
};

} // namespace

// ---- the text as SQLite reads it ---------------------------------------------

std::vector<Token> tokenize(QStringView s)
{
    static const char *const kTwoCharSymbols[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>", "->"};
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments are looked for before symbols, or their marks would come out as operators. One
        // that is never closed runs to the end of the text.
        if (c == u'-' && next == u'-') {
            const qsizetype end = s.indexOf(u'\n', i);
            i = end < 0 ? s.size() : end + 1;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            i = end < 0 ? s.size() : end + 2;
            continue;
        }
        // Starts as a one-character symbol, which the branches below widen. pos and end take in
        // any quotes, while text holds the content without them and stays empty for a parameter.
        // end must come out beyond i, since the loop goes on from there.
        Token t{K::Symbol, i, i + 1, {}};
        if (c == u'\'') {
            t.kind = K::String;
            t.end = quotedEnd(s, i, c, true, &t.text);
        } else if (c == u'"' || c == u'`') {
            t.kind = K::Name;
            t.end = quotedEnd(s, i, c, true, &t.text);
        } else if (c == u'[') {
            t.kind = K::Name;
            t.end = quotedEnd(s, i, u']', false, &t.text);
        } else if (isDigit(c) || (c == u'.' && isDigit(next))) {
            t.kind = K::Number;
            qsizetype e = i;
            if (c == u'0' && (next == u'x' || next == u'X')) {
                e += 2;
                while (e < s.size() && isNameChar(s[e]))
                    ++e;
            } else {
                while (e < s.size() && (isDigit(s[e]) || s[e] == u'_' || s[e] == u'.'))
                    ++e;
                // A sign belongs to the number only right after the e: 1e-3 is one token, 1-3 is
                // three.
                if (e < s.size() && (s[e] == u'e' || s[e] == u'E')) {
                    ++e;
                    if (e < s.size() && (s[e] == u'+' || s[e] == u'-'))
                        ++e;
                    while (e < s.size() && isDigit(s[e]))
                        ++e;
                }
            }
            t.end = e;
            t.text = s.mid(i, e - i).toString();
        } else if (isNameChar(c)) {
            t.kind = K::Word;
            qsizetype e = i;
            while (e < s.size() && isNameChar(s[e]))
                ++e;
            t.end = e;
            t.text = s.mid(i, e - i).toString();
        } else if (c == u'?' || ((c == u':' || c == u'@' || c == u'$' || c == u'#') && isNameChar(next))) {
            t.kind = K::Parameter;
            qsizetype e = i + 1;
            while (e < s.size() && isNameChar(s[e]))
                ++e;
            t.end = e;
        } else {
            for (const char *two : kTwoCharSymbols)
                if (c == QLatin1Char(two[0]) && next == QLatin1Char(two[1]))
                    t.end = i + 2;
            // The table above has already matched ->, so the longer symbol is tested last and
            // overrides it.
            if (c == u'-' && next == u'>' && i + 2 < s.size() && s[i + 2] == u'>')
                t.end = i + 3; // ->>
            t.text = s.mid(i, t.end - i).toString();
        }
        i = t.end;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == K::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token &t, const char *symbol)
{
    return t.kind == K::Symbol && t.text == QLatin1String(symbol);
}

// ---- what an expression computes ---------------------------------------------

ExprType either(const ExprType &a, const ExprType &b)
{
    // Null gives way to the other type, so a NULL in one branch of a CASE does not hide what the
    // others give.
    if (a.kind == ExprType::Null)
        return b;
    if (b.kind == ExprType::Null)
        return a;
    // A text holds a number as well as a text; a date or bytes beside a
    // number are shown as texts too.
    if ((a.kind == ExprType::Other && (b.kind == ExprType::Other || isNumber(b)))
        || (b.kind == ExprType::Other && isNumber(a)))
        return ExprType::of(ExprType::Other);
    // An Unknown on either side ends here, even beside a text; only Null has already given way to
    // it.
    if (!isNumber(a) || !isNumber(b))
        return ExprType::of(ExprType::Unknown);
    // A Real beside an Exact drops the places, since a real has no fixed number of them.
    if (a.kind == ExprType::Real || b.kind == ExprType::Real)
        return ExprType::of(ExprType::Real);
    if (a.kind == ExprType::Integer && b.kind == ExprType::Integer)
        return ExprType::of(ExprType::Integer);
    // Places of 2 and 4 give 4, enough for the values of both.
    return ExprType::of(ExprType::Exact, std::max(a.scale, b.scale));
}

ExprType ofDeclared(const QString &declared)
{
    int size = 0, scale = 0;
    switch (typeFromDeclaredType(declared, &size, &scale)) {
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt: case TFieldType::Word:
    case TFieldType::Boolean:
        return ExprType::of(ExprType::Integer);
    case TFieldType::BCD:
        // Brings the scale into the range the rest of the code relies on: -1 becomes 0 and 30
        // becomes 18.
        return ExprType::of(ExprType::Exact, std::clamp(scale, 0, kMaxScale));
    case TFieldType::Float: case TFieldType::Currency:
        return ExprType::of(ExprType::Real);
    case TFieldType::Unknown:
        return ExprType::of(ExprType::Unknown);
    default:
        return ExprType::of(ExprType::Other);
    }
}

ExprType expressionType(QStringView text, const std::vector<Token> &tokens, size_t begin, size_t end,
                        const RefType &ref, const SubqueryType &subquery)
{
    // An empty range ends as Unknown too, because the first peek throws. StatementReader reads
    // each item twice, first to collect the column names and then to type them. The path through
    // the tokens depends on the tokens alone, not on the types the callbacks return, so both
    // passes meet the same names; a change here must keep that.
    try {
        return ExpressionReader(text, tokens, begin, end, ref, subquery).read();
    } catch (const Unreadable &) {
        return ExprType::of(ExprType::Unknown);
    }
}

} // namespace sqliteexpr
