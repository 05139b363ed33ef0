// Statements: assignments (typed, in place for texts), blocks, branches, loops,
// exception handling and the built-in procedures that change a variable.
#include "ScriptNodes.h"

#include "FormatRoutines.h"
#include "MachineNumbers.h"
#include "TScriptEngine.h"

#include <algorithm>
#include <cmath>

namespace kvorix::script {

namespace {

// ---- assignments ----

enum class Store { Int, Int32, Float, Date, Curr, Bool, Str, Value };

// Picks the one field of a slot that an assignment writes, from the static type of the target.
// Int32 is not chosen here: makeAssign changes Int to it when the value ends in a cut to 32 bits.
Store storeOf(const ScriptType *t)
{
    switch (t->kind) {
    case TypeKind::Integer:
    case TypeKind::Char:
    case TypeKind::Enum: return Store::Int;
    // A wide set lives in the slot's string, any other set in its integer.
    case TypeKind::Set: return isWideSet(t) ? Store::Str : Store::Int;
    case TypeKind::Float: return Store::Float;
    case TypeKind::DateTime: return Store::Date;
    case TypeKind::Currency: return Store::Curr;
    case TypeKind::Boolean: return Store::Bool;
    case TypeKind::String: return Store::Str;
    default: return Store::Value;
    }
}

// Writes one field of the slot and leaves its type tag alone, so the slot must already hold the
// type that S stands for. Int32 keeps the low 32 bits: 2147483648 is stored as -2147483648.
template <Store S>
inline void store(Ctx &c, Expr &value, TScriptValue &slot)
{
    if constexpr (S == Store::Int || S == Store::Curr)
        VA::i(slot) = value.evalInt(c);
    else if constexpr (S == Store::Int32) // an Integer: cut to 32 bits as it is stored
        VA::i(slot) = qint32(quint32(value.evalInt(c)));
    else if constexpr (S == Store::Float || S == Store::Date)
        VA::d(slot) = value.evalFloat(c);
    else if constexpr (S == Store::Bool)
        VA::b(slot) = value.evalBool(c);
    else if constexpr (S == Store::Str)
        VA::s(slot) = value.evalStr(c);
    else {
        // Built aside and moved in at the end: an expression that reads the variable still sees
        // its old value, and one that raises leaves the variable as it was.
        TScriptValue v;
        value.eval(c, v);
        slot = std::move(v);
    }
}

// A variable of a known place: the slot is reached directly.
template <class Acc, Store S>
struct AssignVar final : Stmt {
    Acc acc;
    ExprP value;
    Flow exec(Ctx &c) override
    {
        // Set before the value is evaluated, so that a failure in it is reported at this
        // statement.
        c.pos = pos;
        store<S>(c, *value, acc.get(c));
        return Flow::Normal;
    }
};

// A variable of a known place given the result of an operation on numbers
// whose operands are read through their nodes: the operation done here, one
// call less than the assignment of its node.
template <class Acc, Store S, Tok Op>
struct AssignBinary final : Stmt {
    Acc acc;
    ExprP l, r;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        if constexpr (S == Store::Float) {
            // Read in a statement of its own: C++ leaves the order of function arguments open, and
            // a call in the right operand may change what the left one reads.
            const double x = l->evalFloat(c);
            VA::d(acc.get(c)) = floatOp<Op>(x, r->evalFloat(c));
        } else {
            // The operation gives a 64-bit result and only the store cuts it. For an Int32 target,
            // 2147483647 + 1 gives 2147483648 here and is stored as -2147483648.
            const qint64 x = l->evalInt(c);
            const qint64 v = intOp<Op>(x, r->evalInt(c));
            VA::i(acc.get(c)) = S == Store::Int32 ? qint64(qint32(quint32(v))) : v;
        }
        return Flow::Normal;
    }
};

template <class Acc, Store S, Tok Op>
StmtP assignBinaryOf(Acc acc, ExprP l, ExprP r, Pos pos)
{
    auto n = std::make_unique<AssignBinary<Acc, S, Op>>();
    n->acc = acc;
    n->l = std::move(l);
    n->r = std::move(r);
    n->pos = pos;
    return n;
}

// Turns the operator known when compiling into a template argument, so that exec has no operator
// to look up. For a Float, whatever is not plus, minus or star is built as a division, so the
// caller may pass only these four.
template <class Acc, Store S>
StmtP assignBinaryOp(Acc acc, Tok op, ExprP l, ExprP r, Pos pos)
{
    switch (op) {
    case Tok::Plus: return assignBinaryOf<Acc, S, Tok::Plus>(acc, std::move(l), std::move(r), pos);
    case Tok::Minus: return assignBinaryOf<Acc, S, Tok::Minus>(acc, std::move(l), std::move(r), pos);
    case Tok::Star: return assignBinaryOf<Acc, S, Tok::Star>(acc, std::move(l), std::move(r), pos);
    default:
        if constexpr (S == Store::Float)
            return assignBinaryOf<Acc, S, Tok::Slash>(acc, std::move(l), std::move(r), pos);
        else
            return nullptr; // not an operation of the ordinal family
    }
}

// The assignment of an operation of two operands read through their nodes,
// done in place; none for any other value (which is left as it was).
template <class Acc>
StmtP assignBinary(Acc acc, Store s, ExprP &value, Pos pos)
{
    // These tests come before takeBinaryOperands, which takes the operands out of the node: a
    // value refused here is still whole for assignVar.
    if (s != Store::Float && s != Store::Int && s != Store::Int32)
        return nullptr;
    // a real result into a Float, an ordinal one into an ordinal variable
    const TypeKind kind = value->type->kind;
    // An Integer expression assigned to a Float variable is refused. Done here, its operands would
    // be read and combined as reals, while the node computes in integers and converts the result.
    if (s == Store::Float ? kind != TypeKind::Float : kind != TypeKind::Integer)
        return nullptr;
    Tok op;
    ExprP l, r;
    const BinaryFamily family = takeBinaryOperands(value, op, l, r);
    if (family == BinaryFamily::None)
        return nullptr;
    switch (s) {
    case Store::Float: return assignBinaryOp<Acc, Store::Float>(acc, op, std::move(l), std::move(r), pos);
    case Store::Int: return assignBinaryOp<Acc, Store::Int>(acc, op, std::move(l), std::move(r), pos);
    default: return assignBinaryOp<Acc, Store::Int32>(acc, op, std::move(l), std::move(r), pos);
    }
}

// Any other l-value (array items): the value first, then the place.
template <Store S>
struct AssignRef final : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        if constexpr (S == Store::Value || S == Store::Str) {
            // The text case goes this way too: the whole value is moved into the item, not just
            // its string.
            TScriptValue v;
            value->eval(c, v);
            *target->ref(c) = std::move(v);
        } else if constexpr (S == Store::Int || S == Store::Curr) {
            // Evaluating the value may call a routine that resizes the array and so moves its
            // items. A place asked for earlier would then point at freed memory.
            const qint64 v = value->evalInt(c);
            VA::i(*target->ref(c)) = v;
        } else if constexpr (S == Store::Float || S == Store::Date) {
            const double v = value->evalFloat(c);
            VA::d(*target->ref(c)) = v;
        } else {
            // Bool alone gets here: makeAssign chooses Int32 for variables only, never for an
            // array item.
            const bool v = value->evalBool(c);
            VA::b(*target->ref(c)) = v;
        }
        return Flow::Normal;
    }
};

