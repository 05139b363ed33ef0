// Calls: script routines (a frame on the value stack per call), host routines,
// methods, constructors and properties of host classes, the built-in routines
// whose operand types vary, and the exception objects handlers see.
#include "ScriptNodes.h"
#include "ScriptStack.h"

#include "FormatRoutines.h"
#include "ScriptMessageText.h"
#include "TDbTypes.h"
#include "TScriptEngine.h"

#include <cmath>
#include <new>

namespace kvorix::script {

namespace {

// The frame of one call of a script routine; it is given back however the call ends.
struct CallFrame {
    // The constructor neither evaluates arguments nor makes the frame current; ScriptCall::invoke
    // and callRoutine do that, so arguments still run in the caller's context.
    Ctx &c;
    // Filled by alloc and handed back to free, so frames must be given back in the reverse order
    // of their making.
    ValueStack::Mark mark;
    TScriptValue *values;
    int count;
    bool done = false; // the call ended normally (an exception keeps the position where it was raised)
    bool plain;        // no slot can come to own anything
    Frame frame;
    Frame *saved;
    Pos savedPos;

    // The stack check and the tick come before the allocation: a destructor does not run for an
    // object whose constructor threw, so a throw from either must find nothing to give back.
    [[gnu::always_inline]] CallFrame(Ctx &ctx, const Routine &r, int extra) : c(ctx)
    {
        // Deeper calls raise EStackOverflow before the native stack runs out.
        if (currentStackPosition() < c.stackLimit) [[unlikely]]
            raiseStackOverflow();
        c.tick();
        const int n = int(r.slotTypes.size());
        count = n + extra;
        // Extra slots hold pinned values that may own something, so a call with pins is cleaned up
        // even when the routine's own slots are plain.
        plain = r.plainSlots && extra == 0;
        values = c.stack.alloc(count, mark);
        if (r.managedLocals) [[unlikely]] {
            initManaged(r);
        } else {
            // The initial values start at the first slot after the parameters: with 2 parameters
            // and 5 slots, initial[0] goes to values[2]. The parameter slots are left for the
            // caller to fill.
            const TScriptValue *initial = r.initial.data();
            for (int i = r.paramCount; i < n; ++i)
                VA::assign(values[i], *initial++);
        }
        saved = c.frame;
        savedPos = c.pos;
    }
    // Kept out of line so that the inlined constructor carries only the comparison and a call.
    [[noreturn, gnu::cold, gnu::noinline]] static void raiseStackOverflow()
    {
        raiseFault("EStackOverflow", QStringLiteral("Stack overflow"));
    }
    // Locals that need more than a plain copy are set up from their slot types instead of from the
    // routine's initial values.
    [[gnu::noinline]] void initManaged(const Routine &r)
    {
        const int n = int(r.slotTypes.size());
        try {
            for (int i = r.paramCount; i < n; ++i)
                initSlot(values[i], r.slotTypes[size_t(i)]);
        } catch (...) { // a local array beyond the memory limit
            // The destructor will not run for this half-made frame, so the locals are cleared and
            // the stack is given back here before the exception goes on.
            for (int i = r.paramCount; i < n; ++i)
                VA::clear(values[i]);
            c.stack.free(mark);
            throw;
        }
    }
    ~CallFrame()
    {
        // Slots are reused by later frames, so what they own is released now. The comparison rests
        // on the order of TScriptValueType: values below String stay in the slot as they are.
        if (!plain)
            for (int i = 0; i < count; ++i)
                if (values[i].type() >= TScriptValueType::String)
                    VA::clear(values[i]);
        c.stack.free(mark);
        c.frame = saved;
        // After an exception c.pos still names the statement that failed; only a normal return
        // goes back to the position of the call.
        if (done)
            c.pos = savedPos;
    }
};

struct ScriptCall final : Expr {
    // How an argument goes into its slot: typed values without a detour
    // through the generic evaluation.
    enum class Pass : quint8 { Int, Int32, Float, Date, Curr, Bool, Value, Ref };
    // Evaluates a call in one of several result forms; each goes through invoke and differs only
    // in how it takes the value out of the result slot.
    Routine *routine;
    std::vector<ArgSpec> args;
    // Parallel to args: pass[i] says how args[i] is stored. makeScriptCall fills both.
    std::vector<Pass> pass;
    // The number of arguments with a pin, which is the number of extra slots the frame gets behind
    // the routine's own.
    int pins = 0;
    int hops = -1; // frames from the caller's to the routine's enclosing one; -1: none

