#pragma once
// The tree a formula is parsed into, and the values its nodes compute. Used by
// the parser and the evaluation only.

#include "Formula.h"
#include "TDateTime.h"

#include <array>

// A value while a formula is evaluated.
struct TFormulaValue {
    enum Kind { Null, Boolean, Integer, Float, Date, String, Other };
    Kind kind = Null;
    bool b = false;
    qint64 i = 0;
    double f = 0; // also a date as days since 30 December 1899
    QString s;

    static TFormulaValue null() { return {}; }
    static TFormulaValue boolean(bool v)
    {
        TFormulaValue r;
        r.kind = Boolean;
        r.b = v;
        return r;
    }
    static TFormulaValue integer(qint64 v)
    {
        TFormulaValue r;
        r.kind = Integer;
        r.i = v;
        return r;
    }
    static TFormulaValue floating(double v)
    {
        TFormulaValue r;
        r.kind = Float;
        r.f = v;
        return r;
    }
    static TFormulaValue date(TDateTime v)
    {
        TFormulaValue r;
        r.kind = Date;
        r.f = v;
        return r;
    }
    static TFormulaValue string(const QString &v)
    {
        TFormulaValue r;
        r.kind = String;
        r.s = v;
        return r;
    }

    bool isNull() const { return kind == Null; }
    bool isNumber() const { return kind == Integer || kind == Float; }

    static TFormulaValue fromVariant(const QVariant &v);
    QVariant toVariant() const;
};

// Result types checked while parsing.
enum TFormulaType { ftNull = 0, ftBoolean = 1, ftNumber = 2, ftString = 3 };

// Operator codes of tokens, operators and functions.
enum TFormulaOperator {
    opNone = 0, opAdd = 1, opSubtract = 2, opMultiply = 3, opDivide = 4,
    opLess = 5, opLessEqual = 6, opGreater = 7, opGreaterEqual = 8, opEqual = 9, opNotEqual = 10,
    opAnd = 11, opOr = 12, opNot = 13, opMax = 14, opMin = 15, opAverage = 16,
    opInt = 17, opRound = 18, opTrunc = 19, opRoundToIncrement = 20, opFrac = 21,
    opDayOfWeek = 22, opDayOf = 23, opYearOf = 24, opMonthOf = 25,
    opIncDay = 26, opIncMonth = 27, opIncYear = 28,
};

struct TEvaluatorElement {
    enum Kind { Operator = 0, Condition = 1, Case = 2, CaseAlternative = 3, Constant = 4, Variable = 5,
                SQL = 6, Function = 7 };
    Kind kind = Constant;
    TFormulaType resultType = ftNull;
    int op = opNone;
    // Condition of an if; value (or range start) of a case alternative.
    TEvaluatorElement *condition = nullptr;
    bool isRange = false;
    TEvaluatorElement *secondValue = nullptr;
    // Else branch of an if; next branch of a case.
    TEvaluatorElement *elseBranch = nullptr;
    // Then branch of an if; result of a case branch.
    TEvaluatorElement *thenBranch = nullptr;
    TFormulaValue constant;
    const TEvaluatorVariable *variable = nullptr;
    int itemCount = -1;
    std::array<TEvaluatorElement *, 4> args{};
    QString sqlText;
    TConnection *connection = nullptr;
    const TEvaluatorVariablesList *variables = nullptr;
    // Left operand; operand of not and of one-operand functions; value of
    // round; selector of a case; next alternative of a case alternative.
    TEvaluatorElement *left = nullptr;
    // Right operand; operand of the unary minus; digits of round; first
    // branch of a case.
    TEvaluatorElement *right = nullptr;
    // The longest path of evaluation below and through this node (1 for a leaf),
    // which bounds how deep evaluating it recurses.
    int height = 1;
};