// Asks the node for the place at every use. It does not own the node, so the statement that holds
// a RefAcc must keep the node alive: Owning, AppendStr through keep, For through var.
struct RefAcc { // every other variable: through the variable node
    Expr *var;
    TScriptValue &get(Ctx &c) const { return *var->ref(c); }
};

template <class Acc>
StmtP assignVar(Acc acc, Store s, ExprP value, Pos pos, ExprP keep = nullptr);

template <class Acc, Store S>
StmtP assignVarOf(Acc acc, ExprP value, Pos pos)
{
    auto n = std::make_unique<AssignVar<Acc, S>>();
    n->acc = acc;
    n->value = std::move(value);
    n->pos = pos;
    return n;
}

struct Owning final : Stmt { // keeps the target node alive for a RefAcc assignment
    ExprP target;
    StmtP inner;
    Flow exec(Ctx &c) override { return inner->exec(c); }
};

// Turns the store kind into a template argument. A target node passed as keep is wrapped together
// with the assignment in an Owning, which costs one more call per run, so local and global
// variables are assigned without it.
template <class Acc>
StmtP assignVar(Acc acc, Store s, ExprP value, Pos pos, ExprP keep)
{
    StmtP n;
    switch (s) {
    case Store::Int: n = assignVarOf<Acc, Store::Int>(acc, std::move(value), pos); break;
    case Store::Int32: n = assignVarOf<Acc, Store::Int32>(acc, std::move(value), pos); break;
    case Store::Float: n = assignVarOf<Acc, Store::Float>(acc, std::move(value), pos); break;
    case Store::Date: n = assignVarOf<Acc, Store::Date>(acc, std::move(value), pos); break;
    case Store::Curr: n = assignVarOf<Acc, Store::Curr>(acc, std::move(value), pos); break;
    case Store::Bool: n = assignVarOf<Acc, Store::Bool>(acc, std::move(value), pos); break;
    case Store::Str: n = assignVarOf<Acc, Store::Str>(acc, std::move(value), pos); break;
    case Store::Value: n = assignVarOf<Acc, Store::Value>(acc, std::move(value), pos); break;
    }
    if (keep) {
        auto o = std::make_unique<Owning>();
        o->target = std::move(keep);
        o->inner = std::move(n);
        o->pos = pos;
        return o;
    }
    return n;
}

template <Store S>
StmtP assignRefOf(ExprP target, ExprP value, Pos pos)
{
    auto n = std::make_unique<AssignRef<S>>();
    n->target = std::move(target);
    n->value = std::move(value);
    n->pos = pos;
    return n;
}

// Grows the target's own text instead of assigning a newly joined one. The parts are what follows
// the old text, in order.
template <class Acc>
struct AppendStr final : Stmt {
    Acc acc;
    std::vector<ExprP> parts;
    ExprP keep;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Only the growth is charged below: a text going from 100 to 130 characters counts 30, so
        // a loop adding single characters is not charged for the whole text at every turn.
        const qsizetype before = VA::s(acc.get(c)).size();
        if (parts.size() == 1) {
            Expr *p = parts[0].get();
            // A Char is held as its code, so it is read with evalInt and made a character here.
            if (p->type->kind == TypeKind::Char) {
                const QChar ch(char16_t(p->evalInt(c)));
                VA::s(acc.get(c)).append(ch);
            } else {
                // Evaluated before the place is asked for, since the part may run script code that
                // changes the target.
                const QString text = p->evalStr(c);
                VA::s(acc.get(c)).append(text);
            }
        } else {
            // every part is read before the text grows: a part may read the text itself
            QString tail;
            // With s = 'ab' and the parts s and s, tail becomes 'abab' and the result 'ababab'.
            // Appending one part at a time would read the second s after it had grown and give
            // 'abababab'.
            for (const auto &p : parts) {
                if (p->type->kind == TypeKind::Char)
                    tail.append(QChar(char16_t(p->evalInt(c))));
                else
                    tail.append(p->evalStr(c));
            }
            VA::s(acc.get(c)).append(tail);
        }
        const qsizetype after = VA::s(acc.get(c)).size();
        c.checkLength(after);
        c.madeText(after - before);
        return Flow::Normal;
    }
};

struct StrCharAssign final : Stmt {
    ExprP str, index, ch;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Index and character are evaluated before the text is looked up, so a call in either of
        // them cannot leave s pointing at an old place.
        const qint64 i = index->evalInt(c);
        const QChar value(char16_t(ch->evalInt(c)));
        QString &s = VA::s(*str->ref(c));
        if (i < 1 || i > s.size())
            raiseRange();
        // Script positions start at 1, so position 3 is item 2 here. Writing through a QString
        // detaches it first: other variables that share the same text keep theirs. The text never
        // grows, and position size + 1 raises the range fault above.
        s[qsizetype(i - 1)] = value;
        return Flow::Normal;
    }
};