    // The callback gets the result slot, or null when the routine has none. It runs while the
    // frame still exists, so it must copy or move the value out and not keep the pointer.
    template <class F>
    auto invoke(Ctx &c, F result)
    {
        // The frame is taken before the arguments are evaluated. In f(g(1)) the slots of f come
        // first, and g's frame lies above them and is gone again before f's body runs.
        CallFrame f(c, *routine, pins);
        // Pins follow the routine's slots: with 3 slots and 2 pins they are values[3] and
        // values[4].
        int pin = int(routine->slotTypes.size());
        for (size_t i = 0; i < args.size(); ++i) {
            ArgSpec &a = args[i];
            TScriptValue &slot = f.values[i];
            switch (pass[i]) {
            case Pass::Int: VA::setInt(slot, a.expr->evalInt(c)); break;
            // Keeps the low 32 bits as a signed number: 2147483648 arrives as -2147483648.
            case Pass::Int32: VA::setInt(slot, qint32(quint32(a.expr->evalInt(c)))); break;
            case Pass::Float: VA::setFloat(slot, a.expr->evalFloat(c)); break;
            case Pass::Date: VA::setDate(slot, a.expr->evalFloat(c)); break;
            // Currency travels as an integer scaled by 10000, hence evalInt and not evalFloat.
            case Pass::Curr: VA::setCurr(slot, a.expr->evalInt(c)); break;
            case Pass::Bool: VA::setBool(slot, a.expr->evalBool(c)); break;
            case Pass::Value: a.expr->eval(c, slot); break;
            case Pass::Ref:
                // The pinned value is evaluated before the reference is taken and stays in its
                // slot until the frame goes, so what it holds lasts as long as the body can use
                // the reference.
                if (a.pin)
                    a.pin->eval(c, f.values[pin++]);
                VA::setRef(slot, a.expr->ref(c));
                break;
            }
        }
        f.frame.values = f.values;
        f.frame.outer = nullptr;
        // c.frame is still the caller's here. With hops 0 the caller's own frame is the enclosing
        // one, as when a routine calls one nested in it; with 1 it is the caller's outer frame, as
        // between two routines nested side by side.
        if (hops >= 0) {
            Frame *outer = c.frame;
            for (int i = 0; i < hops; ++i)
                outer = outer->outer;
            f.frame.outer = outer;
        }
        // Only now does the new frame become current; switching before the loop would evaluate the
        // arguments against the half-filled frame.
        c.frame = &f.frame;
        routine->body->exec(c);
        f.done = true;
        return result(routine->resultSlot >= 0 ? &f.values[routine->resultSlot] : nullptr);
    }

    // The typed forms dereference the result slot without a test, so they are for routines that
    // have one; eval alone allows for none.
    qint64 evalInt(Ctx &c) override
    {
        return invoke(c, [](TScriptValue *r) { return VA::i(*r); });
    }
    double evalFloat(Ctx &c) override
    {
        return invoke(c, [](TScriptValue *r) { return VA::d(*r); });
    }
    bool evalBool(Ctx &c) override
    {
        return invoke(c, [](TScriptValue *r) { return VA::b(*r); });
    }
    QString evalStr(Ctx &c) override
    {
        // The string can be moved out because the frame is about to clear the slot anyway.
        return invoke(c, [](TScriptValue *r) { return std::move(VA::s(*r)); });
    }
    void eval(Ctx &c, TScriptValue &out) override
    {
        invoke(c, [&](TScriptValue *r) {
            if (r)
                out = std::move(*r);
            else
                VA::clear(out);
            return 0;
        });
    }
};

// Arguments of a host call: values in the public form of their parameter types.
struct HostArgs {
    // Up to eight arguments need no heap allocation; a ninth moves all of them to the vectors. The
    // pointers values and refPtrs may aim into this object itself, so it must stay where it was
    // built and not be copied.
    TScriptValue local[8];
    std::vector<TScriptValue> heap;
    TScriptValue *values;
    TScriptValue *refs[8];
    std::vector<TScriptValue *> heapRefs;
    TScriptValue **refPtrs;

    explicit HostArgs(size_t n)
    {
        if (n <= 8) {
            values = local;
            refPtrs = refs;
        } else {
            heap.resize(n);
            heapRefs.resize(n);
            values = heap.data();
            refPtrs = heapRefs.data();
        }
    }

    // Evaluates the arguments from left to right. A by-reference argument is passed as a converted
    // copy, so the host routine works on that copy and not on the script's variable.
    void fill(Ctx &c, std::vector<HostArg> &args)
    {
        for (size_t i = 0; i < args.size(); ++i) {
            HostArg &a = args[i];
            if (a.byRef) {
                TScriptValue *p = a.expr->ref(c);
                // Set for by-reference arguments only; the other entries stay unset, and writeBack
                // must test byRef before it reads one.
                refPtrs[i] = p;
                const TScriptValue current = publicValue(*p, a.varType);
                // The variable may have another type than the parameter: its value goes from the
                // variable's slot form to the public form, then to the parameter's slot form, and
                // from there to the parameter's public form.
                values[i] = publicValue(slotValueOf(current, a.paramType, *c.fs), a.paramType);
            } else {
                a.expr->eval(c, values[i]);
                // Evaluation leaves a Char in its slot form, so it needs the step to the public
                // form that the other types skip here.
                if (a.paramType->kind == TypeKind::Char)
                    values[i] = publicValue(values[i], a.paramType);
            }
        }
    }