class TFormulaParser {
public:
    TFormulaParser(TExpressionEvaluator &owner, const QString &text);
    // The root of the whole formula; raises on any fault.
    TEvaluatorElement *parse();

private:
    enum TokenClass {
        tkEnd = 0, tkOr = 1, tkAnd = 2, tkNot = 3, tkCompare = 4, tkAddOp = 5, tkMulOp = 6, tkLeft = 7,
        tkRight = 8, tkSemicolon = 9, tkComma = 10, tkColon = 11, tkRange = 12, tkNumber = 13, tkIdent = 14,
        tkNull = 15, tkString = 16, tkSQL = 17, tkIf = 18, tkAverage = 19, tkCase = 20, tkOf = 21,
        tkOneOperand = 22, tkList = 24, tkRound = 25, tkFixed = 26,
    };

    // Lexer.
    QChar peek(int ahead = 0) const;
    QChar read();
    void nextToken();
    void readString(QChar quote);
    void readNumber(QChar first);
    void readWord(QChar first);
    void readSQLText();
    [[noreturn]] void fail(const QString &message, int position) const;
    [[noreturn]] void failHere(const QString &message) const { fail(message, m_pos); }

    // Grammar.
    TEvaluatorElement *expression();
    TEvaluatorElement *conjunction();
    TEvaluatorElement *negation();
    TEvaluatorElement *relation();
    TEvaluatorElement *sum();
    TEvaluatorElement *term();
    TEvaluatorElement *signedOperand();
    TEvaluatorElement *primary();
    TEvaluatorElement *logicalList(int op);
    TEvaluatorElement *numberList(int op, int *count);
    TEvaluatorElement *ifForm();
    TEvaluatorElement *fixedForm(int op, int argCount);
    TEvaluatorElement *roundForm();
    TEvaluatorElement *caseForm();
    TEvaluatorElement *caseBranch();

    void expect(TokenClass cls, const QString &message);
    void requireType(const TEvaluatorElement *e, TFormulaType type, int position) const;
    void requireNumeric(const TEvaluatorElement *e, bool allowString, bool allowNull, int position) const;
    TEvaluatorElement *node(TEvaluatorElement::Kind kind, TFormulaType type, int op = opNone);
    TEvaluatorElement *binary(int op, TEvaluatorElement *left, TEvaluatorElement *right, TFormulaType type);
    // Sets the height of a finished node; raises when it passes the limit.
    void seal(TEvaluatorElement *e);

    // Counts the grammar levels in progress (parentheses, functions, signs,
    // "not"s); too many raise instead of exhausting the stack.
    struct Depth {
        explicit Depth(TFormulaParser &p);
        ~Depth() { --m_p.m_depth; }
        TFormulaParser &m_p;
    };

    TExpressionEvaluator &m_owner;
    QString m_text;
    int m_pos = 0; // 1-based index of the last character read
    TokenClass m_token = tkEnd;
    int m_op = opNone;
    int m_argCount = 0;
    int m_tokenPos = 0; // position of the current token's last character
    TFormulaValue m_number;
    QString m_word; // identifier (lower-cased), string literal or SQL text
    int m_depth = 0;
};

// Computes the values of a parsed formula.
class TFormulaEvaluation {
public:
    explicit TFormulaEvaluation(TExpressionEvaluator &owner) : m_owner(owner) {}
    TFormulaValue value(const TEvaluatorElement *e);

    // Truth value of a condition: numbers and dates when not 0, Null false.
    static bool truthValue(const TFormulaValue &v);
    // The two-operand operators, max and min, with Null replaced first.
    static TFormulaValue operate(int op, TFormulaValue left, TFormulaValue right);

private:
    TFormulaValue functionValue(const TEvaluatorElement *e);
    TFormulaValue caseValue(const TEvaluatorElement *e);
    bool findCase(const TEvaluatorElement *alternative, const TFormulaValue &selector);
    TFormulaValue sqlValue(const TEvaluatorElement *e);
    double floatArg(const TEvaluatorElement *e);
    TDateTime dateArg(const TEvaluatorElement *e);

    TExpressionEvaluator &m_owner;
};

struct TExpressionEvaluator::CachedSQL {
    const TEvaluatorElement *node;
    QVariantList parameters;
    TFormulaValue result;
};