struct PropertySet final : Stmt {
    ExprP self, value;
    const TScriptClass::Member *member;
    std::vector<HostArg> indexes;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Setting a property may be long work (the text of a list).
        c.hostTick();
        TScriptValue holder;
        // The object comes first and is checked at once: on nil the access violation is raised
        // before any index or the new value is evaluated.
        self->eval(c, holder);
        void *instance = requireInstance(holder.toObject(), member->owner);
        std::vector<TScriptValue> args(indexes.size());
        for (size_t i = 0; i < indexes.size(); ++i) {
            // The indexes are evaluated from left to right, then the new value. All of them reach
            // the setter in their public form, not as typed slots hold them.
            indexes[i].expr->eval(c, args[i]);
            args[i] = publicValue(args[i], indexes[i].paramType);
        }
        TScriptValue v;
        value->eval(c, v);
        TScriptCall call(c.engine, member->name, args.data(), int(args.size()));
        try {
            member->setter(instance, call, publicValue(v, member->type));
        } catch (const ScriptTerminated &) {
            throw;
        } catch (...) {
            // A failure that came of a stop (a statement it interrupted) ends the run as stopped.
            c.stopIfAsked();
            throw;
        }
        return Flow::Normal;
    }
};

// ---- control ----

struct ExprStmt final : Stmt {
    ExprP e;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Taken with eval, which serves every type, and released when the statement ends.
        TScriptValue discard;
        e->eval(c, discard);
        return Flow::Normal;
    }
};

// Anything but Normal ends the block and goes up to whatever encloses it. A loop uses up Break and
// Continue, while Exit passes through loops as well. The block sets no position, as its statements
// set their own.
struct Block final : Stmt {
    std::vector<StmtP> list;
    Flow exec(Ctx &c) override
    {
        for (const auto &s : list) {
            const Flow f = s->exec(c);
            if (f != Flow::Normal) [[unlikely]]
                return f;
        }
        return Flow::Normal;
    }
};

// A missing part counts as an empty statement and gives Normal.
struct If final : Stmt {
    ExprP cond;
    StmtP thenPart, elsePart;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        if (cond->evalBool(c))
            return thenPart ? thenPart->exec(c) : Flow::Normal;
        return elsePart ? elsePart->exec(c) : Flow::Normal;
    }
};

struct While final : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Ctx &c) override
    {
        for (;;) {
            // Set again at every turn, because the statements of the body have moved the position.
            c.pos = pos;
            if (!cond->evalBool(c))
                return Flow::Normal;
            // Counted after the condition held: a loop that is never entered takes no step, and
            // one with an empty body can still be stopped.
            c.tick();
            const Flow f = body->exec(c);
            if (f == Flow::Break)
                return Flow::Normal;
            // Normal and Continue both fall through to the next test of the condition.
            if (f == Flow::Exit)
                return f;
        }
    }
};

struct Repeat final : Stmt {
    std::vector<StmtP> body;
    ExprP cond;
    Flow exec(Ctx &c) override
    {
        for (;;) {
            // The body runs at least once, so the step is taken before it.
            c.tick();
            for (const auto &s : body) {
                const Flow f = s->exec(c);
                if (f == Flow::Break)
                    return Flow::Normal;
                if (f == Flow::Exit)
                    return f;
                // Leaves only the walk over the statements: the condition below is still tested,
                // so Continue in the last turn ends the loop as usual.
                if (f == Flow::Continue)
                    break;
            }
            c.pos = pos;
            if (cond->evalBool(c))
                return Flow::Normal;
        }
    }
};

template <class Acc, bool Down>
struct For final : Stmt {
    Acc acc;
    // The node of the loop variable is kept even where acc reaches the slot directly, because a
    // RefAcc points into it.
    ExprP var, from, to;
    StmtP body;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Both bounds are read once, before the first turn. Changing a variable they came from
        // does not change the number of turns.
        const qint64 a = from->evalInt(c);
        const qint64 b = to->evalInt(c);
        // With no turn to run, the loop variable keeps the value it had.
        if (Down ? a < b : a > b)
            return Flow::Normal;
        TScriptValue &v = acc.get(c);
        // A body of several statements runs them here: one call less a turn.
        const auto *block = dynamic_cast<const Block *>(body.get());
        // The count runs in i, and the variable gets a copy at the start of each turn, so a body
        // that assigns to the variable does not change the number of turns.
        for (qint64 i = a;; Down ? --i : ++i) {
            VA::i(v) = i;
            c.tick();
            Flow f = Flow::Normal;
            if (block) {
                // A Continue ends this walk like Break and Exit do, but neither test below matches
                // it, so the next turn begins.
                for (const auto &s : block->list) {
                    f = s->exec(c);
                    if (f != Flow::Normal) [[unlikely]]
                        break;
                }
            } else {
                f = body->exec(c);
            }
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            // Tested before stepping, not in the loop head: a loop up to the largest Int64 would
            // otherwise overflow i. From 1 to 3 the turns are 1, 2 and 3, and the variable is left
            // at 3.
            if (i == b)
                break;
        }
        return Flow::Normal;
    }
};

struct CaseInt final : Stmt {
    ExprP selector;
    struct Range {
        qint64 low, high;
        size_t branch;
    };
    std::vector<Range> ranges; // sorted by low, not overlapping
    std::vector<StmtP> branches;
    StmtP elsePart;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        const qint64 v = selector->evalInt(c);
        // Finds the first range that begins above v. The one before it is then the only range that
        // can hold v. With 1..3, 5..5 and 10..20, the value 7 finds 10..20, steps back to 5..5,
        // lies above its high end and goes to the else part.
        auto it = std::upper_bound(ranges.begin(), ranges.end(), v,
                                   [](qint64 x, const Range &r) { return x < r.low; });
        if (it != ranges.begin()) {
            --it;
            if (v <= it->high)
                return branches[it->branch] ? branches[it->branch]->exec(c) : Flow::Normal;
        }
        return elsePart ? elsePart->exec(c) : Flow::Normal;
    }
};

struct CaseStr final : Stmt {
    ExprP selector;
    struct Label {
        QString low, high;
        size_t branch;
    };
    std::vector<Label> labels;
    std::vector<StmtP> branches;
    StmtP elsePart;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        const QString v = selector->evalStr(c);
        // Tried in the order written, and the first match wins. The comparison is case-sensitive
        // and by character codes, so the range 'a'..'c' takes 'bz' but not 'ca', which sorts after
        // 'c'.
        for (const auto &l : labels)
            if (v.compare(l.low) >= 0 && v.compare(l.high) <= 0)
                return branches[l.branch] ? branches[l.branch]->exec(c) : Flow::Normal;
        return elsePart ? elsePart->exec(c) : Flow::Normal;
    }
};