    // Called only after the host routine has returned, so a failing routine leaves the script's
    // variables as they were. If one variable was passed twice, the later argument is stored last
    // and its value stays.
    void writeBack(Ctx &c, std::vector<HostArg> &args)
    {
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i].byRef) {
                c.madeByHost(values[i]);
                storeConverted(c, *refPtrs[i], args[i].varType, values[i]);
            }
    }
};

// A host routine's work: a failure that came of a stop (a statement the stop
// interrupted) ends the run as stopped.
template <class F>
auto stoppedOrFailed(Ctx &c, F &&work)
{
    try {
        return work();
    } catch (const ScriptTerminated &) {
        // Already a stop, so it passes through untouched.
        throw;
    } catch (...) {
        // If a stop was asked for, this call leaves with that instead; otherwise it returns and
        // the original exception is thrown on.
        c.stopIfAsked();
        throw;
    }
}

// Brings a host result from its public form to the slot form of the node's type; a routine without
// a result leaves out cleared.
void storeResult(Ctx &c, const ScriptType *type, const TScriptValue &result, TScriptValue &out)
{
    if (type->kind == TypeKind::Void)
        VA::clear(out);
    else
        out = slotValueOf(result, type, *c.fs);
}

struct HostCall final : Expr {
    const TScriptUnit::Function *fn;
    QString name;
    std::vector<HostArg> args;
    void eval(Ctx &c, TScriptValue &out) override
    {
        c.hostTick();
        HostArgs a(args.size());
        a.fill(c, args);
        TScriptCall call(c.engine, name, a.values, int(args.size()));
        const TScriptValue result = stoppedOrFailed(c, [&] { return fn->handler(call); });
        c.madeByHost(result);
        // The variables are written back before the result is stored, so where out is also the
        // variable of a by-reference argument, the result is what remains.
        a.writeBack(c, args);
        storeResult(c, type, result, out);
    }
};

// The caller owns holder and must keep it for as long as it uses the instance, since holder is
// what refers to the object meanwhile.
void *instanceOf(Ctx &c, Expr &self, TScriptValue &holder, const TScriptClass *owner)
{
    self.eval(c, holder);
    return requireInstance(holder.toObject(), owner);
}

struct MethodCall final : Expr {
    ExprP self;
    const TScriptClass::Member *member;
    QString name;
    std::vector<HostArg> args;
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue holder;
        c.hostTick();
        // The object is evaluated and checked before the arguments, so a call on an unusable
        // object fails before an argument can have side effects.
        void *instance = instanceOf(c, *self, holder, member->owner);
        HostArgs a(args.size());
        a.fill(c, args);
        TScriptCall call(c.engine, name, a.values, int(args.size()));
        const TScriptValue result = stoppedOrFailed(c, [&] { return member->method(instance, call); });
        c.madeByHost(result);
        a.writeBack(c, args);
        storeResult(c, type, result, out);
    }
};

// Works like HostCall, but the handler returns a bare instance, which is then wrapped in a script
// object of class cls.
struct ConstructorCall final : Expr {
    const TScriptClass *cls;
    const TScriptClass::Member *member;
    QString name;
    std::vector<HostArg> args;
    void eval(Ctx &c, TScriptValue &out) override
    {
        c.hostTick();
        HostArgs a(args.size());
        a.fill(c, args);
        TScriptCall call(c.engine, name, a.values, int(args.size()));
        void *instance = stoppedOrFailed(c, [&] { return member->constructor(call); });
        a.writeBack(c, args);
        TScriptObject *o = TScriptObject::create(instance, cls, true);
        // out refers to the object before the engine adopts it; exceptionObject keeps the same
        // order.
        VA::setObject(out, o);
        if (c.engine)
            c.engine->adoptObject(o);
    }
};

// The indexes go to the getter as call arguments; unlike in the other host calls, nothing is
// written back to them.
struct PropertyGet final : Expr {
    ExprP self;
    const TScriptClass::Member *member;
    std::vector<HostArg> indexes;
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue holder;
        // A property may be made for its reading (the text of a long list).
        c.hostTick();
        void *instance = instanceOf(c, *self, holder, member->owner);
        HostArgs a(indexes.size());
        a.fill(c, indexes);
        TScriptCall call(c.engine, member->name, a.values, int(indexes.size()));
        const TScriptValue value = stoppedOrFailed(c, [&] { return member->getter(instance, call); });
        c.madeByHost(value);
        storeResult(c, type, value, out);
    }
};

// Freeing nil does nothing. The script object outlasts the freeing of its instance while values
// refer to it, which is how a second free through another variable is noticed and raises
// EInvalidPointer.
struct ObjectFree final : Expr {
    ExprP self;
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue holder;
        self->eval(c, holder);
        if (TScriptObject *o = holder.toObject()) {
            if (o->freed())
                raiseFault("EInvalidPointer", QStringLiteral("Invalid pointer operation"));
            o->free();
        }
        VA::clear(out);
    }
};

