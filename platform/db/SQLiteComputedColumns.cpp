#include "SQLiteComputedColumns.h"

#include "TColumnMetadata.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

// ---- the statement's text as SQLite reads it -------------------------------

enum class K { Word, Number, String, Name, Parameter, Symbol };

struct Token {
    K kind;
    qsizetype pos, end;
    QString text; // a quoted name without its quotes; a symbol as written
};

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

// ---- the type an expression computes ---------------------------------------

struct ExprType {
    // Other: a value that is no number (a text, a date, bytes).
    enum Kind { Unknown, Null, Integer, Exact, Real, Other } kind = Unknown;
    int scale = 0;           // decimal places of an Exact
    qint64 literal = -1;     // the value of a whole-number literal, for ROUND's places
    static ExprType of(Kind k, int scale = 0) { return {k, scale, -1}; }
};

bool isNumber(const ExprType &t)
{
    return t.kind == ExprType::Integer || t.kind == ExprType::Exact || t.kind == ExprType::Real;
}

constexpr int kMaxScale = 18;

// The type of values that may each be one of two (COALESCE, CASE, MIN of several).
ExprType either(const ExprType &a, const ExprType &b)
{
    if (a.kind == ExprType::Null)
        return b;
    if (b.kind == ExprType::Null)
        return a;
    if (a.kind == ExprType::Other && b.kind == ExprType::Other)
        return ExprType::of(ExprType::Other);
    if (!isNumber(a) || !isNumber(b))
        return ExprType::of(ExprType::Unknown);
    if (a.kind == ExprType::Real || b.kind == ExprType::Real)
        return ExprType::of(ExprType::Real);
    if (a.kind == ExprType::Integer && b.kind == ExprType::Integer)
        return ExprType::of(ExprType::Integer);
    return ExprType::of(ExprType::Exact, std::max(a.scale, b.scale));
}

ExprType arithmetic(const QString &op, const ExprType &a, const ExprType &b)
{
    if (a.kind == ExprType::Null || b.kind == ExprType::Null)
        return ExprType::of(ExprType::Null);
    if (op == u"&" || op == u"|" || op == u"<<" || op == u">>")
        return ExprType::of(ExprType::Integer);
    if (!isNumber(a) || !isNumber(b))
        return ExprType::of(ExprType::Unknown);
    const bool whole = a.kind == ExprType::Integer && b.kind == ExprType::Integer;
    if (op == u"/" || op == u"%")
        return ExprType::of(whole ? ExprType::Integer : ExprType::Real);
    if (op == u"*" && !whole && a.kind != ExprType::Real && b.kind != ExprType::Real)
        return ExprType::of(ExprType::Exact, std::min(a.scale + b.scale, kMaxScale));
    return either(a, b);
}

ExprType ofDeclared(const QString &declared)
{
    int size = 0, scale = 0;
    switch (typeFromDeclaredType(declared, &size, &scale)) {
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt: case TFieldType::Word:
    case TFieldType::Boolean:
        return ExprType::of(ExprType::Integer);
    case TFieldType::BCD:
        return ExprType::of(ExprType::Exact, std::clamp(scale, 0, kMaxScale));
    case TFieldType::Float: case TFieldType::Currency:
        return ExprType::of(ExprType::Real);
    case TFieldType::Unknown:
        return ExprType::of(ExprType::Unknown);
    default:
        return ExprType::of(ExprType::Other);
    }
}

// The type a function computes from the types of its arguments.
ExprType functionType(const QString &name, const std::vector<ExprType> &args)
{
    const QString f = name.toUpper();
    const auto one = [&] { return args.empty() ? ExprType::of(ExprType::Unknown) : args[0]; };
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
        const ExprType t = one();
        return isNumber(t) || t.kind == ExprType::Null ? t : ExprType::of(ExprType::Unknown);
    }
    if (f == u"ABS")
        return one().kind == ExprType::Other ? ExprType::of(ExprType::Unknown) : one();
    if (f == u"ROUND") {
        // SQLite rounds to a real; given the places as a literal, the column has them.
        if (args.size() == 2 && args[1].literal > 0 && isNumber(args[0]))
            return ExprType::of(ExprType::Exact, int(std::min<qint64>(args[1].literal, kMaxScale)));
        return ExprType::of(ExprType::Real);
    }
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

