#pragma once
// Parses Pascal source into the syntax tree: a program ([program X;] [uses
// ...;] declarations [begin ... end.]), or a single routine heading as host
// declarations are written ("function Pos(Sub, S: String): Integer"). Raises
// EScriptError with the position of the first fault.

#include "ScriptAst.h"

namespace kvorix::script {

class Parser {
public:
    explicit Parser(const QString &source);

    AstProgram parseProgram();
    // "function|procedure|constructor Name[(params)][: Type][;]" and nothing after it.
    std::unique_ptr<AstRoutine> parseHeadingOnly();
    // A type as declarations write it ("Integer", "array of String").
    TypePtr parseTypeOnly();

private:
    void next();
    bool at(Tok k) const { return m_tok.kind == k; }
    bool accept(Tok k);
    void expect(Tok k);
    QString expectIdent();
    bool atIdent(const char *word) const; // a directive word such as "forward" or "out"
    Pos pos() const { return {m_tok.line, m_tok.col}; }
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void failExpected(const QString &what) const;

    void parseBlock(AstBlock &block, bool topLevel);
    void parseConstSection(AstBlock &block);
    void parseVarSection(AstBlock &block);
    void parseTypeSection(AstBlock &block);
    std::unique_ptr<AstRoutine> parseHeading();
    void parseParams(std::vector<AstParam> &params);
    TypePtr parseType();
    // The value of a typed constant or an initialised variable; `dimension`
    // counts the dimensions of an array type already opened by outer lists.
    ExprPtr parseConstValue(const AstType *type, size_t dimension = 0);
    // With the current token an opening parenthesis: whether its group holds a
    // comma of its own, and so is a list rather than an expression.
    bool groupHoldsList() const;

    StmtPtr parseStatement();
    StmtPtr parseCompound();
    void parseStatementList(std::vector<StmtPtr> &list, Tok end1, Tok end2 = Tok::End);
    StmtPtr parseIf();
    StmtPtr parseCase();
    StmtPtr parseFor();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseTry();
    StmtPtr parseRaise();
    StmtPtr parseWith();

    ExprPtr parseExpr();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseDesignator();
    ExprPtr binary(ExprPtr left, ExprPtr (Parser::*operand)());
    void parseArgs(std::vector<ExprPtr> &args, Tok close);

    struct Depth {
        explicit Depth(Parser &p);
        ~Depth() { --m_p.m_depth; }
        Parser &m_p;
    };
    struct Chain {
        explicit Chain(Parser &p) : m_p(p) {}
        ~Chain();
        void grow();
        Parser &m_p;
        int m_added = 0;
    };
    // The operators of one level of an expression ("a + b + c ..."): a chain the
    // compiler walks in a loop, so it may be long without nesting deeply.
    struct Operators {
        explicit Operators(Parser &p) : m_p(p) {}
        void add();
        Parser &m_p;
        int m_count = 0;
    };

    QString m_source;
    Lexer m_lex;
    Token m_tok;
    int m_depth = 0;
};

} // namespace kvorix::script
