#pragma once
// The nodes a compiled program is made of, built by the compiler through these
// factories. Each node is specialised for the static types of its operands
// (an Integer addition reads two 64-bit numbers and adds them; a local Integer
// variable is one slot of the current frame), so a run converts and looks up
// nothing that the compiler already knew.

#include "ScriptRuntime.h"
#include "TScriptUnit.h"

#include <bitset>
#include <cmath>
#include <functional>

namespace kvorix::script {

// Where a variable lives.
struct VarLoc {
    enum Where { Local, Global, Outer, LocalRef, OuterRef, Cell } where = Local;
    int slot = 0;
    int hops = 0;                 // Outer, OuterRef: frames to walk out
    TScriptValue *cell = nullptr; // Cell: a host variable
    bool operator==(const VarLoc &o) const
    {
        return where == o.where && slot == o.slot && hops == o.hops && cell == o.cell;
    }
};

// The slot of a variable of the current frame and of a global one, for the
// nodes specialised by where their variable lives.
struct LocalAcc {
    int slot;
    TScriptValue &get(Ctx &c) const { return c.frame->values[slot]; }
};
struct GlobalAcc {
    int slot;
    TScriptValue &get(Ctx &c) const { return c.globals[slot]; }
};

// ---- expressions ----
ExprP makeConst(const ScriptType *type, const TScriptValue &slotValue, Pos pos);
ExprP makeVar(const VarLoc &loc, const ScriptType *type, Pos pos);
// The location of a variable expression; nullptr for other expressions.
const VarLoc *varLocOf(const Expr *e);
// Whether the node is a constant value already (folding it again gains nothing).
bool isConstNode(const Expr *e);

// A value of one type as another; the compiler has checked that the
// conversion is allowed. Variant sources convert at run time.
ExprP makeConvert(ExprP e, const ScriptType *to);
// The operations on numbers of the arithmetic nodes, for statements that do
// them in place: a real result that is not finite, or a division by zero,
// raises the platform's exception; integers wrap at 64 bits.
[[noreturn]] void raiseFloatFault(double r);
[[noreturn]] void raiseFloatDivision(double x);
inline double finiteOrFault(double r)
{
    if (!std::isfinite(r)) [[unlikely]]
        raiseFloatFault(r);
    return r;
}
template <Tok Op>
inline double floatOp(double x, double y)
{
    if constexpr (Op == Tok::Plus)
        return finiteOrFault(x + y);
    else if constexpr (Op == Tok::Minus)
        return finiteOrFault(x - y);
    else if constexpr (Op == Tok::Star)
        return finiteOrFault(x * y);
    else {
        if (y == 0) [[unlikely]]
            raiseFloatDivision(x);
        return finiteOrFault(x / y);
    }
}
template <Tok Op>
inline qint64 intOp(qint64 a, qint64 b)
{
    const quint64 x = quint64(a), y = quint64(b);
    if constexpr (Op == Tok::Plus)
        return qint64(x + y);
    else if constexpr (Op == Tok::Minus)
        return qint64(x - y);
    else
        return qint64(x * y);
}
// An operation of two operands each read through its node: +, -, * and / of
// reals (Real), +, - and * of ordinals (Ordinal); their operator and operands
// are moved out (e becomes empty) for a statement that does it in place.
enum class BinaryFamily : quint8 { None, Real, Ordinal, Comparison };
BinaryFamily takeBinaryOperands(ExprP &e, Tok &op, ExprP &l, ExprP &r);
// When e is a conversion that cuts an integer to 32 bits (Integer), e becomes
// the value before it and the answer is true: the store cuts it instead.
bool takeInt32Wrap(ExprP &e);
// A static array is a value: a copy of its own wherever one is assigned or passed.
ExprP makeArrayCopy(ExprP e);
// A checked class cast or "as": raises EInvalidCast when the object is not of
// the class; nil stays nil.
ExprP makeClassCast(ExprP e, const ScriptType *to);
ExprP makeIs(ExprP e, const TScriptClass *cls);

// Arithmetic and logic on operands already converted to the operation's type
// (Integer, Float, Currency, Boolean, String, Set or Variant), with the result
// type the compiler decided.
ExprP makeArith(Tok op, ExprP l, ExprP r, const ScriptType *resultType);
ExprP makeUnary(Tok op, ExprP e);
// Comparison of two operands of the same kind.
ExprP makeCompare(Tok op, ExprP l, ExprP r);
// Text joined from parts (each String or Char typed); a part that is itself a
// join is spliced in.
ExprP makeConcat(std::vector<ExprP> parts);
// An ordinal in a set: a mask (Set type) or elements given one by one.
ExprP makeInMask(ExprP value, ExprP mask);
ExprP makeInElements(ExprP value, std::vector<std::pair<ExprP, ExprP>> elements);
// A set value from elements (ranges when second is set), as a mask.
ExprP makeSetCons(std::vector<std::pair<ExprP, ExprP>> elements, const ScriptType *setType);

ExprP makeStrIndex(ExprP str, ExprP index);
ExprP makeArrayItem(ExprP array, ExprP index, const ScriptType *itemType);
// An open array or "array of const" from items converted to its item type.
ExprP makeArrayCons(std::vector<ExprP> items, const ScriptType *arrayType);

// ---- calls ----
struct ArgSpec {
    enum Kind { Value, Ref } kind = Value;
    ExprP expr;        // Value: converted to the parameter type; Ref: an l-value
    ExprP pin;         // Ref to an array item: the array, held during the call
    const ScriptType *type = nullptr; // the parameter's type
};
ExprP makeScriptCall(Routine *routine, std::vector<ArgSpec> args, int hops, const ScriptType *resultType, Pos pos);
// Calls a routine of the program's top level from the host: arguments converted
// to the parameters (var parameters get cells of their own); the result in
// its public form.
TScriptValue callRoutine(Ctx &c, Routine &routine, const std::vector<TScriptValue> &args);

// A host routine's argument: a value converted to its declared type, or a
// variable whose value goes in and whose new value comes back (var and out).
struct HostArg {
    ExprP expr;
    const ScriptType *varType = nullptr; // var: the variable's own type
    const ScriptType *paramType = nullptr;
    bool byRef = false;
};
ExprP makeHostCall(const TScriptUnit::Function *fn, const QString &calledName, std::vector<HostArg> args,
                   const ScriptType *resultType, Pos pos);
ExprP makeMethodCall(ExprP self, const TScriptClass::Member *member, const QString &calledName,
                     std::vector<HostArg> args, const ScriptType *resultType, Pos pos);
ExprP makeConstructorCall(const TScriptClass *cls, const TScriptClass::Member *member, const QString &calledName,
                          std::vector<HostArg> args, Pos pos);
ExprP makePropertyGet(ExprP self, const TScriptClass::Member *member, std::vector<HostArg> indexes, Pos pos);
// Free, ClassName and the other members every object has.
ExprP makeObjectFree(ExprP self, Pos pos);
ExprP makeClassName(ExprP self, Pos pos);

// Built-in routines whose operands' types vary: Length, High, Low, Ord, Chr,
// Abs, Round, Trunc, Assigned, Odd, Sqr, Succ, Pred, Copy, Max, Min.
enum class Intrinsic {
    LengthStr, LengthArr, HighArr, LowArr, Ord, Chr, AbsInt, AbsFloat, AbsCurr, Round, Trunc, Assigned, Odd,
    SqrInt, SqrFloat, Succ, Pred, CopyStr, PosStr, IntToStr, UpCase, CopyArr, MaxInt, MinInt, MaxFloat, MinFloat,
};
ExprP makeIntrinsic(Intrinsic which, std::vector<ExprP> args, const ScriptType *resultType, Pos pos);

// ---- statements ----
StmtP makeExprStmt(ExprP e, Pos pos);
StmtP makeAssign(ExprP target, ExprP value, Pos pos);
// "s := s + ..." where nothing on the right can change s: appended in place.
StmtP makeAppend(ExprP target, std::vector<ExprP> parts, Pos pos);
StmtP makeStrCharAssign(ExprP str, ExprP index, ExprP ch, Pos pos);
StmtP makePropertySet(ExprP self, const TScriptClass::Member *member, std::vector<HostArg> indexes, ExprP value,
                      Pos pos);
StmtP makeBlock(std::vector<StmtP> list, Pos pos);
StmtP makeIf(ExprP cond, StmtP thenPart, StmtP elsePart, Pos pos);
StmtP makeWhile(ExprP cond, StmtP body, Pos pos);
StmtP makeRepeat(std::vector<StmtP> body, ExprP cond, Pos pos);
StmtP makeFor(ExprP var, ExprP from, ExprP to, bool down, StmtP body, Pos pos);

struct CaseLabel {
    TScriptValue low, high; // slot values (integers for ordinals, texts for strings)
};
struct CaseBranch {
    std::vector<CaseLabel> labels;
    StmtP stmt;
};
StmtP makeCase(ExprP selector, std::vector<CaseBranch> branches, StmtP elsePart, Pos pos);

struct Handler {
    const TScriptClass *cls = nullptr; // nullptr: the plain except part or the else part
    int slot = -1;                     // the handler's variable (E), a slot of the frame
    VarLoc loc;
    StmtP stmt;
};
StmtP makeTryExcept(StmtP body, std::vector<Handler> handlers, StmtP elsePart, bool hasElse, Pos pos);
StmtP makeTryFinally(StmtP body, StmtP finallyPart, Pos pos);
// raise <object>; raise alone re-raises the exception being handled.
StmtP makeRaise(ExprP object, Pos pos);
StmtP makeFlow(Flow flow, Pos pos);
// Intrinsic procedures: Inc, Dec, SetLength, Delete, Insert, FreeAndNil.
StmtP makeIncDec(ExprP var, ExprP amount, bool dec, Pos pos);
// SetLength of a text (one length) or a dynamic array (one length per
// dimension, each further one an array of arrays).
StmtP makeSetLength(ExprP var, std::vector<ExprP> lengths, Pos pos);
StmtP makeDelete(ExprP var, ExprP index, ExprP count, Pos pos);
StmtP makeInsert(ExprP source, ExprP var, ExprP index, Pos pos);
StmtP makeFreeAndNil(ExprP var, Pos pos);
// Str(X[:Width[:Decimals]], S): the number as text, right-justified to Width;
// a real number with Decimals in fixed notation, without them in exponent form.
StmtP makeStr(ExprP value, ExprP width, ExprP decimals, ExprP target, Pos pos);
// Val(S, V, Code): S read as the type of V (an integer or a real number), Code
// the position of the first character that does not belong, 0 when none.
StmtP makeVal(ExprP text, ExprP target, ExprP code, Pos pos);

// The memory an initialised slot of the type holds beyond its own value (the
// items of a static array, nested ones included).
qint64 heldBytes(const ScriptType *t);

// A value (a variant, or what a host routine gave) as a slot of the type holds
// it; raises the variant conversion error when it does not convert.
TScriptValue slotValueOf(const TScriptValue &value, const ScriptType *type, const TScriptFormatSettings &fs);

// Evaluates a constant expression at compile time (its slot value).
TScriptValue evaluateConstant(Expr &e, const TScriptFormatSettings &fs);

// The class of exception objects ("Exception") and the object for a C++
// exception caught by a script handler.
TScriptValue exceptionObject(Ctx &c, std::exception_ptr error);
// The same from the description describeException gave (no second look at the exception).
TScriptValue exceptionObject(Ctx &c, std::exception_ptr error, const QString &className, const QString &message,
                             TScriptObject *raised);
// The class name and text of any exception thrown in a run.
void describeException(std::exception_ptr error, QString &className, QString &message);
// The same, with the object of a script's own raise (none for any other exception).
void describeException(std::exception_ptr error, QString &className, QString &message, TScriptObject *&raised);

} // namespace kvorix::script