// The exception a handler runs for, known to "raise;" and ExceptionMessage.
struct Handling {
    Ctx &c;
    Handling(Ctx &ctx, std::exception_ptr e, const TScriptValue &object) : c(ctx)
    {
        // The two lists grow and shrink together: Raise reads the last entry of both as one pair.
        c.handling.push_back(std::move(e));
        c.handlingObjects.push_back(object);
    }
    // Runs also when the handler leaves by an exception, so that afterwards a bare raise again
    // means the exception of the enclosing handler.
    ~Handling()
    {
        c.handling.pop_back();
        c.handlingObjects.pop_back();
    }
};

struct TryExcept final : Stmt {
    StmtP body;
    std::vector<Handler> handlers;
    StmtP elsePart; // the plain except part, or the else after the handlers
    Flow exec(Ctx &c) override
    {
        std::exception_ptr error;
        try {
            return body->exec(c);
        } catch (const ScriptTerminated &) {
            // A stop must pass every handler of the script. This clause has to stand before the
            // general one, which would take it.
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        // The handlers run outside the catch block: an exception they raise
        // leaves cleanly, and the one caught is kept by `error` meanwhile.
        QString className, message;
        TScriptObject *raised;
        describeException(error, className, message, raised);
        const TScriptUnit &unit = c.engine ? c.engine->unit() : TScriptUnit::global();
        const TScriptClass *cls = unit.findClass(className);
        TScriptValue object;
        for (auto &h : handlers) {
            // Handlers are tried in the order written, so one for a base class hides those for its
            // descendants after it. When the class name is not known to the unit, no handler
            // matches and only the else part can take the exception.
            if (!cls || !cls->inheritsFrom(h.cls))
                continue;
            object = exceptionObject(c, error, className, message, raised);
            // A negative slot means the handler names no variable.
            if (h.slot >= 0) {
                TScriptValue &slot = h.loc.where == VarLoc::Global ? c.globals[h.slot] : c.frame->values[h.slot];
                slot = object;
            }
            Handling scope(c, error, object);
            // The handler's flow is passed on, so Break, Continue and Exit inside it act on the
            // code around the try.
            return h.stmt->exec(c);
        }
        if (elsePart) {
            object = exceptionObject(c, error, className, message, raised);
            Handling scope(c, error, object);
            return elsePart->exec(c);
        }
        // Nobody took it: the same exception goes on, with its C++ type unchanged.
        std::rethrow_exception(error);
    }
};

struct TryFinally final : Stmt {
    StmtP body, finallyPart;
    Flow exec(Ctx &c) override
    {
        Flow f;
        try {
            f = body->exec(c);
        } catch (...) {
            // This path is taken for a stop as well, so finally parts run when a script is ended
            // from outside.
            const Pos raised = c.pos; // the error keeps the place where it happened
            // The flow of the finally part is not used here: the exception goes on whatever it
            // was. An exception raised by the finally part itself takes the place of the first
            // one.
            finallyPart->exec(c);
            c.pos = raised;
            throw;
        }
        const Flow g = finallyPart->exec(c);
        // A Break, Continue or Exit in the finally part wins over that of the body. When the
        // finally part ends normally, an Exit from the body is carried on.
        return g != Flow::Normal ? g : f;
    }
};

struct Raise final : Stmt {
    ExprP object;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Without an object this is the bare "raise;" of a handler.
        if (!object) {
            if (c.handling.empty())
                raiseFault("Exception", QStringLiteral("Re-raising an exception only allowed in exception handler"));
            TScriptObject *o = c.handlingObjects.back().toObject();
            // A handler may have changed the message of the exception object. The kept C++
            // exception does not know of that, so the object is thrown in its place; otherwise the
            // kept exception goes on as it was.
            auto *x = o ? static_cast<ScriptException *>(o->instance()) : nullptr;
            if (x && x->messageChanged)
                throw EScriptRaised(o);
            std::rethrow_exception(c.handling.back());
        }
        TScriptValue v;
        object->eval(c, v);
        TScriptObject *o = v.toObject();
        // A nil object ends in the script's access violation. The cast relies on the object being
        // a script exception, whose instance is a ScriptException.
        auto *x = static_cast<ScriptException *>(requireInstance(o, o ? o->scriptClass() : nullptr));
        // A caught host exception raised again as it was keeps its own kind.
        if (x->original && !x->messageChanged)
            std::rethrow_exception(x->original);
        throw EScriptRaised(o);
    }
};

// Only reports how control goes on; the enclosing loops and the routine act on it.
struct FlowStmt final : Stmt {
    Flow flow;
    Flow exec(Ctx &) override { return flow; }
};

// ---- procedures on variables ----

struct IncDec final : Stmt {
    ExprP var, amount;
    bool dec;
    IntWidth width;
    bool wrap;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Without a second argument the step is 1.
        const qint64 delta = amount ? amount->evalInt(c) : 1;
        TScriptValue &v = *var->ref(c);
        // Done in unsigned numbers, where passing the end of the range wraps around; signed
        // overflow would be undefined in C++.
        const quint64 r = dec ? quint64(VA::i(v)) - quint64(delta) : quint64(VA::i(v)) + quint64(delta);
        // Integer and Char variables are cut to their own width. Other ordinals keep the plain
        // sum.
        VA::i(v) = wrap ? wrapInteger(qint64(r), width) : qint64(r);
        return Flow::Normal;
    }
};

struct SetLengthStr final : Stmt {
    ExprP var, length;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        const qint64 n = length->evalInt(c);
        if (n < 0)
            raiseRange();
        // Limit and charge come before the change, so a refused length leaves the text as it was.
        // The whole new length is charged, whatever the text held before.
        c.checkLength(qsizetype(n));
        c.madeText(n);
        // Characters added at the end have code 0.
        VA::s(*var->ref(c)).resize(qsizetype(n), QChar(0));
        return Flow::Normal;
    }
};

