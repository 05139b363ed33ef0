/*
 * Turns the text of a Pascal-like script into a syntax tree by recursive descent. Control runs
 * from the program through blocks, declarations and statements down to expressions, and names are
 * stored as written without being looked up. The methods share one current token, m_tok: a parse
 * method starts with its first token there and leaves the first token it did not use. Where that
 * token cannot settle a choice, a copy of the lexer reads ahead. The first error throws
 * EScriptError and ends the parse, with no recovery. The text is read once, so a parser object
 * serves one entry call.
 */
#include "ScriptParser.h"

#include "EScriptError.h"

namespace kvorix::script {

namespace {
// Nesting deeper than this is refused, so that no source can exhaust the stack.
constexpr int kMaxDepth = 500;
// Operators of one level of an expression: a generated text of many thousand
// parts is fine; beyond this the tree of one expression would take too much
// stack to free.
constexpr int kMaxOperators = 20000;

ExprPtr makeExpr(AstExpr::Kind kind, Pos pos)
{
    auto e = std::make_unique<AstExpr>();
    e->kind = kind;
    e->pos = pos;
    return e;
}

StmtPtr makeStmt(AstStmt::Kind kind, Pos pos)
{
    auto s = std::make_unique<AstStmt>();
    s->kind = kind;
    s->pos = pos;
    return s;
}
} // namespace

// Counts one level of recursion for the life of the object. The count is raised before the
// comparison, so level 500 still passes and level 501 is refused.
Parser::Depth::Depth(Parser &p) : m_p(p)
{
    if (++m_p.m_depth > kMaxDepth)
        m_p.fail(QStringLiteral("Nesting too deep"));
}

// Gives back all levels the chain took at once. grow() raises m_added before it can throw, so the
// two counts agree even when the limit ends the parse.
Parser::Chain::~Chain()
{
    m_p.m_depth -= m_added;
}

// Each operator or selector of a chain deepens the tree as much as a bracket does.
void Parser::Chain::grow()
{
    ++m_added;
    if (++m_p.m_depth > kMaxDepth)
        m_p.fail(QStringLiteral("Nesting too deep"));
}

// Operators of one level are read in a loop, not by recursion, so Depth does not see them although
// each makes the tree one node deeper to the left. The count belongs to one Operators object, that
// is, to one call of parseExpr, parseSimple or parseTerm.
void Parser::Operators::add()
{
    if (++m_count > kMaxOperators)
        m_p.fail(QStringLiteral("Expression too long"));
}

// The lexer is built from m_source, not from the argument, so m_source must be declared before
// m_lex in the class. The first token is loaded here because the parse methods look at m_tok
// before they read on.
Parser::Parser(const QString &source) : m_source(source), m_lex(m_source)
{
    next();
}

void Parser::next()
{
    m_tok = m_lex.next();
}

// Consumes the token on a match and leaves it in place otherwise, which lets callers try one
// alternative after another.
bool Parser::accept(Tok k)
{
    if (m_tok.kind != k)
        return false;
    next();
    return true;
}

// Reports the position of the current token, not of the construct being parsed. After accept()
// that is already the following token. Callers count on this not returning: several switch cases
// and branches have no break or return after it.
void Parser::fail(const QString &message) const
{
    throw EScriptError(message, m_tok.line, m_tok.col);
}

void Parser::failExpected(const QString &what) const
{
    fail(QStringLiteral("%1 expected but %2 found").arg(what, Lexer::spell(m_tok.kind)));
}

void Parser::expect(Tok k)
{
    if (m_tok.kind != k)
        failExpected(Lexer::spell(k));
    next();
}

// The text must be copied out before next() overwrites m_tok.
QString Parser::expectIdent()
{
    if (m_tok.kind != Tok::Ident)
        failExpected(QStringLiteral("Identifier"));
    QString name = m_tok.text;
    next();
    return name;
}

// Tests for words that are special in one place and ordinary names elsewhere: forward, out,
// otherwise and on. They arrive as Ident tokens, so a script may still use them as identifiers.
bool Parser::atIdent(const char *word) const
{
    return m_tok.kind == Tok::Ident && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// ---- program and declarations ---------------------------------------------

AstProgram Parser::parseProgram()
{
    AstProgram program;
    if (accept(Tok::Program)) {
        expectIdent();
        expect(Tok::Semi);
    }
    if (accept(Tok::Uses)) {
        // Units of the compiled language; the script's routines are all built in.
        do {
            if (at(Tok::Str))
                fail(QStringLiteral("Including script files is not supported"));
            expectIdent();
            while (accept(Tok::Dot))
                expectIdent();
        } while (accept(Tok::Comma));
        expect(Tok::Semi);
    }
    parseBlock(program.block, true);
    if (program.block.body) {
        // "end." closes the program; "end" alone at the end of the text is taken too.
        if (!accept(Tok::Dot) && !at(Tok::End))
            failExpected(QStringLiteral("'.'"));
    }
    if (!at(Tok::End))
        fail(QStringLiteral("Unexpected text after the end of the program"));
    return program;
}

// Declaration sections may come in any order and may repeat; the loop stops at the first token
// that starts none. A routine's block must have a body, while the top-level block may end without
// one.
void Parser::parseBlock(AstBlock &block, bool topLevel)
{
    for (;;) {
        if (at(Tok::Const)) {
            next();
            parseConstSection(block);
        } else if (at(Tok::Var)) {
            next();
            parseVarSection(block);
        } else if (at(Tok::Type)) {
            next();
            parseTypeSection(block);
        } else if (at(Tok::Function) || at(Tok::Procedure)) {
            AstDecl d;
            d.kind = AstDecl::Kind::Routine;
            // The declaration is placed at the keyword, while parseHeading places the routine at
            // its name.
            d.pos = pos();
            d.routine = parseHeading();
            expect(Tok::Semi);
            // Looked for after the semicolon of the heading. A forward routine gets no block, so
            // code that walks the tree must test the flag or the pointer before using it.
            if (atIdent("forward")) {
                next();
                expect(Tok::Semi);
                d.routine->forward = true;
            } else {
                d.routine->block = std::make_unique<AstBlock>();
                parseBlock(*d.routine->block, false);
                if (!d.routine->block->body)
                    failExpected(QStringLiteral("BEGIN"));
                expect(Tok::Semi);
            }
            block.decls.push_back(std::move(d));
        } else if (at(Tok::Label) || at(Tok::Goto)) {
            fail(QStringLiteral("Labels and GOTO are not supported"));
        } else if (at(Tok::Class) || at(Tok::Record) || at(Tok::Constructor) || at(Tok::Destructor)) {
            fail(QStringLiteral("Declaring classes and records is not supported"));
        } else {
            break;
        }
    }
    if (at(Tok::Begin)) {
        block.body = parseCompound();
    } else if (!topLevel) {
        failExpected(QStringLiteral("BEGIN"));
    } else if (!at(Tok::End) && !at(Tok::Dot)) {
        failExpected(QStringLiteral("BEGIN"));
    }
}

// A section needs at least one entry and goes on as long as the next token is an identifier, so a
// keyword ends it. The var and type sections follow the same rule.
void Parser::parseConstSection(AstBlock &block)
{
    do {
        AstDecl d;
        d.kind = AstDecl::Kind::Const;
        d.pos = pos();
        // The position was read beforehand because expectIdent moves on to the next token.
        d.names.push_back({expectIdent(), d.pos});
        if (accept(Tok::Colon))
            d.type = parseType();
        expect(Tok::Eq);
        // An untyped constant passes null, which parseConstValue treats like a named type: nothing
        // is known about its shape.
        d.value = parseConstValue(d.type.get());
        expect(Tok::Semi);
        block.decls.push_back(std::move(d));
    } while (at(Tok::Ident));
}

void Parser::parseVarSection(AstBlock &block)
{
    do {
        AstDecl d;
        d.kind = AstDecl::Kind::Var;
        d.pos = pos();
        // Names sharing a type stay in one declaration: "a, b: Integer" gives a single AstDecl
        // with two names, each with its own position.
        do {
            const Pos p = pos();
            d.names.push_back({expectIdent(), p});
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        d.type = parseType();
        if (accept(Tok::Eq)) {
            if (d.names.size() > 1)
                fail(QStringLiteral("Only one variable can be initialized"));
            d.value = parseConstValue(d.type.get());
        }
        expect(Tok::Semi);
        block.decls.push_back(std::move(d));
    } while (at(Tok::Ident));
}

void Parser::parseTypeSection(AstBlock &block)
{
    do {
        AstDecl d;
        d.kind = AstDecl::Kind::Type;
        d.pos = pos();
        d.names.push_back({expectIdent(), d.pos});
        expect(Tok::Eq);
        accept(Tok::Type); // "type X = type Integer" declares the same type
        d.type = parseType();
        expect(Tok::Semi);
        block.decls.push_back(std::move(d));
    } while (at(Tok::Ident));
}

// Example for array[1..2, 1..3] of Integer = ((1, 2, 3), (4, 5, 6)): at dimension 0, 0 + 1 < 2
// holds, so each inner group is parsed with the same type at dimension 1. There 1 + 1 < 2 fails,
// so 1, 2 and 3 are parsed with the element type. A value that does not open with a parenthesis is
// read as an expression, even for an array type.
ExprPtr Parser::parseConstValue(const AstType *type, size_t dimension)
{
    // The elements of an array in parentheses, a nested list for each further
    // dimension. The kind of a named type is not known here: a group in
    // parentheses holding several elements is a list (an expression in
    // parentheses never holds a comma of its own).
    const bool array = type && type->kind == AstType::Kind::Array;
    const bool named = !type || type->kind == AstType::Kind::Name;
    // With a declared array even "(5)" is a list of one element. With a named or absent type "(5)"
    // stays an expression, and a comma is needed to make a list.
    if (at(Tok::LParen) && (array || (named && groupHoldsList()))) {
        Depth depth(*this);
        auto list = makeExpr(AstExpr::Kind::ArrayLit, pos());
        next();
        do {
            if (array && dimension + 1 < type->bounds.size())
                list->args.push_back(parseConstValue(type, dimension + 1));
            else
                list->args.push_back(parseConstValue(array ? type->elem.get() : nullptr));
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        return list;
    }
    return parseExpr();
}

// Scans ahead on a copy of the lexer, so the parser's own position does not move. m_lex already
// stands behind the opening parenthesis, hence the depth of 1 at the start. In "(1, 2)" the comma
// is met at depth 1 and the answer is true; in "(f(1, 2))" it is met at depth 2 and ignored, and
// the answer is false.
bool Parser::groupHoldsList() const
{
    Lexer probe = m_lex;
    int depth = 1;
    for (;;) {
        const Token t = probe.next();
        switch (t.kind) {
        case Tok::LParen:
        case Tok::LBracket: ++depth; break;
        case Tok::RParen:
        case Tok::RBracket:
            if (--depth == 0)
                return false;
            break;
        case Tok::Comma:
            if (depth == 1)
                return true;
            break;
        // An unclosed group stops the scan here; the real parse then reports the error at its
        // place.
        case Tok::End:
        case Tok::Semi: return false;
        default: break;
        }
    }
}

// Reads up to the result type and leaves the semicolon to the caller, since parseBlock requires it
// and parseHeadingOnly does not. parseBlock turns constructors away before calling this, so that
// branch matters to parseHeadingOnly.
std::unique_ptr<AstRoutine> Parser::parseHeading()
{
    auto r = std::make_unique<AstRoutine>();
    r->pos = pos();
    if (accept(Tok::Function)) {
        r->isFunction = true;
    } else if (accept(Tok::Procedure)) {
    } else if (accept(Tok::Constructor)) {
        r->isConstructor = true;
    } else {
        failExpected(QStringLiteral("PROCEDURE or FUNCTION"));
    }
    r->pos = pos();
    r->name = expectIdent();
    if (at(Tok::Dot))
        fail(QStringLiteral("Declaring methods is not supported"));
    if (accept(Tok::LParen)) {
        // An empty pair of parentheses is allowed and leaves the parameter list as empty as no
        // parentheses would.
        if (!at(Tok::RParen))
            parseParams(r->params);
        expect(Tok::RParen);
    }
    if (r->isFunction) {
        expect(Tok::Colon);
        r->result = parseType();
    }
    return r;
}

// One AstParam holds a whole group: "a, b: Integer; const s: string" gives two entries, the first
// with two names that share mode, type and default value.
void Parser::parseParams(std::vector<AstParam> &params)
{
    do {
        AstParam p;
        p.pos = pos();
        if (accept(Tok::Var))
            p.mode = ParamMode::Var;
        else if (accept(Tok::Const))
            p.mode = ParamMode::Const;
        else if (atIdent("out") && m_tok.kind == Tok::Ident) {
            // "out" is a mode only when a parameter name follows it.
            Lexer probe = m_lex;
            // m_lex is already past "out", so the probe's first token is the one behind it. In
            // "out x: Integer" that is a name and "out" is the mode; in "out: Integer" it is a
            // colon and "out" is the parameter itself.
            const Token after = probe.next();
            if (after.kind == Tok::Ident) {
                next();
                p.mode = ParamMode::Out;
            }
        }
        p.pos = pos();
        do {
            p.names.push_back(expectIdent());
        } while (accept(Tok::Comma));
        if (!at(Tok::Colon))
            failExpected(QStringLiteral("':'"));
        next();
        p.type = parseType();
        if (accept(Tok::Eq))
            p.defaultValue = parseExpr();
        params.push_back(std::move(p));
    } while (accept(Tok::Semi));
}

// Decides by the first token, and for a name by the second one too. The bounds in array and
// subrange types are kept as expressions and not evaluated here.
TypePtr Parser::parseType()
{
    Depth depth(*this);
    auto t = std::make_unique<AstType>();
    t->pos = pos();
    // The word is accepted and leaves no trace in the tree.
    accept(Tok::Packed);
    if (accept(Tok::Array)) {
        if (accept(Tok::LBracket)) {
            t->kind = AstType::Kind::Array;
            do {
                // Several ranges in one pair of brackets become several entries of bounds, in
                // written order; parseConstValue relies on their number for its nesting. A null
                // second part marks an index given by a type.
                ExprPtr low = parseSimple();
                if (accept(Tok::DotDot)) {
                    ExprPtr high = parseSimple();
                    t->bounds.emplace_back(std::move(low), std::move(high));
                } else {
                    // array[TEnum] or array[Byte]: the whole range of an ordinal type
                    t->bounds.emplace_back(std::move(low), nullptr);
                }
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
            expect(Tok::Of);
            t->elem = parseType();
            return t;
        }
        expect(Tok::Of);
        if (accept(Tok::Const)) {
            t->kind = AstType::Kind::ArrayOfConst;
            return t;
        }
        t->kind = AstType::Kind::OpenArray; // dynamic array, or an open array parameter
        t->elem = parseType();
        return t;
    }
    if (accept(Tok::Set)) {
        expect(Tok::Of);
        t->kind = AstType::Kind::Set;
        t->elem = parseType();
        return t;
    }
    if (at(Tok::LParen)) {
        next();
        t->kind = AstType::Kind::Enum;
        do {
            t->enumNames << expectIdent();
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        return t;
    }
    if (at(Tok::Record) || at(Tok::Class))
        fail(QStringLiteral("Declaring classes and records is not supported"));
    if (at(Tok::Caret))
        fail(QStringLiteral("Pointer types are not supported"));
    if (at(Tok::Ident)) {
        // A type name, or the start of a subrange whose low bound is a constant.
        Lexer probe = m_lex;
        // In "N..10" the token after the name is "..", so the name is left unread for the subrange
        // below.
        const Token after = probe.next();
        if (after.kind != Tok::DotDot) {
            t->kind = AstType::Kind::Name;
            t->name = expectIdent();
            if (at(Tok::LBracket) && t->name.compare(u"string", Qt::CaseInsensitive) == 0) {
                // string[N]: a text of at most N characters in the compiled language; here any text.
                next();
                parseExpr();
                expect(Tok::RBracket);
            }
            return t;
        }
    }
    t->kind = AstType::Kind::Subrange;
    // Bounds use parseSimple because it stops before "=". In "var x: 1..10 = 5" parseExpr would
    // take "10 = 5" as a comparison and leave parseVarSection no initializer.
    t->low = parseSimple();
    expect(Tok::DotDot);
    t->high = parseSimple();
    return t;
}

// Entry point for a text that holds a single routine heading; the final semicolon is optional, but
// nothing may follow it.
std::unique_ptr<AstRoutine> Parser::parseHeadingOnly()
{
    auto r = parseHeading();
    accept(Tok::Semi);
    if (!at(Tok::End))
        fail(QStringLiteral("Unexpected text after the declaration"));
    return r;
}

// Entry point for a text that holds a type alone; unlike a heading, it may not end with a
// semicolon.
TypePtr Parser::parseTypeOnly()
{
    auto t = parseType();
    if (!at(Tok::End))
        fail(QStringLiteral("Unexpected text after the type"));
    return t;
}

// ---- statements -------------------------------------------------------------

StmtPtr Parser::parseCompound()
{
    auto s = makeStmt(AstStmt::Kind::Compound, pos());
    expect(Tok::Begin);
    parseStatementList(s->list, Tok::EndKw);
    expect(Tok::EndKw);
    return s;
}

// Leaves the closing token for the caller to consume. The list gets at least one entry: "begin
// end" yields one Empty statement, and "a; b; end" yields a, b and an Empty one for the place
// after the last semicolon.
void Parser::parseStatementList(std::vector<StmtPtr> &list, Tok end1, Tok end2)
{
    for (;;) {
        list.push_back(parseStatement());
        if (accept(Tok::Semi))
            continue;
        // Tok::End as end2 means that there is no second terminator, so the end of the text is an
        // error here and not a way out of the loop.
        if (at(end1) || (end2 != Tok::End && at(end2)))
            return;
        failExpected(QStringLiteral("';'"));
    }
}

// Statements that open with a keyword go to their own method. The rest begin with a designator,
// and the token after it tells an assignment from a call.
StmtPtr Parser::parseStatement()
{
    Depth depth(*this);
    switch (m_tok.kind) {
    case Tok::Begin: return parseCompound();
    case Tok::If: return parseIf();
    case Tok::Case: return parseCase();
    case Tok::For: return parseFor();
    case Tok::While: return parseWhile();
    case Tok::Repeat: return parseRepeat();
    case Tok::Try: return parseTry();
    case Tok::Raise: return parseRaise();
    case Tok::With: return parseWith();
    case Tok::Goto: fail(QStringLiteral("Labels and GOTO are not supported"));
    case Tok::Inherited: fail(QStringLiteral("INHERITED is not supported"));
    // An empty statement consumes nothing; the token belongs to the enclosing construct, which
    // checks whether it fits.
    case Tok::Semi:
    case Tok::EndKw:
    case Tok::Until:
    case Tok::Except:
    case Tok::Finally:
    case Tok::Else:
        return makeStmt(AstStmt::Kind::Empty, pos());
    case Tok::Ident:
    // A statement may open with a parenthesis, as in "(x as T).Run".
    case Tok::LParen:
        break;
    default:
        failExpected(QStringLiteral("Statement"));
    }
    const Pos p = pos();
    ExprPtr target = parseDesignator();
    if (accept(Tok::Assign)) {
        auto s = makeStmt(AstStmt::Kind::Assign, p);
        s->e1 = std::move(target);
        s->e2 = parseExpr();
        return s;
    }
    // Catches "x = 1" written for "x := 1", so that the message names the missing ":=" and not a
    // semicolon.
    if (at(Tok::Eq))
        failExpected(QStringLiteral("':='"));
    // A bare name is a call too, so e1 may be a Name or Member expression and need not be a Call.
    auto s = makeStmt(AstStmt::Kind::Call, p);
    s->e1 = std::move(target);
    return s;
}

StmtPtr Parser::parseIf()
{
    auto s = makeStmt(AstStmt::Kind::If, pos());
    next();
    s->e1 = parseExpr();
    expect(Tok::Then);
    s->s1 = parseStatement();
    // The innermost open IF takes the ELSE: in "if a then if b then x else y" it goes with b. A
    // semicolon before ELSE ends the IF, and inside CASE such an ELSE becomes the else part of the
    // CASE.
    if (accept(Tok::Else))
        s->s2 = parseStatement();
    return s;
}

// Labels of a branch are expressions or Range nodes: "1, 3..5: x" gives one branch with the label
// 1 and a range from 3 to 5. Overlapping or repeated labels are not checked here.
StmtPtr Parser::parseCase()
{
    auto s = makeStmt(AstStmt::Kind::Case, pos());
    next();
    s->e1 = parseExpr();
    expect(Tok::Of);
    while (!at(Tok::Else) && !at(Tok::EndKw) && !atIdent("otherwise")) {
        AstCaseBranch b;
        do {
            ExprPtr label = parseExpr();
            if (at(Tok::DotDot)) {
                auto range = makeExpr(AstExpr::Kind::Range, label->pos);
                next();
                range->a = std::move(label);
                range->b = parseExpr();
                label = std::move(range);
            }
            b.labels.push_back(std::move(label));
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        b.stmt = parseStatement();
        s->branches.push_back(std::move(b));
        // Without a semicolon no further branch can follow, just the else part or END.
        if (!accept(Tok::Semi))
            break;
    }
    // The comma expression consumes "otherwise" once it has matched, as accept() does for ELSE.
    // The else part may hold several statements without BEGIN, so it is wrapped in a Compound
    // node.
    if (accept(Tok::Else) || (atIdent("otherwise") && (next(), true))) {
        s->hasElse = true;
        auto elsePart = makeStmt(AstStmt::Kind::Compound, pos());
        parseStatementList(elsePart->list, Tok::EndKw);
        s->s2 = std::move(elsePart);
    }
    expect(Tok::EndKw);
    return s;
}

// The loop variable is a plain identifier stored as a Name expression. e2 holds the start value,
// e3 the final value, and down tells the direction.
StmtPtr Parser::parseFor()
{
    auto s = makeStmt(AstStmt::Kind::For, pos());
    next();
    auto var = makeExpr(AstExpr::Kind::Name, pos());
    var->text = expectIdent();
    s->e1 = std::move(var);
    if (at(Tok::In))
        fail(QStringLiteral("FOR ... IN is not supported"));
    expect(Tok::Assign);
    s->e2 = parseExpr();
    if (accept(Tok::Downto))
        s->down = true;
    else
        expect(Tok::To);
    s->e3 = parseExpr();
    expect(Tok::Do);
    s->s1 = parseStatement();
    return s;
}

StmtPtr Parser::parseWhile()
{
    auto s = makeStmt(AstStmt::Kind::While, pos());
    next();
    s->e1 = parseExpr();
    expect(Tok::Do);
    s->s1 = parseStatement();
    return s;
}

// UNTIL closes the list, so several statements need no BEGIN and END. The condition follows the
// body in the text and goes to e1.
StmtPtr Parser::parseRepeat()
{
    auto s = makeStmt(AstStmt::Kind::Repeat, pos());
    next();
    parseStatementList(s->list, Tok::Until);
    expect(Tok::Until);
    s->e1 = parseExpr();
    return s;
}

// list holds the protected statements. list2 is the FINALLY part, or the EXCEPT part when there
// are no handlers, or the ELSE part after handlers. hasElse tells the last case from the others.
StmtPtr Parser::parseTry()
{
    const Pos p = pos();
    next();
    // Collected apart from a node because the kind of the statement is known only when FINALLY or
    // EXCEPT is reached.
    std::vector<StmtPtr> body;
    parseStatementList(body, Tok::Except, Tok::Finally);
    if (accept(Tok::Finally)) {
        auto s = makeStmt(AstStmt::Kind::TryFinally, p);
        s->list = std::move(body);
        parseStatementList(s->list2, Tok::EndKw);
        expect(Tok::EndKw);
        return s;
    }
    expect(Tok::Except);
    auto s = makeStmt(AstStmt::Kind::TryExcept, p);
    s->list = std::move(body);
    // As the first word of the EXCEPT part, "on" starts a handler even if the script has something
    // of that name.
    if (atIdent("on")) {
        while (atIdent("on")) {
            AstHandler h;
            h.pos = pos();
            next();
            h.classPos = pos();
            // The first name is a variable only if a colon follows. "on E: EFail do" gives varName
            // E and className EFail; "on EFail do" leaves varName empty. classPos moves along to
            // the class name in the first form.
            QString first = expectIdent();
            if (accept(Tok::Colon)) {
                h.varName = first;
                h.classPos = pos();
                h.className = expectIdent();
            } else {
                h.className = first;
            }
            expect(Tok::Do);
            h.stmt = parseStatement();
            s->handlers.push_back(std::move(h));
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::Else)) {
            s->hasElse = true;
            parseStatementList(s->list2, Tok::EndKw);
        }
    } else {
        parseStatementList(s->list2, Tok::EndKw);
    }
    expect(Tok::EndKw);
    return s;
}

StmtPtr Parser::parseRaise()
{
    auto s = makeStmt(AstStmt::Kind::Raise, pos());
    next();
    // A RAISE without an operand leaves e1 null. These are the same six tokens that parseStatement
    // takes for an empty statement, so a new terminator has to be added in both places.
    if (!at(Tok::Semi) && !at(Tok::EndKw) && !at(Tok::Else) && !at(Tok::Until) && !at(Tok::Except)
        && !at(Tok::Finally))
        s->e1 = parseExpr();
    return s;
}

// "with a, b do" becomes one node with both objects in written order, not two nested statements.
StmtPtr Parser::parseWith()
{
    auto s = makeStmt(AstStmt::Kind::With, pos());
    next();
    do {
        s->withObjects.push_back(parseExpr());
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    s->s1 = parseStatement();
    return s;
}

// ---- expressions --------------------------------------------------------------

ExprPtr Parser::parseExpr()
{
    // A pair of parentheses takes three levels, one each here, in parseSimple and in parseFactor,
    // so the limit of 500 is reached near 165 nested pairs.
    Depth depth(*this);
    Operators operators(*this);
    ExprPtr left = parseSimple();
    // Relations chain from the left as in compiled Pascal: a > b = t is (a > b) = t.
    while (at(Tok::Eq) || at(Tok::NotEq) || at(Tok::Lt) || at(Tok::Gt) || at(Tok::LtEq) || at(Tok::GtEq)
           || at(Tok::In) || at(Tok::Is)) {
        operators.add();
        left = binary(std::move(left), &Parser::parseSimple);
    }
    return left;
}

ExprPtr Parser::parseSimple()
{
    Depth depth(*this);
    Operators operators(*this);
    // A leading sign belongs to the first factor, as "not" does: -1 and 255 is (-1) and 255.
    ExprPtr left = parseTerm();
    while (at(Tok::Plus) || at(Tok::Minus) || at(Tok::Or) || at(Tok::Xor)) {
        operators.add();
        left = binary(std::move(left), &Parser::parseTerm);
    }
    return left;
}

// "left op operand" with the operator at the current token.
ExprPtr Parser::binary(ExprPtr left, ExprPtr (Parser::*operand)())
{
    // The node takes the position of its left operand, not of the operator, and must read it
    // before left is moved away. The operand method is the next tighter level, which groups from
    // the left: a - b - c is (a - b) - c.
    auto e = makeExpr(AstExpr::Kind::Binary, left->pos);
    e->op = m_tok.kind;
    next();
    e->a = std::move(left);
    e->b = (this->*operand)();
    return e;
}

ExprPtr Parser::parseTerm()
{
    Operators operators(*this);
    ExprPtr left = parseFactor();
    while (at(Tok::Star) || at(Tok::Slash) || at(Tok::Div) || at(Tok::Mod) || at(Tok::And) || at(Tok::Shl)
           || at(Tok::Shr) || at(Tok::As)) {
        operators.add();
        left = binary(std::move(left), &Parser::parseFactor);
    }
    return left;
}

// Literals return at once, so no selector can follow them; names and parentheses go through
// parseDesignator, which reads the selectors.
ExprPtr Parser::parseFactor()
{
    Depth depth(*this);
    const Pos p = pos();
    switch (m_tok.kind) {
    case Tok::Int: {
        auto e = makeExpr(AstExpr::Kind::Int, p);
        e->ival = m_tok.ival;
        next();
        return e;
    }
    case Tok::Float: {
        auto e = makeExpr(AstExpr::Kind::Float, p);
        e->fval = m_tok.fval;
        next();
        return e;
    }
    case Tok::Str: {
        auto e = makeExpr(AstExpr::Kind::Str, p);
        e->text = m_tok.text;
        next();
        return e;
    }
    case Tok::Nil:
        next();
        return makeExpr(AstExpr::Kind::Nil, p);
    case Tok::Not:
    case Tok::Minus:
    case Tok::Plus: {
        auto e = makeExpr(AstExpr::Kind::Unary, p);
        e->op = m_tok.kind;
        next();
        // The operand is a whole factor with its selectors, so "-a.b" negates a.b. Signs may
        // repeat, each one taking a level of depth.
        e->a = parseFactor();
        return e;
    }
    case Tok::At: {
        auto e = makeExpr(AstExpr::Kind::Address, p);
        next();
        e->a = parseFactor();
        return e;
    }
    case Tok::LBracket: {
        auto e = makeExpr(AstExpr::Kind::SetCons, p);
        next();
        // An empty set "[]" is valid and leaves args empty.
        if (!at(Tok::RBracket)) {
            do {
                ExprPtr item = parseExpr();
                if (at(Tok::DotDot)) {
                    auto range = makeExpr(AstExpr::Kind::Range, item->pos);
                    next();
                    range->a = std::move(item);
                    range->b = parseExpr();
                    item = std::move(range);
                }
                e->args.push_back(std::move(item));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RBracket);
        return e;
    }
    case Tok::Ident:
    case Tok::LParen:
        return parseDesignator();
    case Tok::Inherited:
        fail(QStringLiteral("INHERITED is not supported"));
    default:
        failExpected(QStringLiteral("Expression"));
    }
}

// Wraps the expression read so far in a node for each selector, so the last selector ends up
// outermost: a.b[1](x) is a Call of an Index of a Member of a. Parentheses leave no node of their
// own.
ExprPtr Parser::parseDesignator()
{
    ExprPtr e;
    if (at(Tok::LParen)) {
        next();
        e = parseExpr();
        expect(Tok::RParen);
    } else {
        e = makeExpr(AstExpr::Kind::Name, pos());
        e->text = expectIdent();
    }
    Chain chain(*this);
    for (;;) {
        // Runs once more than there are selectors, so even a plain name takes one level. The
        // levels are held until the return, and arguments inside the chain are parsed on top of
        // them.
        chain.grow();
        const Pos p = pos();
        if (accept(Tok::Dot)) {
            // The dot is already consumed, so this is the position of the member name; Index and
            // Call nodes use p, the place of their opening bracket.
            auto m = makeExpr(AstExpr::Kind::Member, pos());
            m->text = expectIdent();
            m->a = std::move(e);
            e = std::move(m);
        } else if (at(Tok::LBracket)) {
            next();
            auto ix = makeExpr(AstExpr::Kind::Index, p);
            ix->a = std::move(e);
            parseArgs(ix->args, Tok::RBracket);
            // parseArgs allows an empty list, which suits f() but not a[].
            if (ix->args.empty())
                failExpected(QStringLiteral("Expression"));
            e = std::move(ix);
        } else if (at(Tok::LParen)) {
            next();
            auto call = makeExpr(AstExpr::Kind::Call, p);
            call->a = std::move(e);
            parseArgs(call->args, Tok::RParen);
            e = std::move(call);
        } else if (at(Tok::Caret)) {
            fail(QStringLiteral("Pointers are not supported"));
        } else {
            return e;
        }
    }
}

// The caller has consumed the opening bracket; this consumes the closing one. "a[1, 2]" gives one
// Index with two arguments, while "a[1][2]" gives two nested Index nodes.
void Parser::parseArgs(std::vector<ExprPtr> &args, Tok close)
{
    if (accept(close))
        return;
    do {
        ExprPtr arg = parseExpr();
        // "x:width:decimals": the compiler takes it in Str alone.
        if (at(Tok::Colon)) {
            // In "x:8:2" a is x, b is the width 8, and args holds the decimals 2; args stays empty
            // when they are left out.
            auto formatted = makeExpr(AstExpr::Kind::Formatted, pos());
            next();
            formatted->a = std::move(arg);
            formatted->b = parseExpr();
            if (accept(Tok::Colon))
                formatted->args.push_back(parseExpr());
            arg = std::move(formatted);
        }
        args.push_back(std::move(arg));
    } while (accept(Tok::Comma));
    expect(close);
}

} // namespace kvorix::script
