#pragma once
// The syntax tree of a script as the parser builds it: declarations, statements
// and expressions with their positions. Nothing is resolved here; the compiler
// turns the tree into the program that runs.

#include "ScriptLexer.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kvorix::script {

struct Pos {
    int line = 0, col = 0;
};

struct AstExpr;
struct AstStmt;
struct AstType;
using ExprPtr = std::unique_ptr<AstExpr>;
using StmtPtr = std::unique_ptr<AstStmt>;
using TypePtr = std::unique_ptr<AstType>;

struct AstExpr {
    enum class Kind {
        Int, Float, Str, Nil,
        Name,     // text
        Member,   // a.text
        Index,    // a[args]
        Call,     // a(args)
        Unary,    // op a
        Binary,   // a op b
        SetCons,  // [args]; a range element is a Range
        Range,    // a..b (inside a set constructor or a case label)
        ArrayLit, // (args): the value of a typed array constant
        Address,  // @a
        Formatted, // a:b or a:b:args[0], Str's width and decimals
    };
    Kind kind;
    Pos pos;
    qint64 ival = 0;
    double fval = 0;
    QString text;
    Tok op = Tok::End;
    ExprPtr a, b;
    std::vector<ExprPtr> args;
};

enum class ParamMode : quint8 { Value, Const, Var, Out };

struct AstType {
    enum class Kind { Name, Array, OpenArray, ArrayOfConst, Enum, Set, Subrange };
    Kind kind;
    Pos pos;
    QString name;                               // Name
    std::vector<std::pair<ExprPtr, ExprPtr>> bounds; // Array: one pair per dimension; none when dynamic
    TypePtr elem;                               // Array, OpenArray, Set
    QStringList enumNames;                      // Enum
    ExprPtr low, high;                          // Subrange
};

struct AstParam {
    Pos pos;
    QStringList names;
    ParamMode mode = ParamMode::Value;
    TypePtr type;
    ExprPtr defaultValue;
};

struct AstBlock;

struct AstRoutine {
    Pos pos;
    QString name;
    bool isFunction = false;
    bool isConstructor = false;
    std::vector<AstParam> params;
    TypePtr result;
    bool forward = false;
    std::unique_ptr<AstBlock> block; // none for a forward declaration and a heading alone
};

struct AstDecl {
    enum class Kind { Const, Var, Type, Routine };
    Kind kind;
    Pos pos;
    std::vector<std::pair<QString, Pos>> names; // Var: one or more; Const, Type: one
    TypePtr type;
    ExprPtr value;                              // Const value, Var initial value
    std::unique_ptr<AstRoutine> routine;
};

struct AstBlock {
    std::vector<AstDecl> decls;
    StmtPtr body; // a compound statement; none when the block has no statements
};

struct AstCaseBranch {
    std::vector<ExprPtr> labels;
    StmtPtr stmt;
};

struct AstHandler {
    Pos pos;
    QString varName;   // empty: "on ClassName do"
    QString className;
    Pos classPos;
    StmtPtr stmt;
};

struct AstStmt {
    enum class Kind {
        Empty, Compound, Assign, Call, If, Case, For, While, Repeat, TryExcept, TryFinally, Raise, With,
    };
    Kind kind;
    Pos pos;
    ExprPtr e1, e2, e3;               // Assign: target, value; If/While/Repeat/Case: e1; For: var, from, to; Raise: e1
    std::vector<StmtPtr> list;        // Compound, Repeat, the try part
    std::vector<StmtPtr> list2;       // the except or finally part; the else part of the handlers
    StmtPtr s1, s2;                   // If: then, else; For/While/With: body; Case: else
    bool down = false;                // For ... downto
    bool hasElse = false;             // TryExcept: an else part after the handlers; Case: else
    std::vector<AstCaseBranch> branches;
    std::vector<AstHandler> handlers; // TryExcept: "on" handlers (none: list2 is the except part)
    std::vector<ExprPtr> withObjects;
};

struct AstProgram {
    AstBlock block;
};

} // namespace kvorix::script