struct SetLengthArr final : Stmt {
    ExprP var;
    std::vector<ExprP> lengths; // one per dimension: SetLength(a, 3, 4) on an array of arrays
    const ScriptType *arrayType;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        std::vector<qint64> n(lengths.size());
        // Every length is evaluated and checked before the array is touched: a negative one in the
        // last dimension still leaves everything unchanged.
        for (size_t i = 0; i < lengths.size(); ++i) {
            n[i] = lengths[i]->evalInt(c);
            if (n[i] < 0)
                raiseRange();
        }
        TScriptValue &slot = *var->ref(c);
        if (n.size() == 1) {
            // One array: it is checked against the memory limit before it changes.
            resize(slot, arrayType, n.data(), 1, nullptr);
            return Flow::Normal;
        }
        // Several dimensions fail whole: the rows made before one that does
        // not fit go again, and every array is as it was.
        Journal journal;
        try {
            resize(slot, arrayType, n.data(), n.size(), &journal);
        } catch (...) {
            journal.undo();
            throw;
        }
        return Flow::Normal;
    }

    // What a resize of several dimensions changed, to undo it in reverse order.
    struct Journal {
        // An entry is of one of two kinds, told apart by slot: set, it restores what that slot
        // held; null, it restores the length and the cut items of array.
        struct Entry {
            TScriptValue *slot = nullptr;     // a slot given another array (or nil) ...
            TScriptValue before;              // ... and what it held
            TScriptArray *array = nullptr;    // an array resized in place ...
            size_t length = 0;                // ... its length before
            std::vector<TScriptValue> removed; // ... and the items it gave up
        };
        std::vector<Entry> entries;
        void undo()
        {
            // Rows are changed after the array that holds them, and their entries point into its
            // items. They must be undone first, while those items still exist.
            for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
                if (e->slot) {
                    *e->slot = std::move(e->before);
                    continue;
                }
                e->array->items.resize(e->length);
                e->array->items.shrink_to_fit();
                // The items given up go back to the end. An array cut from 5 to 3 gave up two,
                // which return to places 3 and 4 (5 - 2 + 0 and 5 - 2 + 1).
                for (size_t i = 0; i < e->removed.size(); ++i)
                    e->array->items[e->length - e->removed.size() + i] = std::move(e->removed[i]);
                e->array->recharge();
            }
            entries.clear();
        }
    };

    // Resizes one array to lengths[0], then each of its items to the lengths that follow. dims may
    // not exceed the nesting of the array type, since every level steps down to type->elem. The
    // journal is null for a single dimension.
    static void resize(TScriptValue &slot, const ScriptType *type, const qint64 *lengths, size_t dims,
                       Journal *journal)
    {
        const ScriptType *elem = type->elem;
        const qint64 n = lengths[0];
        // Null for an empty array, which is why a is tested before each use below.
        TScriptArray *a = VA::a(slot);
        const auto replaced = [&] {
            if (journal)
                journal->entries.push_back({&slot, slot, nullptr, 0, {}});
        };
        // The lengths of further dimensions no longer matter: SetLength(a, 0, 4) leaves nil.
        if (n == 0) { // an empty dynamic array is nil, its items given back
            replaced();
            VA::setArray(slot, nullptr);
            return;
        }
        // The slots that must be newly allocated. An array of 6 places owned by this variable
        // alone needs 4 more for a length of 10; a shared one needs all 10, because a copy is
        // made.
        const qint64 more = n - (a && a->refCount() == 1 ? qint64(a->items.capacity()) : 0);
        if (more > 0) {
            // Worked out in floating point, as the product could pass the range of Int64. Anything
            // above 9e18 is asked for as the largest Int64.
            const double bytes = double(more) * (double(sizeof(TScriptValue)) + double(heldBytes(elem)));
            reserveScriptMemory(bytes > 9e18 ? std::numeric_limits<qint64>::max() : qint64(bytes));
        }
        // With a single reference nobody else can see the array, so it is changed in place.
        if (a && a->refCount() == 1) {
            const size_t old = a->items.size();
            if (journal) {
                Journal::Entry e;
                e.array = a;
                e.length = old;
                // Moved out before the resize below would destroy them. Without a journal they are
                // simply dropped.
                for (size_t i = size_t(n); i < old; ++i)
                    e.removed.push_back(std::move(a->items[i]));
                journal->entries.push_back(std::move(e));
            }
            a->items.resize(size_t(n));
            // New places need the zero of their type: compiled code reads typed slots without
            // looking at the tag.
            for (size_t i = old; i < size_t(n); ++i)
                initSlot(a->items[i], elem);
            a->recharge();
        } else {
            // A shared or empty array: the variable gets a copy of its own, as the platform does.
            std::vector<TScriptValue> items(static_cast<size_t>(n));
            // At most the old items are kept, and an empty array has none.
            const size_t keep = a ? std::min(a->items.size(), size_t(n)) : 0;
            for (size_t i = 0; i < keep; ++i)
                items[i] = a->items[i];
            for (size_t i = keep; i < size_t(n); ++i)
                initSlot(items[i], elem);
            replaced();
            VA::setArray(slot, new TScriptArray(0, std::move(items)));
        }
        // The slot is read again, as it may hold a new array by now. SetLength(a, 3, 4) gives all
        // three rows a length of 4, the kept ones too. Rows of a copied array are still shared
        // with the original, so each of them gets a copy of its own in turn.
        if (dims > 1)
            for (TScriptValue &item : VA::a(slot)->items)
                resize(item, elem, lengths + 1, dims - 1, journal);
    }
};

struct DeleteStr final : Stmt {
    ExprP var, index, count;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        const qint64 i = index->evalInt(c);
        const qint64 n = count->evalInt(c);
        QString &s = VA::s(*var->ref(c));
        // A position outside the text or a count below 1 changes nothing and raises nothing,
        // unlike assigning a character out of range.
        if (i < 1 || i > s.size() || n <= 0)
            return Flow::Normal;
        // Charged from the first deleted character to the end, the part of the text the removal
        // touches.
        c.textWork(s.size() - i + 1);
        // The count is cut to what is left: from position 4 of 'abcdef', a count of 10 becomes 6 -
        // 4 + 1 = 3 and leaves 'abc'.
        s.remove(qsizetype(i - 1), qsizetype(std::min<qint64>(n, s.size() - i + 1)));
        return Flow::Normal;
    }
};