struct Unreadable {};

using RefType = std::function<ExprType(const QString &ref)>;
using SubqueryType = std::function<ExprType(size_t begin, size_t end)>;

// Reads one expression of the tokens [begin, end) and tells its type.
class ExpressionReader {
public:
    ExpressionReader(QStringView text, const std::vector<Token> &tokens, size_t begin, size_t end, const RefType &ref,
                     const SubqueryType &subquery)
        : m_text(text), m_t(tokens), m_at(begin), m_end(end), m_ref(ref), m_subquery(subquery)
    {
    }

    ExprType read()
    {
        const ExprType t = binary(1);
        if (m_at != m_end)
            throw Unreadable();
        return t;
    }

private:
    bool atEnd() const { return m_at >= m_end; }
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
        for (const char *w : {"IS", "IN", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN", "ISNULL", "NOTNULL", "NOT"})
            if (isWord(t, w))
                return 4;
        if (isWord(t, "COLLATE"))
            return 11;
        return 0;
    }

    ExprType binary(int least)
    {
        ExprType left;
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
            if (precedence == 4 && op.kind == K::Word) {
                left = comparison(op);
                continue;
            }
            const ExprType right = binary(precedence + 1);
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
            if (peekWord("DISTINCT") && peekWord("FROM", 1))
                m_at += 2;
        } else if (isWord(word, "IN")) {
            if (peekSymbol("("))
                skipParentheses();
            else
                reference();
            return ExprType::of(ExprType::Integer);
        } else if (isWord(word, "BETWEEN")) {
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
            const bool real = !t.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                && (t.text.contains(u'.') || t.text.contains(u'e', Qt::CaseInsensitive));
            ExprType n = ExprType::of(real ? ExprType::Real : ExprType::Integer);
            bool ok = false;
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
        return m_text.mid(first.pos, end - first.pos).toString();
    }

    ExprType cast()
    {
        expectSymbol("(");
        binary(1);
        if (!peekWord("AS"))
            throw Unreadable();
        ++m_at;
        const qsizetype from = peek().pos;
        size_t close = m_at;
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
        if (!peekWord("WHEN"))
            binary(1);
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

// ---- the select lists of a statement ---------------------------------------

bool endsSelectList(const Token &t)
{
    for (const char *w : {"FROM", "WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "INTERSECT",
                          "EXCEPT"})
        if (isWord(t, w))
            return true;
    return isSymbol(t, ";");
}

bool endsFromClause(const Token &t)
{
    return !isWord(t, "FROM") && endsSelectList(t);
}

class StatementReader {
public:
    StatementReader(sqlite3 *db, QStringView text) : m_db(db), m_text(text), m_t(tokenize(text)) {}

    // The type of each column of the whole statement, empty where the
    // statement cannot be read; `columns` as SQLite counts them.
    std::vector<ExprType> columnTypes(int columns) { return statementTypes(0, m_t.size(), columns); }

private:
    struct Range {
        size_t begin, end;
    };

    // Every select of a statement (a compound's too) gives its rows to the
    // same columns: each column has the type that holds the values of all.
    std::vector<ExprType> statementTypes(size_t begin, size_t end, int columns)
    {
        std::vector<ExprType> types;
        // What precedes the first SELECT outside parentheses (a WITH clause)
        // names tables the selects may read.
        size_t at = begin;
        for (int depth = 0; at < end; ++at) {
            if (isSymbol(m_t[at], "("))
                ++depth;
            else if (isSymbol(m_t[at], ")"))
                --depth;
            else if (depth == 0 && isWord(m_t[at], "SELECT"))
                break;
        }
        if (at >= end)
            return {};
        const QString with = m_text.mid(m_t[begin].pos, m_t[at].pos - m_t[begin].pos).toString();
        while (at < end && isWord(m_t[at], "SELECT")) {
            const std::vector<ExprType> core = selectTypes(at, end, with, columns);
            if (core.empty())
                return {};
            if (types.empty())
                types = core;
            else
                for (size_t i = 0; i < types.size(); ++i)
                    types[i] = either(types[i], core[i]);
            // The next select of a compound, if any.
            for (int depth = 0; at < end; ++at) {
                if (isSymbol(m_t[at], "("))
                    ++depth;
                else if (isSymbol(m_t[at], ")"))
                    --depth;
                else if (depth == 0 && (isWord(m_t[at], "UNION") || isWord(m_t[at], "INTERSECT")
                                        || isWord(m_t[at], "EXCEPT")))
                    break;
            }
            if (at < end)
                ++at;
            if (at < end && isWord(m_t[at], "ALL"))
                ++at;
        }
        return types;
    }

    // The types of one select's list at `at` (its SELECT); moves past the list.
    std::vector<ExprType> selectTypes(size_t &at, size_t end, const QString &with, int columns)
    {
        ++at;
        if (at < end && (isWord(m_t[at], "DISTINCT") || isWord(m_t[at], "ALL")))
            ++at;
        std::vector<Range> items;
        size_t itemBegin = at;
        for (int depth = 0; at < end; ++at) {
            const Token &t = m_t[at];
            if (isSymbol(t, "(")) {
                ++depth;
            } else if (isSymbol(t, ")")) {
                --depth;
            } else if (depth == 0 && isSymbol(t, ",")) {
                items.push_back({itemBegin, at});
                itemBegin = at + 1;
            } else if (depth == 0 && endsSelectList(t)) {
                break;
            }
        }
        items.push_back({itemBegin, at});
        QString from;
        if (at < end && isWord(m_t[at], "FROM")) {
            const size_t fromBegin = at;
            for (int depth = 0; at < end; ++at) {
                if (isSymbol(m_t[at], "("))
                    ++depth;
                else if (isSymbol(m_t[at], ")"))
                    --depth;
                else if (depth == 0 && endsFromClause(m_t[at]))
                    break;
            }
            const qsizetype fromEnd = at < end ? m_t[at].pos : m_t[end - 1].end;
            from = m_text.mid(m_t[fromBegin].pos, fromEnd - m_t[fromBegin].pos).toString();
        }

        // Which column each item gives: "*" and "t.*" give several, so the
        // items before the first of them count from the first column and
        // those after the last from the last one.
        std::vector<int> columnOf(items.size(), -1);
        int firstStar = -1, lastStar = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const Range &r = items[i];
            if (r.end > r.begin && isSymbol(m_t[r.end - 1], "*")) {
                if (firstStar < 0)
                    firstStar = int(i);
                lastStar = int(i);
            }
        }
        if (firstStar < 0 && int(items.size()) != columns)
            return {};
        for (size_t i = 0; i < items.size(); ++i) {
            if (firstStar < 0 || int(i) < firstStar)
                columnOf[i] = int(i);
            else if (int(i) > lastStar)
                columnOf[i] = columns - int(items.size() - i);
        }

        std::vector<ExprType> types(size_t(std::max(columns, 0)), ExprType::of(ExprType::Unknown));
        QStringList references;
        QHash<QString, ExprType> known;
        const RefType collect = [&](const QString &ref) {
            if (!references.contains(ref))
                references << ref;
            return ExprType::of(ExprType::Unknown);
        };
        const RefType resolved = [&](const QString &ref) { return known.value(ref, ExprType::of(ExprType::Unknown)); };
        const SubqueryType subquery = [&](size_t b, size_t e) {
            const std::vector<ExprType> inner = statementTypes(b, e, 1);
            return inner.size() == 1 ? inner[0] : ExprType::of(ExprType::Unknown);
        };
        // Once to learn the columns the expressions name, once to type them.
        for (const RefType *ref : {&collect, &resolved}) {
            if (ref == &resolved)
                known = declaredTypes(with, references, from);
            for (size_t i = 0; i < items.size(); ++i) {
                if (columnOf[i] < 0 || columnOf[i] >= columns)
                    continue;
                const Range r = withoutAlias(items[i]);
                try {
                    types[size_t(columnOf[i])] = ExpressionReader(m_text, m_t, r.begin, r.end, *ref, subquery).read();
                } catch (const Unreadable &) {
                    types[size_t(columnOf[i])] = ExprType::of(ExprType::Unknown);
                }
            }
        }
        return types;
    }

    // An item without its "AS name" or trailing name.
    Range withoutAlias(Range r) const
    {
        if (r.end - r.begin >= 2 && isWord(m_t[r.end - 2], "AS"))
            return {r.begin, r.end - 2};
        if (r.end - r.begin < 2)
            return r;
        const Token &last = m_t[r.end - 1];
        const Token &before = m_t[r.end - 2];
        const bool name = last.kind == K::Name
            || (last.kind == K::Word && !isWord(last, "END") && !isWord(last, "NULL") && !isWord(last, "TRUE")
                && !isWord(last, "FALSE") && !isWord(last, "CURRENT_DATE") && !isWord(last, "CURRENT_TIME")
                && !isWord(last, "CURRENT_TIMESTAMP") && !isWord(last, "ISNULL") && !isWord(last, "NOTNULL"));
        bool follows = isSymbol(before, ")") || before.kind == K::Name || before.kind == K::Number
            || before.kind == K::String;
        if (before.kind == K::Word) {
            follows = true;
            for (const char *w : {"AND", "OR", "NOT", "IS", "IN", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN",
                                  "ELSE", "THEN", "WHEN", "CASE", "COLLATE", "ESCAPE", "DISTINCT", "FROM"})
                follows = follows && !isWord(before, w);
        }
        return name && follows ? Range{r.begin, r.end - 1} : r;
    }

    // The declared types of the columns named, as SQLite resolves the names
    // in the FROM clause (a statement prepared, never run).
    QHash<QString, ExprType> declaredTypes(const QString &with, const QStringList &references, const QString &from)
    {
        QHash<QString, ExprType> types;
        if (references.isEmpty() || from.isEmpty())
            return types;
        const auto describe = [&](const QStringList &refs) {
            const QByteArray sql = (with + QStringLiteral(" SELECT ") + refs.join(QStringLiteral(", ")) + u' ' + from).toUtf8();
            sqlite3_stmt *probe = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &probe, nullptr) != SQLITE_OK || !probe) {
                sqlite3_finalize(probe);
                return false;
            }
            for (int i = 0; i < refs.size() && i < sqlite3_column_count(probe); ++i) {
                const char *declared = sqlite3_column_decltype(probe, i);
                types.insert(refs[i], declared ? ofDeclared(QString::fromUtf8(declared)) : ExprType::of(ExprType::Unknown));
            }
            sqlite3_finalize(probe);
            return true;
        };
        // One statement for all; where one name does not resolve, each alone.
        if (!describe(references))
            for (const QString &ref : references)
                describe({ref});
        return types;
    }