// Gives the class of the object found at run time, not the declared type of the expression.
struct ClassNameOf final : Expr {
    ExprP self;
    QString evalStr(Ctx &c) override
    {
        TScriptValue holder;
        self->eval(c, holder);
        TScriptObject *o = holder.toObject();
        // The object's own class is passed as the required one, so the class itself cannot be the
        // objection; the next line relies on nil being refused here.
        requireInstance(o, o ? o->scriptClass() : nullptr);
        return o->scriptClass()->name();
    }
};

// Calls count as impure since they may have side effects; makeHostCall alone lifts this, for
// routines registered as pure.
template <class N>
std::unique_ptr<N> node(const ScriptType *type, Pos pos)
{
    auto n = std::make_unique<N>();
    n->type = type;
    n->pos = pos;
    n->pure = false;
    return n;
}

} // namespace

// Chooses the storing form of each argument once, when the tree is built, so that invoke only has
// to switch on it.
ExprP makeScriptCall(Routine *routine, std::vector<ArgSpec> args, int hops, const ScriptType *resultType, Pos pos)
{
    auto n = node<ScriptCall>(resultType, pos);
    n->routine = routine;
    n->hops = hops;
    for (auto &a : args) {
        if (a.pin)
            ++n->pins;
        using Pass = ScriptCall::Pass;
        Pass p = Pass::Value;
        // Tried first and for value arguments only. When it succeeds, the cut to 32 bits is left
        // to Pass::Int32 in invoke.
        if (a.kind == ArgSpec::Value && takeInt32Wrap(a.expr)) {
            p = Pass::Int32;
        } else if (a.kind == ArgSpec::Ref) {
            p = Pass::Ref;
        } else {
            switch (a.expr->type->kind) {
            case TypeKind::Integer:
            case TypeKind::Char:
            case TypeKind::Enum: p = Pass::Int; break;
            // A set that is not wide is held as an integer; a wide one needs the general
            // evaluation.
            case TypeKind::Set: p = isWideSet(a.expr->type) ? Pass::Value : Pass::Int; break;
            case TypeKind::Float: p = Pass::Float; break;
            case TypeKind::DateTime: p = Pass::Date; break;
            case TypeKind::Currency: p = Pass::Curr; break;
            case TypeKind::Boolean: p = Pass::Bool; break;
            default: break;
            }
        }
        n->pass.push_back(p);
    }
    n->args = std::move(args);
    return n;
}

// Runs a script routine for a caller outside the script: arguments and result are in public form
// and are converted to and from slot form here.
TScriptValue callRoutine(Ctx &c, Routine &routine, const std::vector<TScriptValue> &args)
{
    const auto &params = routine.signature->params;
    // Storage for by-reference parameters, sized once so that the addresses put into the slots
    // hold. It is declared before the frame and so outlives it. What the routine writes there is
    // dropped at the end and does not reach args.
    std::vector<TScriptValue> cells(params.size());
    CallFrame f(c, routine, 0);
    for (size_t i = 0; i < params.size(); ++i) {
        const ScriptParam &p = params[i];
        // Missing arguments take the parameter's default: with 3 parameters and 1 argument, the
        // last two do. Arguments beyond the parameters are ignored.
        TScriptValue v = i < args.size() ? slotValueOf(args[i], p.type, *c.fs) : p.defaultValue;
        if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
            cells[i] = std::move(v);
            VA::setRef(f.values[i], &cells[i]);
        } else {
            f.values[i] = std::move(v);
        }
    }
    f.frame.values = f.values;
    c.frame = &f.frame;
    routine.body->exec(c);
    f.done = true;
    if (routine.resultSlot < 0)
        return {};
    // The returned value is made before the frame's destructor clears the slot.
    return publicValue(f.values[routine.resultSlot], routine.slotTypes[size_t(routine.resultSlot)]);
}

ExprP makeHostCall(const TScriptUnit::Function *fn, const QString &calledName, std::vector<HostArg> args,
                   const ScriptType *resultType, Pos pos)
{
    auto n = node<HostCall>(resultType, pos);
    n->fn = fn;
    n->name = calledName;
    n->pure = fn->pure;
    // A pure routine still gives an impure call when an argument is impure or passed by reference,
    // because writing back changes a variable.
    for (const auto &a : args)
        n->pure = n->pure && !a.byRef && a.expr->pure;
    n->args = std::move(args);
    return n;
}

ExprP makeMethodCall(ExprP self, const TScriptClass::Member *member, const QString &calledName,
                     std::vector<HostArg> args, const ScriptType *resultType, Pos pos)
{
    auto n = node<MethodCall>(resultType, pos);
    n->self = std::move(self);
    n->member = member;
    n->name = calledName;
    n->args = std::move(args);
    return n;
}