struct InsertStr final : Stmt {
    ExprP source, var, index;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // Held in a string of its own, so a text can be inserted into itself.
        const QString src = source->type->kind == TypeKind::Char ? QString(QChar(char16_t(source->evalInt(c))))
                                                                 : source->evalStr(c);
        qint64 i = index->evalInt(c);
        QString &s = VA::s(*var->ref(c));
        // A position outside the text is moved to its nearest end: for 'abc', 0 becomes 1 and
        // inserts at the front, 10 becomes 4 and appends.
        i = std::clamp<qint64>(i, 1, s.size() + 1);
        c.checkLength(s.size() + src.size());
        c.madeText(src.size());
        // The old text counts as work only, not as new text: the insertion may have to move it.
        c.textWork(s.size());
        s.insert(qsizetype(i - 1), src);
        return Flow::Normal;
    }
};

// ---- Str and Val ----

// A real number as Str writes it without decimals: a sign place, one digit,
// the decimals that fit the width (1 to 16) and a three-digit exponent.
QString realInExponentForm(double x, qint64 width)
{
    // Eight places go to the sign, the first digit, the point, the E, the exponent's sign and its
    // three digits. A width of 12 leaves 4 decimals. Below 9 there is still one decimal, so the
    // text is longer than the width asked for.
    const int decimals = width < 0 ? 16 : int(std::clamp<qint64>(width - 8, 1, 16));
    QString text = QString::fromStdString(machineExponentText(std::fabs(x), decimals)).toUpper();
    const qsizetype e = text.indexOf(u'E');
    const QChar sign = text.at(e + 1);
    // The exponent is filled up to three digits: E+05 becomes E+005.
    const QString digits = text.mid(e + 2);
    text = text.left(e + 1) + sign + digits.rightJustified(3, u'0');
    // The sign was left out above by fabs and is put back from the sign bit, so a negative zero
    // shows its minus.
    return (std::signbit(x) ? u'-' : u' ') + text;
}

struct StrOf final : Stmt {
    ExprP value, width, decimals, target;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        // -1 stands for no width: it asks for the full 16 decimals in exponent form and never
        // causes padding.
        const qint64 w = width ? width->evalInt(c) : -1;
        QString text;
        switch (value->type->kind) {
        case TypeKind::Integer: text = QString::number(value->evalInt(c)); break;
        default: {
            // Currency is held as a scaled integer and has to be converted before it is written as
            // a real number.
            const double x = value->type->kind == TypeKind::Currency ? currencyToDouble(value->evalInt(c))
                                                                     : value->evalFloat(c);
            if (decimals) {
                // A copy of the run's settings with the decimal separator set to a point, so the
                // text does not depend on the separator the run uses.
                TScriptFormatSettings point = *c.fs;
                point.decimalSeparator = u'.';
                // Two decimals make the format "%.2f"; the count is held between 0 and 64.
                const qint64 d = std::clamp<qint64>(decimals->evalInt(c), 0, 64);
                text = format(QStringLiteral("%.%1f").arg(d), {TScriptValue(x)}, point);
            } else {
                text = realInExponentForm(x, w);
            }
            break;
        }
        }
        // Checked before the padding, so a huge width raises the fault instead of making a huge
        // text.
        c.checkLength(w);
        // Padding goes in front; a text longer than the width is never cut.
        if (w > text.size())
            text = text.rightJustified(qsizetype(w), u' ');
        VA::setStr(*target->ref(c), std::move(text));
        return Flow::Normal;
    }
};

// Where reading stops: 0 when the whole text is a number, else the position
// (from 1) of the first character that is none; the value is 0 then.
int readValInteger(const QString &s, qint64 &value)
{
    value = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (s.at(i) == u' ' || s.at(i) == u'\t'))
        ++i;
    bool negative = false;
    // The sign stands before the base prefix: "-$10" reads as -16, while "$-10" stops at the
    // minus.
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+'))
        negative = s.at(i++) == u'-';
    int base = 10;
    if (i < n && s.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i < n && s.at(i) == u'%') {
        base = 2;
        ++i;
    } else if (i < n && s.at(i) == u'&') {
        base = 8;
        ++i;
    } else if (i + 1 < n && s.at(i) == u'0' && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing follows the blanks, sign or prefix: the position is one past the end, 1 for an empty
    // text and 2 for "$".
    if (i >= n)
        return int(i + 1);
    // Decimal numbers stay within Int64; the other bases may use all 64 bits.
    const quint64 limit = base != 10 ? std::numeric_limits<quint64>::max()
                                     : quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t ch = s.at(i).unicode();
        // No digit in any base, so other characters, blanks after the number included, stop the
        // reading below: "12a" and "12 " both give 3.
        int digit = 99;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        // Tests for overflow before multiplying. After 922337203685477580 a 7 is still accepted,
        // since (limit - 7) / 10 is that same number, but for a positive number an 8 gives one
        // less and is refused at its position.
        if (digit >= base || magnitude > (limit - quint64(digit)) / quint64(base))
            return int(i + 1);
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // Negated as unsigned, so that -9223372036854775808, whose magnitude fits no Int64, comes out
    // right. In the other bases all 64 bits may be set: $FFFFFFFFFFFFFFFF reads as -1.
    value = negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
    return 0;
}

int readValReal(const QString &s, double &value)
{
    value = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (s.at(i) == u' ' || s.at(i) == u'\t'))
        ++i;
    const qsizetype start = i;
    // Moves i past a run of digits and tells whether there was one.
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && s.at(i) >= u'0' && s.at(i) <= u'9')
            ++i;
        return i > from;
    };
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+'))
        ++i;
    bool any = digits();
    if (i < n && s.at(i) == u'.') {
        ++i;
        // Digits on one side of the point are enough: "5." and ".5" are numbers, while "." alone
        // gives 2.
        any = digits() || any;
    }
    if (!any)
        return int(i + 1);
    if (i < n && (s.at(i) == u'e' || s.at(i) == u'E')) {
        ++i;
        if (i < n && (s.at(i) == u'-' || s.at(i) == u'+'))
            ++i;
        // An exponent needs a digit: "1e" gives 3 and "1e+" gives 4.
        if (!digits())
            return int(i + 1);
    }
    if (i < n)
        return int(i + 1);
    value = s.mid(start).toDouble();
    return 0;
}