    sqlite3 *m_db;
    QStringView m_text;
    std::vector<Token> m_t;
};

} // namespace

void typeComputedColumns(sqlite3_stmt *stmt, QVector<TColumnInfo> &cols)
{
    const int n = std::min(sqlite3_column_count(stmt), int(cols.size()));
    std::vector<int> computed;
    for (int i = 0; i < n; ++i)
        if (!sqlite3_column_decltype(stmt, i))
            computed.push_back(i);
    if (computed.empty())
        return;
    const QString text = QString::fromUtf8(sqlite3_sql(stmt));
    const std::vector<ExprType> types = StatementReader(sqlite3_db_handle(stmt), text).columnTypes(sqlite3_column_count(stmt));
    for (int i : computed) {
        TColumnInfo &c = cols[i];
        const ExprType t = size_t(i) < types.size() ? types[size_t(i)] : ExprType::of(ExprType::Unknown);
        switch (t.kind) {
        case ExprType::Integer:
            if (!isIntegerType(c.type))
                c.type = TFieldType::LargeInt;
            c.scale = 0;
            break;
        case ExprType::Exact:
            c.type = TFieldType::BCD;
            c.scale = t.scale;
            break;
        case ExprType::Real:
            c.type = TFieldType::Float;
            c.scale = 0;
            break;
        default:
            // Nothing known of it: a whole number in its first row does not
            // make a whole-number column.
            if (isIntegerType(c.type))
                c.type = TFieldType::Float;
            break;
        }
    }
}