ExprP makeConstructorCall(const TScriptClass *cls, const TScriptClass::Member *member, const QString &calledName,
                          std::vector<HostArg> args, Pos pos)
{
    auto n = node<ConstructorCall>(cls->type(), pos);
    n->cls = cls;
    n->member = member;
    n->name = calledName;
    n->args = std::move(args);
    return n;
}

ExprP makePropertyGet(ExprP self, const TScriptClass::Member *member, std::vector<HostArg> indexes, Pos pos)
{
    auto n = node<PropertyGet>(member->type, pos);
    n->self = std::move(self);
    n->member = member;
    n->indexes = std::move(indexes);
    return n;
}

ExprP makeObjectFree(ExprP self, Pos pos)
{
    auto n = node<ObjectFree>(&types::Void, pos);
    n->self = std::move(self);
    return n;
}

ExprP makeClassName(ExprP self, Pos pos)
{
    auto n = node<ClassNameOf>(&types::String, pos);
    n->self = std::move(self);
    return n;
}

// ---- intrinsics --------------------------------------------------------------------------

namespace {

struct IntrinsicExpr : Expr {
    std::vector<ExprP> args;
};

// Spares a copy of the string: an expression with a place in memory gives a pointer to it, and any
// other is evaluated into holder. The result is valid only while that variable or holder is.
const QString *strRef(Ctx &c, Expr &e, QString &holder)
{
    if (TScriptValue *p = e.ref(c))
        return &VA::s(*p);
    holder = e.evalStr(c);
    return &holder;
}

struct LengthStr final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        QString holder;
        return strRef(c, *args[0], holder)->size();
    }
};
// For an array of 5 items from low bound 1, high is 5 and low is 1; passed as an open array, the
// same items give 4 and 0. A nil array gives length 0, high -1 and low 0.
struct ArrayBound final : IntrinsicExpr {
    int which; // 0 length, 1 high, 2 low
    qint64 evalInt(Ctx &c) override
    {
        TScriptValue v;
        args[0]->eval(c, v);
        const TScriptArray *a = v.toArray();
        if (!a)
            return which == 1 ? -1 : 0;
        // An open array parameter counts from 0, whatever array was passed.
        const qint64 low = args[0]->type->kind == TypeKind::OpenArray ? 0 : a->low();
        return which == 0 ? a->length() : which == 1 ? low + a->length() - 1 : low;
    }
};
struct OrdOf final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        return args[0]->type->kind == TypeKind::Boolean ? (args[0]->evalBool(c) ? 1 : 0) : args[0]->evalInt(c);
    }
};
struct ChrOf final : IntrinsicExpr {
    // Keeps the low 16 bits, one UTF-16 unit: 65601 becomes 65.
    qint64 evalInt(Ctx &c) override { return quint16(args[0]->evalInt(c)); }
};
struct AbsInt final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        const qint64 v = args[0]->evalInt(c);
        // Negated as unsigned because the smallest 64-bit integer has no positive counterpart; it
        // comes back unchanged instead of overflowing.
        return v < 0 ? qint64(quint64(0) - quint64(v)) : v;
    }
};
struct AbsFloat final : IntrinsicExpr {
    double evalFloat(Ctx &c) override { return std::fabs(args[0]->evalFloat(c)); }
};
qint64 toInt64Checked(double r)
{
    // Written as a negated range test so that NaN fails too. The limit is 2 to the power 63: its
    // negative still fits, the positive value does not, hence >= on one side and < on the other.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
        raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
    return qint64(r);
}
struct RoundOf final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        if (args[0]->type->kind == TypeKind::Currency) {
            const qint64 s = args[0]->evalInt(c);
            // half to even on the four decimals, as the platform rounds currency
            qint64 q = s / 10000, r = s % 10000;
            // 2.5 is 25000: q is 2, r is 5000, and the even 2 stays. 3.5 gives q 3, which is odd
            // and goes to 4. Negative values have a negative remainder, so -3.5 goes to -4 through
            // the second test.
            if (r > 5000 || (r == 5000 && (q & 1)))
                ++q;
            else if (r < -5000 || (r == -5000 && (q & 1)))
                --q;
            return q;
        }
        // Under the default rounding mode nearbyint also takes halves to the even neighbour, so
        // 2.5 gives 2 as it does for currency.
        return toInt64Checked(std::nearbyint(args[0]->evalFloat(c)));
    }
};
struct TruncOf final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        if (args[0]->type->kind == TypeKind::Currency)
            return args[0]->evalInt(c) / 10000;
        return toInt64Checked(std::trunc(args[0]->evalFloat(c)));
    }
};
struct AssignedOf final : IntrinsicExpr {
    bool evalBool(Ctx &c) override
    {
        TScriptValue v;
        args[0]->eval(c, v);
        // An empty array counts as not assigned. For objects only the reference is tested, so a
        // variable still counts as assigned after its object was freed.
        if (v.type() == TScriptValueType::Array)
            return v.toArray() && v.toArray()->length() > 0;
        return v.toObject() != nullptr;
    }
};
struct OddOf final : IntrinsicExpr {
    bool evalBool(Ctx &c) override { return args[0]->evalInt(c) & 1; }
};
struct SqrInt final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        // Multiplied as unsigned so that overflow wraps and is defined: the square of 4294967296
        // gives 0.
        const quint64 v = quint64(args[0]->evalInt(c));
        return qint64(v * v);
    }
};
struct SqrFloat final : IntrinsicExpr {
    double evalFloat(Ctx &c) override
    {
        const double v = args[0]->evalFloat(c);
        const double r = v * v;
        // Catches an overflow such as the square of 1e200, and also an operand that was already
        // infinite or NaN.
        if (!std::isfinite(r))
            raiseFault("EOverflow", QStringLiteral("Floating point overflow"));
        return r;
    }
};
struct SuccPred final : IntrinsicExpr {
    qint64 delta;
    qint64 evalInt(Ctx &c) override
    {
        if (args[0]->type->kind == TypeKind::Boolean)
            return (args[0]->evalBool(c) ? 1 : 0) + delta;
        // Unsigned addition, so a step past either end of the 64-bit range wraps.
        return qint64(quint64(args[0]->evalInt(c)) + quint64(delta));
    }
};
struct CopyStr final : IntrinsicExpr {
    QString evalStr(Ctx &c) override
    {
        QString holder;
        const QString *s = strRef(c, *args[0], holder);
        qint64 index = args[1]->evalInt(c);
        qint64 count = args.size() > 2 ? args[2]->evalInt(c) : std::numeric_limits<qint32>::max();
        const qint64 len = s->size();
        // A start before the string moves to 1 without shortening count: from -1 with count 2,
        // 'abc' gives 'ab'.
        if (index < 1)
            index = 1;
        if (index > len || count <= 0)
            return {};
        // index is within 1..len here, so the remainder is at least 1: for 'hello' from 4 with
        // count 10 it is 2, giving 'lo'. Bounding by the remainder avoids adding index and count,
        // which could overflow.
        count = std::min(count, len - index + 1);
        return s->mid(qsizetype(index - 1), qsizetype(count));
    }
};
// Copy of an array: the items from Index (counted from the array's low bound),
// Count of them, as a dynamic array of its own.
struct CopyArr final : IntrinsicExpr {
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue holder;
        args[0]->eval(c, holder);
        const TScriptArray *a = VA::a(holder);
        const qint64 len = a ? a->length() : 0;
        // Turns the script's index into an offset: with low bound 1, index 2 is offset 1. Open
        // arrays count from 0 already, as in ArrayBound.
        qint64 from = args.size() > 1 ? args[1]->evalInt(c) - (a && args[0]->type->kind != TypeKind::OpenArray ? a->low() : 0) : 0;
        qint64 count = args.size() > 2 ? args[2]->evalInt(c) : len;
        // from is bounded first, so that len - from cannot be negative as the upper limit for
        // count. A nil array has len 0 and so leaves through the empty case before its items are
        // touched.
        from = std::clamp<qint64>(from, 0, len);
        count = std::clamp<qint64>(count, 0, len - from);
        if (count == 0) {
            VA::setArray(out, nullptr);
            return;
        }
        // Asked for before the items are copied, so that a copy beyond the memory limit fails
        // before it allocates.
        reserveScriptMemory(count * qint64(sizeof(TScriptValue)));
        std::vector<TScriptValue> items(a->items.begin() + from, a->items.begin() + from + count);
        VA::setArray(out, new TScriptArray(0, std::move(items)));
    }
};
template <bool Max>
struct MinMaxInt final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        const qint64 a = args[0]->evalInt(c), b = args[1]->evalInt(c);
        return Max ? std::max(a, b) : std::min(a, b);
    }
};
template <bool Max>
struct MinMaxFloat final : IntrinsicExpr {
    double evalFloat(Ctx &c) override
    {
        const double a = args[0]->evalFloat(c), b = args[1]->evalFloat(c);
        // A comparison with NaN is false, so b is returned whenever either operand is NaN.
        return Max ? (a > b ? a : b) : (a < b ? a : b);
    }
};
struct PosStr final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        // A Char evaluates to its code, so it is made into a string of one character to search
        // for.
        const QString sub = args[0]->type->kind == TypeKind::Char ? QString(QChar(char16_t(args[0]->evalInt(c))))
                                                                  : args[0]->evalStr(c);
        QString holder;
        const QString *s = strRef(c, *args[1], holder);
        // Tested here because indexOf would find an empty string at the starting point.
        if (sub.isEmpty())
            return 0;
        const qint64 offset = args.size() > 2 ? std::max<qint64>(args[2]->evalInt(c), 1) : 1;
        if (offset > s->size())
            return 0;
        // indexOf counts from 0 and gives -1 for no match, so adding 1 yields both the script's
        // position and 0 for not found: 'an' in 'banana' from 3 is searched from 2, found at 3 and
        // returned as 4.
        return s->indexOf(sub, qsizetype(offset - 1)) + 1;
    }
};
struct IntToStrOf final : IntrinsicExpr {
    QString evalStr(Ctx &c) override { return QString::number(args[0]->evalInt(c)); }
};
struct UpCaseOf final : IntrinsicExpr {
    qint64 evalInt(Ctx &c) override
    {
        const qint64 v = args[0]->evalInt(c);
        // Changes the ASCII letters a to z only; other letters, accented ones included, stay as
        // they are.
        return v >= 'a' && v <= 'z' ? v - 32 : v;
    }
};