struct ValOf final : Stmt {
    ExprP text, target, code;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        const QString s = text->evalStr(c);
        TScriptValue read;
        int at = 0;
        // An Integer target takes whole numbers only: "1.5" stops at the point and gives the code
        // 2. Any other target is read as a real number.
        if (target->type->kind == TypeKind::Integer) {
            qint64 v = 0;
            at = readValInteger(s, v);
            read = TScriptValue(v);
        } else {
            double v = 0;
            at = readValReal(s, v);
            read = TScriptValue(v);
        }
        // The target is written on a failure as well, with 0. The code comes second, so it is what
        // remains when both name the same variable.
        storeConverted(c, *target->ref(c), target->type, read);
        storeConverted(c, *code->ref(c), code->type, TScriptValue(qint64(at)));
        return Flow::Normal;
    }
};

struct FreeAndNil final : Stmt {
    ExprP var;
    Flow exec(Ctx &c) override
    {
        c.pos = pos;
        TScriptValue &slot = *var->ref(c);
        // Holds the object while the variable is set to nil. The variable is cleared first, so it
        // is already nil when free runs.
        TScriptValue held = slot;
        VA::setObject(slot, nullptr);
        if (TScriptObject *o = held.toObject())
            if (!o->freed())
                o->free();
        return Flow::Normal;
    }
};

template <class N>
std::unique_ptr<N> stmt(Pos pos)
{
    auto n = std::make_unique<N>();
    n->pos = pos;
    return n;
}

} // namespace

StmtP makeExprStmt(ExprP e, Pos pos)
{
    auto n = stmt<ExprStmt>(pos);
    n->e = std::move(e);
    return n;
}

// Chooses the fastest form for the target: an operation done in place, a direct store into a local
// or global slot, a store through the variable's node, or value first and then place for array
// items.
StmtP makeAssign(ExprP target, ExprP value, Pos pos)
{
    Store s = storeOf(target->type);
    if (const VarLoc *loc = varLocOf(target.get())) {
        // takeInt32Wrap strips the cut from the value, and the store does it instead. Both belong
        // together: a stripped value stored as plain Int would keep its upper bits.
        if (s == Store::Int && takeInt32Wrap(value))
            s = Store::Int32;
        if (loc->where == VarLoc::Local) {
            // Tried first; when it gives nothing, the ordinary assignment takes the value.
            if (StmtP n = assignBinary(LocalAcc{loc->slot}, s, value, pos))
                return n;
            return assignVar(LocalAcc{loc->slot}, s, std::move(value), pos);
        }
        if (loc->where == VarLoc::Global) {
            if (StmtP n = assignBinary(GlobalAcc{loc->slot}, s, value, pos))
                return n;
            return assignVar(GlobalAcc{loc->slot}, s, std::move(value), pos);
        }
        // Fetched before target is moved, as the order in which arguments are evaluated is open.
        // The node itself stays where it is when its owner changes.
        Expr *raw = target.get();
        return assignVar(RefAcc{raw}, s, std::move(value), pos, std::move(target));
    }
    switch (s) {
    case Store::Int: return assignRefOf<Store::Int>(std::move(target), std::move(value), pos);
    case Store::Curr: return assignRefOf<Store::Curr>(std::move(target), std::move(value), pos);
    case Store::Float: return assignRefOf<Store::Float>(std::move(target), std::move(value), pos);
    case Store::Date: return assignRefOf<Store::Date>(std::move(target), std::move(value), pos);
    case Store::Bool: return assignRefOf<Store::Bool>(std::move(target), std::move(value), pos);
    case Store::Str: return assignRefOf<Store::Str>(std::move(target), std::move(value), pos);
    default: return assignRefOf<Store::Value>(std::move(target), std::move(value), pos);
    }
}

StmtP makeAppend(ExprP target, std::vector<ExprP> parts, Pos pos)
{
    const VarLoc *loc = varLocOf(target.get());
    if (loc && loc->where == VarLoc::Local) {
        auto n = stmt<AppendStr<LocalAcc>>(pos);
        n->acc = LocalAcc{loc->slot};
        n->parts = std::move(parts);
        return n;
    }
    if (loc && loc->where == VarLoc::Global) {
        auto n = stmt<AppendStr<GlobalAcc>>(pos);
        n->acc = GlobalAcc{loc->slot};
        n->parts = std::move(parts);
        return n;
    }
    // Every other target, array items included, is reached through its node, which keep holds for
    // as long as the statement lives.
    auto n = stmt<AppendStr<RefAcc>>(pos);
    n->acc = RefAcc{target.get()};
    n->parts = std::move(parts);
    n->keep = std::move(target);
    return n;
}

StmtP makeStrCharAssign(ExprP str, ExprP index, ExprP ch, Pos pos)
{
    auto n = stmt<StrCharAssign>(pos);
    n->str = std::move(str);
    n->index = std::move(index);
    n->ch = std::move(ch);
    return n;
}

StmtP makePropertySet(ExprP self, const TScriptClass::Member *member, std::vector<HostArg> indexes, ExprP value,
                      Pos pos)
{
    auto n = stmt<PropertySet>(pos);
    n->self = std::move(self);
    // Kept as a plain pointer: the class it belongs to must outlive the compiled program.
    n->member = member;
    n->indexes = std::move(indexes);
    n->value = std::move(value);
    return n;
}

StmtP makeBlock(std::vector<StmtP> list, Pos pos)
{
    auto n = stmt<Block>(pos);
    n->list = std::move(list);
    return n;
}

StmtP makeIf(ExprP cond, StmtP thenPart, StmtP elsePart, Pos pos)
{
    auto n = stmt<If>(pos);
    n->cond = std::move(cond);
    n->thenPart = std::move(thenPart);
    n->elsePart = std::move(elsePart);
    return n;
}

StmtP makeWhile(ExprP cond, StmtP body, Pos pos)
{
    auto n = stmt<While>(pos);
    n->cond = std::move(cond);
    n->body = std::move(body);
    return n;
}

StmtP makeRepeat(std::vector<StmtP> body, ExprP cond, Pos pos)
{
    auto n = stmt<Repeat>(pos);
    n->body = std::move(body);
    n->cond = std::move(cond);
    return n;
}

