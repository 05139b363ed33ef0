#pragma once
// What a SQLite expression computes, read from its text as SQLite reads it
// (quotes, comments, parameters): an integer, an exact number with decimal
// places, a real, something that is no number, NULL, or unknown. The
// columns it names are typed by the caller (SQLiteComputedColumns resolves
// them through SQLite); functions, operators and literals by the rules of
// SQLite (SUM of integers an integer, AVG a real, "/" of integers an integer),
// an exact number keeping its places through SUM, MIN, COALESCE, + and -.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace sqliteexpr {

enum class K { Word, Number, String, Name, Parameter, Symbol };

struct Token {
    K kind;
    qsizetype pos, end;
    QString text; // a quoted name without its quotes; a symbol as written
};

// The tokens of a text, without blanks and comments.
std::vector<Token> tokenize(QStringView text);
bool isWord(const Token &t, const char *word);
bool isSymbol(const Token &t, const char *symbol);

struct ExprType {
    // Other: a value that is no number (a text, a date, bytes).
    enum Kind { Unknown, Null, Integer, Exact, Real, Other } kind = Unknown;
    int scale = 0;       // decimal places of an Exact
    qint64 literal = -1; // the value of a whole-number literal, for ROUND's places
    static ExprType of(Kind k, int scale = 0) { return {k, scale, -1}; }
};

// The type of values that may each be one of two (COALESCE, CASE, the selects of a UNION).
ExprType either(const ExprType &a, const ExprType &b);
// The type of a column declared so ("NUMERIC(12,2)": exact, two places).
ExprType ofDeclared(const QString &declared);

// The type of a column the expression names, as written ("p.Castka").
using RefType = std::function<ExprType(const QString &ref)>;
// The type of the single column of a subquery, given by its tokens.
using SubqueryType = std::function<ExprType(size_t begin, size_t end)>;

// The type of the expression of tokens [begin, end) of the text; Unknown
// where it cannot be read.
ExprType expressionType(QStringView text, const std::vector<Token> &tokens, size_t begin, size_t end,
                        const RefType &ref, const SubqueryType &subquery);

} // namespace sqliteexpr