template <class N>
std::unique_ptr<IntrinsicExpr> intrinsic()
{
    return std::make_unique<N>();
}

} // namespace

ExprP makeIntrinsic(Intrinsic which, std::vector<ExprP> args, const ScriptType *resultType, Pos pos)
{
    std::unique_ptr<IntrinsicExpr> n;
    // Each Intrinsic needs a case: without one n stays null and is dereferenced right after the
    // switch.
    switch (which) {
    case Intrinsic::LengthStr: n = intrinsic<LengthStr>(); break;
    case Intrinsic::LengthArr:
    case Intrinsic::HighArr:
    case Intrinsic::LowArr: {
        auto b = std::make_unique<ArrayBound>();
        b->which = which == Intrinsic::LengthArr ? 0 : which == Intrinsic::HighArr ? 1 : 2;
        n = std::move(b);
        break;
    }
    case Intrinsic::Ord: n = intrinsic<OrdOf>(); break;
    case Intrinsic::Chr: n = intrinsic<ChrOf>(); break;
    case Intrinsic::AbsInt:
    // Currency shares the integer form, since the sign of the scaled number is the sign of the
    // amount.
    case Intrinsic::AbsCurr: n = intrinsic<AbsInt>(); break;
    case Intrinsic::AbsFloat: n = intrinsic<AbsFloat>(); break;
    case Intrinsic::Round: n = intrinsic<RoundOf>(); break;
    case Intrinsic::Trunc: n = intrinsic<TruncOf>(); break;
    case Intrinsic::Assigned: n = intrinsic<AssignedOf>(); break;
    case Intrinsic::Odd: n = intrinsic<OddOf>(); break;
    case Intrinsic::SqrInt: n = intrinsic<SqrInt>(); break;
    case Intrinsic::SqrFloat: n = intrinsic<SqrFloat>(); break;
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        auto s = std::make_unique<SuccPred>();
        s->delta = which == Intrinsic::Succ ? 1 : -1;
        n = std::move(s);
        break;
    }
    case Intrinsic::CopyStr: n = intrinsic<CopyStr>(); break;
    case Intrinsic::CopyArr: n = intrinsic<CopyArr>(); break;
    case Intrinsic::MaxInt: n = intrinsic<MinMaxInt<true>>(); break;
    case Intrinsic::MinInt: n = intrinsic<MinMaxInt<false>>(); break;
    case Intrinsic::MaxFloat: n = intrinsic<MinMaxFloat<true>>(); break;
    case Intrinsic::MinFloat: n = intrinsic<MinMaxFloat<false>>(); break;
    case Intrinsic::PosStr: n = intrinsic<PosStr>(); break;
    case Intrinsic::IntToStr: n = intrinsic<IntToStrOf>(); break;
    case Intrinsic::UpCase: n = intrinsic<UpCaseOf>(); break;
    }
    n->type = resultType;
    n->pos = pos;
    // Assigned and CopyArr are not treated as constant whatever their arguments; the others are
    // constant when all their arguments are.
    n->isConst = which != Intrinsic::Assigned && which != Intrinsic::CopyArr;
    for (const auto &a : args) {
        n->pure = n->pure && a->pure;
        n->isConst = n->isConst && a->isConst;
    }
    n->args = std::move(args);
    return n;
}