template <class Acc>
static StmtP forOf(Acc acc, ExprP var, ExprP from, ExprP to, bool down, StmtP body, Pos pos)
{
    // The direction is part of the loop's type, so the two cases make different types and share
    // this filling. It may run only once, since it moves the parts out.
    auto fill = [&](auto n) -> StmtP {
        n->acc = acc;
        n->var = std::move(var);
        n->from = std::move(from);
        n->to = std::move(to);
        n->body = std::move(body);
        return n;
    };
    if (down)
        return fill(stmt<For<Acc, true>>(pos));
    return fill(stmt<For<Acc, false>>(pos));
}

StmtP makeFor(ExprP var, ExprP from, ExprP to, bool down, StmtP body, Pos pos)
{
    const VarLoc *loc = varLocOf(var.get());
    if (loc && loc->where == VarLoc::Local)
        return forOf(LocalAcc{loc->slot}, std::move(var), std::move(from), std::move(to), down, std::move(body), pos);
    if (loc && loc->where == VarLoc::Global)
        return forOf(GlobalAcc{loc->slot}, std::move(var), std::move(from), std::move(to), down, std::move(body), pos);
    // Taken before var is moved into the call; the For keeps the node that this points to.
    Expr *raw = var.get();
    return forOf(RefAcc{raw}, std::move(var), std::move(from), std::move(to), down, std::move(body), pos);
}

StmtP makeCase(ExprP selector, std::vector<CaseBranch> branches, StmtP elsePart, Pos pos)
{
    if (selector->type->kind == TypeKind::String) {
        auto n = stmt<CaseStr>(pos);
        for (size_t b = 0; b < branches.size(); ++b) {
            // Labels refer to their branch by number, so a branch with several labels is stored
            // once. Each branch must be added even when empty, or the numbers after it would
            // shift.
            for (const auto &l : branches[b].labels)
                n->labels.push_back({l.low.rawString(), l.high.rawString(), b});
            n->branches.push_back(std::move(branches[b].stmt));
        }
        n->selector = std::move(selector);
        n->elsePart = std::move(elsePart);
        return n;
    }
    auto n = stmt<CaseInt>(pos);
    for (size_t b = 0; b < branches.size(); ++b) {
        for (const auto &l : branches[b].labels)
            n->ranges.push_back({l.low.rawInt(), l.high.rawInt(), b});
        n->branches.push_back(std::move(branches[b].stmt));
    }
    // The binary search of CaseInt needs this order. Overlapping ranges are not looked for here:
    // the caller must have ruled them out.
    std::sort(n->ranges.begin(), n->ranges.end(), [](const auto &a, const auto &b) { return a.low < b.low; });
    n->selector = std::move(selector);
    n->elsePart = std::move(elsePart);
    return n;
}

StmtP makeTryExcept(StmtP body, std::vector<Handler> handlers, StmtP elsePart, bool hasElse, Pos pos)
{
    auto n = stmt<TryExcept>(pos);
    n->body = std::move(body);
    n->handlers = std::move(handlers);
    // Without an else part TryExcept raises again what no handler takes.
    n->elsePart = hasElse ? std::move(elsePart) : nullptr;
    return n;
}

StmtP makeTryFinally(StmtP body, StmtP finallyPart, Pos pos)
{
    auto n = stmt<TryFinally>(pos);
    n->body = std::move(body);
    n->finallyPart = std::move(finallyPart);
    return n;
}

StmtP makeRaise(ExprP object, Pos pos)
{
    auto n = stmt<Raise>(pos);
    // Null for the bare "raise;".
    n->object = std::move(object);
    return n;
}

StmtP makeFlow(Flow flow, Pos pos)
{
    auto n = stmt<FlowStmt>(pos);
    n->flow = flow;
    return n;
}

StmtP makeIncDec(ExprP var, ExprP amount, bool dec, Pos pos)
{
    auto n = stmt<IncDec>(pos);
    // The type is read before var is moved into the node.
    n->width = var->type->width;
    n->wrap = var->type->kind == TypeKind::Integer || var->type->kind == TypeKind::Char;
    // A Char has no integer width of its own to go by: it is cut to 16 bits, the size of a
    // character.
    if (var->type->kind == TypeKind::Char)
        n->width = IntWidth::U16;
    n->var = std::move(var);
    n->amount = std::move(amount);
    n->dec = dec;
    return n;
}

StmtP makeSetLength(ExprP var, std::vector<ExprP> lengths, Pos pos)
{
    // The caller must pass at least one length. A string uses the first alone; an array takes one
    // for each dimension given.
    if (var->type->kind == TypeKind::String) {
        auto n = stmt<SetLengthStr>(pos);
        n->var = std::move(var);
        n->length = std::move(lengths[0]);
        return n;
    }
    auto n = stmt<SetLengthArr>(pos);
    n->arrayType = var->type;
    n->var = std::move(var);
    n->lengths = std::move(lengths);
    return n;
}

StmtP makeDelete(ExprP var, ExprP index, ExprP count, Pos pos)
{
    auto n = stmt<DeleteStr>(pos);
    n->var = std::move(var);
    n->index = std::move(index);
    n->count = std::move(count);
    return n;
}

StmtP makeInsert(ExprP source, ExprP var, ExprP index, Pos pos)
{
    auto n = stmt<InsertStr>(pos);
    n->source = std::move(source);
    n->var = std::move(var);
    n->index = std::move(index);
    return n;
}

StmtP makeFreeAndNil(ExprP var, Pos pos)
{
    auto n = stmt<FreeAndNil>(pos);
    n->var = std::move(var);
    return n;
}

StmtP makeStr(ExprP value, ExprP width, ExprP decimals, ExprP target, Pos pos)
{
    auto n = stmt<StrOf>(pos);
    n->value = std::move(value);
    // Width and decimals may be null, which StrOf takes as not given.
    n->width = std::move(width);
    n->decimals = std::move(decimals);
    n->target = std::move(target);
    return n;
}

StmtP makeVal(ExprP text, ExprP target, ExprP code, Pos pos)
{
    auto n = stmt<ValOf>(pos);
    n->text = std::move(text);
    n->target = std::move(target);
    n->code = std::move(code);
    return n;
}

} // namespace kvorix::script