// ---- the value stack ----

ValueStack::ValueStack() = default;

// Takes back what makeChunk charged for each chunk; the slots themselves go with the chunks.
ValueStack::~ValueStack()
{
    for (const Chunk &chunk : m_chunks)
        chargeScriptMemory(-qint64(chunk.size) * qint64(sizeof(TScriptValue)));
}

ValueStack::Chunk ValueStack::makeChunk(int size)
{
    // Frames count as memory the script holds: a deep recursion ends in "Out of memory".
    const qint64 bytes = qint64(size) * qint64(sizeof(TScriptValue));
    // Reserved before and charged after the allocation, so that a failure of either step leaves
    // nothing charged.
    reserveScriptMemory(bytes);
    Chunk chunk{std::make_unique<TScriptValue[]>(size_t(size)), size};
    chargeScriptMemory(bytes);
    return chunk;
}

void ValueStack::nextChunk(int n)
{
    // the next chunk, made when missing or too small
    const size_t next = m_chunks.empty() ? 0 : size_t(m_chunk) + 1;
    // Chunks have at least 4096 slots; a frame of 5000 gets a chunk of 5000.
    const int size = std::max(n, 4096);
    if (next >= m_chunks.size()) {
        m_chunks.push_back(makeChunk(size));
    } else if (m_chunks[next].size < n) {
        // The chunk after the current one holds no live frame, so it can be replaced. The bigger
        // one is made first: if that throws, the old chunk and its charge are still in place.
        Chunk bigger = makeChunk(size);
        chargeScriptMemory(-qint64(m_chunks[next].size) * qint64(sizeof(TScriptValue)));
        m_chunks[next] = std::move(bigger);
    }
    enterChunk(int(next));
    // A frame lies within one chunk, so it starts at the beginning of the new one and the rest of
    // the previous chunk stays unused meanwhile.
    m_top = 0;
}

// Caches the chunk's base and size; setting m_top is left to the caller.
void ValueStack::enterChunk(int chunk)
{
    m_chunk = chunk;
    m_base = m_chunks[size_t(chunk)].values.get();
    m_size = m_chunks[size_t(chunk)].size;
}

// ---- exceptions ------------------------------------------------------------------------------

EScriptRaised::EScriptRaised(TScriptObject *object)
    : TGException(object && object->instance() ? static_cast<ScriptException *>(object->instance())->message
                                               : QString()),
      m_object(object)
{
    // Every copy of the exception holds a reference of its own, which its destructor releases; the
    // copy constructor must therefore add one as well.
    if (m_object)
        m_object->addRef();
}

EScriptRaised::EScriptRaised(const EScriptRaised &other) : TGException(other), m_object(other.m_object)
{
    if (m_object)
        m_object->addRef();
}

EScriptRaised::~EScriptRaised()
{
    if (m_object)
        m_object->release();
}

void describeException(std::exception_ptr error, QString &className, QString &message)
{
    TScriptObject *raised;
    describeException(error, className, message, raised);
}

// Rethrows the exception to sort it by type. Handlers are tried in order, so a base must follow
// what derives from it: EScriptRaised is a TGException, and std::bad_alloc a std::exception.
void describeException(std::exception_ptr error, QString &className, QString &message, TScriptObject *&raised)
{
    raised = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const EScriptRaised &e) {
        TScriptObject *o = e.object();
        // No reference is added for the caller: the object is kept by the exception, so error must
        // be held while raised is used.
        raised = o;
        className = o && o->scriptClass() ? o->scriptClass()->name() : QStringLiteral("Exception");
        const auto *x = o ? static_cast<ScriptException *>(o->instance()) : nullptr;
        // The object's present message goes first, since it may have changed after the exception
        // copied it at its making.
        message = x ? x->message : e.message();
    } catch (const EScriptFault &e) {
        className = e.className();
        message = e.message();
    } catch (const EScriptRuntimeError &e) {
        className = e.exceptionClassName();
        message = e.message();
    } catch (const EAbort &e) {
        className = QStringLiteral("EAbort");
        message = e.message();
    } catch (const EConvertError &e) {
        className = QStringLiteral("EConvertError");
        message = e.message();
    } catch (const EDatabaseError &e) {
        className = QStringLiteral("EDatabaseError");
        message = e.message();
    } catch (const EListError &e) {
        // Scripts know this error by another name than its C++ class, so a handler must name
        // EStringListError.
        className = QStringLiteral("EStringListError");
        message = e.message();
    } catch (const TGException &e) {
        className = QStringLiteral("Exception");
        message = e.message();
    } catch (const std::bad_alloc &) {
        className = QStringLiteral("EOutOfMemory");
        message = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        className = QStringLiteral("Exception");
        message = QString::fromUtf8(e.what());
    } catch (...) {
        className = QStringLiteral("Exception");
        message = QStringLiteral("Unknown exception");
    }
}

TScriptValue exceptionObject(Ctx &c, std::exception_ptr error)
{
    QString className, message;
    TScriptObject *raised;
    describeException(error, className, message, raised);
    return exceptionObject(c, error, className, message, raised);
}

TScriptValue exceptionObject(Ctx &c, std::exception_ptr error, const QString &className, const QString &message,
                             TScriptObject *raised)
{
    // An object the script raised itself is handed on as it is, so the handler sees the same
    // object with its class and fields.
    if (raised)
        return TScriptValue(raised);
    const TScriptUnit &unit = c.engine ? c.engine->unit() : TScriptUnit::global();
    const TScriptClass *cls = unit.findClass(className);
    // A class name the unit does not know falls back to Exception, so such a failure is still
    // given an object.
    if (!cls)
        cls = unit.findClass(QStringLiteral("Exception"));
    // A failure of the engine or of a routine speaks the system's language, whichever routine failed.
    auto *x = new ScriptException{scriptRuntimeMessageText(message), error, false};
    TScriptObject *o = TScriptObject::create(x, cls, true);
    // v refers to the object before adoptObject gets it, and is what the caller receives.
    TScriptValue v(o);
    if (c.engine)
        c.engine->adoptObject(o);
    return v;
}

} // namespace kvorix::script
