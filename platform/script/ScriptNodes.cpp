// Expressions: constants, variables, conversions, operators, sets, texts and
// array items.
#include "ScriptNodes.h"

#include "FormatRoutines.h"
#include "ScriptVariantOps.h"
#include "TScriptEngine.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace kvorix::script {

// ---- failures -------------------------------------------------------------------

void raiseFault(const char *className, const QString &message)
{
    throw EScriptFault(QString::fromLatin1(className), message);
}

void raiseConvert(const QString &message)
{
    throw EConvertError(message);
}

void raiseRange()
{
    raiseFault("ERangeError", QStringLiteral("Range check error"));
}

void raiseOutOfMemory()
{
    raiseFault("EOutOfMemory", QStringLiteral("Out of memory"));
}

// The result is never null, so callers need no check of their own. A nil reference and an object
// that no longer yields an instance for cls both end in EAccessViolation and differ only in the
// text.
void *requireInstance(const TScriptObject *object, const TScriptClass *cls)
{
    if (!object)
        raiseFault("EAccessViolation", QStringLiteral("Access violation: the object is nil"));
    void *p = object->instanceAs(cls);
    if (!p)
        raiseFault("EAccessViolation", QStringLiteral("Access violation: the object was freed"));
    return p;
}

// Never returns: each path ends in the throw. stopRaised stays set after the first call, so a
// second stop raised while finally parts run leaves finishingCalls and finishingUntilNs as the
// first one set them.
void Ctx::raiseStop()
{
    // The finally parts the stop unwinds through, however deeply nested, may
    // together call so many host routines and work so long; a stop raised
    // again on the way out gives them nothing more.
    constexpr int kFinishingCalls = 32;
    // In nanoseconds: 200'000'000 is 0.2 seconds, counted on the coarse clock from the moment of
    // the first stop.
    constexpr qint64 kFinishingNs = 200'000'000;
    if (!stopRaised) {
        stopRaised = true;
        finishingCalls = kFinishingCalls;
        finishingUntilNs = coarseNowNs() + kFinishingNs;
    }
    throw ScriptTerminated{QStringLiteral("Script stopped")};
}

// Answers true only if the callback really ran. checkpoint() relies on that to look at the stop
// flag a second time, since the flag may have been set during the callback.
bool Ctx::pulseWhenDue(qint64 nowNs)
{
    if (!pulse || nowNs < nextPulseNs)
        return false;
    (*pulse)();
    // The clock is read afresh and nowNs is not reused, so the time spent in the callback does not
    // count towards the interval. With an interval of 50 ms and a callback of 30 ms the next pulse
    // is due 80 ms after this one began.
    nextPulseNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()
        + pulseIntervalNs;
    return true;
}

// Without a stop flag the run simply goes on. Relaxed order is enough because only the flag's own
// value matters here; no other data is read on the strength of it.
void Ctx::stopIfAsked()
{
    if (stop && stop->load(std::memory_order_relaxed))
        raiseStop();
}

namespace {
// The run going on in this thread, for the host routines' work steps.
thread_local Ctx *t_running = nullptr;
// Counted per thread, not per run, so it carries over from one run to the next. It starts at 0,
// which makes the first work step of a thread look at once; after that each 32nd step looks.
thread_local int t_stepsToLook = 0;
} // namespace

// Runs may nest in one thread, as when a host routine starts another script. The earlier context
// is kept here and put back by the destructor, so these objects must go in the reverse order of
// their making, as locals on the stack do.
RunningCtx::RunningCtx(Ctx *c) : m_saved(t_running)
{
    t_running = c;
}

RunningCtx::~RunningCtx()
{
    t_running = m_saved;
}

// May be called with no run going on in the thread; then it only counts. The counter is set back
// before the look, so that a hostWork() that throws leaves a full count behind.
void scriptWorkStep()
{
    // The stop request is an atomic read, the clock a few nanoseconds more:
    // looked at every few dozen pieces of work.
    if (--t_stepsToLook > 0)
        return;
    t_stepsToLook = 32;
    if (t_running)
        t_running->hostWork();
}

// Called with step set, it also opens the next round of steps; without it, it only looks at the
// stop flag, the heap and the pulse. It leaves by ScriptTerminated when a stop was asked for or
// when no steps are left.
void Ctx::checkpoint(bool step)
{
    // Rounds of steps between checkpoints: a loop turn pays one decrement.
    constexpr qint64 kRound = 1024;
    // How often host calls look again: often enough for a Storno to be seen
    // at once, seldom enough for the look to cost nothing.
    constexpr qint64 kLookNs = 5'000'000;
    // Looked at first, so that a run already asked to stop neither measures the heap nor calls the
    // pulse again.
    if (stop && stop->load(std::memory_order_relaxed))
        raiseStop();
    // The wait is the pulse interval, held between 1 ms and 5 ms: an interval of 0 gives 1 ms, one
    // of 2 ms gives 2 ms and one of 50 ms gives 5 ms.
    nextLookNs = coarseNowNs() + std::min(kLookNs, std::max<qint64>(pulseIntervalNs, 1'000'000));
    const qint64 now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // What host routines add to the objects the script holds is seen only in the heap.
    measureScriptHeapWhenDue(now);
    // The flag is read again only after a pulse that really ran, so a stop asked for during the
    // callback takes effect here and not a round later.
    if (pulseWhenDue(now) && stop && stop->load(std::memory_order_relaxed))
        raiseStop();
    if (!step)
        return;
    // The turns of the round that text work cut short are the limit's again.
    stepsLeft += std::max<qint64>(0, budget + charged + 1);
    // Cleared once its steps have gone back to stepsLeft; otherwise the next checkpoint would give
    // the same steps back again. With budget at -1 and charged at 200, 200 steps return; with
    // charged at 0 none do.
    charged = 0;
    if (stepsLeft <= 0)
        throw ScriptTerminated{QStringLiteral("Script terminated")};
    // The last round may be shorter. With 300 steps left the round is 300 and stepsLeft drops to
    // 0, so the next checkpoint that gets nothing back ends the run.
    const qint64 round = std::min(kRound, stepsLeft);
    stepsLeft -= round;
    // One less than the round, which the + 1 in the sum above makes good: a round of 1024 starts
    // at 1023 and is used up at -1.
    budget = round - 1;
}

// To be called only with a result that is not finite. What is not a NaN is taken for an infinity
// and reported as an overflow, so a finite number passed by mistake would be reported as one too.
void raiseFloatFault(double r)
{
    if (std::isnan(r))
        raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
    raiseFault("EOverflow", QStringLiteral("Floating point overflow"));
}

// To be called only when the divisor is zero; x is the dividend. 0 / 0 and NaN / 0 are invalid
// operations, while 5 / 0 is a division by zero, so a script can tell the two by their class.
void raiseFloatDivision(double x)
{
    if (x == 0 || std::isnan(x))
        raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
    raiseFault("EZeroDivide", QStringLiteral("Floating point division by zero"));
}

static inline double checkedFloat(double r)
{
    return finiteOrFault(r);
}


// ---- base ---------------------------------------------------------------------------

qint64 Expr::evalInt(Ctx &c)
{
    // The readers of the base class and Expr::eval() are written in terms of each other: a reader
    // asks eval(), and eval() asks the reader that fits the type's kind. A node class must
    // therefore override at least one of the pair that its type leads to; with neither, the two
    // would call each other without end.
    TScriptValue v;
    eval(c, v);
    return VA::i(v);
}

double Expr::evalFloat(Ctx &c)
{
    TScriptValue v;
    eval(c, v);
    return VA::d(v);
}

bool Expr::evalBool(Ctx &c)
{
    TScriptValue v;
    eval(c, v);
    return VA::b(v);
}

QString Expr::evalStr(Ctx &c)
{
    TScriptValue v;
    eval(c, v);
    // The text is moved out of the local value, which is about to go, and so is not copied.
    return std::move(VA::s(v));
}

// Picks the reader by the node's type and tags the result with it. DateTime shares evalFloat()
// with Float, and Currency shares evalInt() because it is kept as a whole number of
// ten-thousandths. Kinds without a reader, such as Variant, Class and arrays, would come out
// cleared, so their nodes override eval() itself.
void Expr::eval(Ctx &c, TScriptValue &out)
{
    switch (type->kind) {
    case TypeKind::Boolean: VA::setBool(out, evalBool(c)); break;
    case TypeKind::Integer:
    case TypeKind::Char:
    case TypeKind::Enum: VA::setInt(out, evalInt(c)); break;
    case TypeKind::Set:
        if (isWideSet(type))
            VA::setStr(out, evalStr(c));
        else
            VA::setInt(out, evalInt(c));
        break;
    case TypeKind::Float: VA::setFloat(out, evalFloat(c)); break;
    case TypeKind::DateTime: VA::setDate(out, evalFloat(c)); break;
    case TypeKind::Currency: VA::setCurr(out, evalInt(c)); break;
    case TypeKind::String: VA::setStr(out, evalStr(c)); break;
    default: VA::clear(out); break;
    }
}

// Counts what a declared array takes before any item is filled: its header, a slot for each item
// and, through the recursion, the arrays inside the items. Anything else, dynamic arrays included,
// counts as 0. For bounds 1..10 with number items that is one header and ten slots.
qint64 heldBytes(const ScriptType *t)
{
    if (t->kind != TypeKind::Array || t->dynamic)
        return 0;
    // In floating point: the bounds of a declared array may multiply past 64 bits.
    const double items = double(t->high) - double(t->low) + 1;
    const double bytes = double(sizeof(TScriptArray)) + items * (double(sizeof(TScriptValue)) + double(heldBytes(t->elem)));
    // Held below the 64-bit limit of about 9.22e18, because converting a larger double to qint64
    // is undefined in C++. Such a size is passed on as the largest number there is.
    return bytes >= 9e18 ? std::numeric_limits<qint64>::max() : qint64(bytes);
}

// Gives a slot the starting value of its type, in the form that the readers of that type expect.
// An ordinal starts at the lower bound of its type, so a type running from 5 to 10 starts at 5 and
// not at 0.
void initSlot(TScriptValue &v, const ScriptType *t)
{
    if (t->kind == TypeKind::Array && !t->dynamic) [[unlikely]]
        reserveScriptMemory(heldBytes(t));
    switch (t->kind) {
    case TypeKind::Boolean: VA::setBool(v, false); break;
    case TypeKind::Integer:
    case TypeKind::Char:
    case TypeKind::Enum: VA::setInt(v, t->low); break;
    case TypeKind::Set:
        if (isWideSet(t))
            VA::setStr(v, QString(kWideSetUnits, QChar(0)));
        else
            VA::setInt(v, 0);
        break;
    case TypeKind::Float: VA::setFloat(v, 0); break;
    case TypeKind::DateTime: VA::setDate(v, 0); break;
    case TypeKind::Currency: VA::setCurr(v, 0); break;
    case TypeKind::String: VA::setStr(v, QString()); break;
    case TypeKind::Class: VA::setObject(v, nullptr); break;
    case TypeKind::Array:
        if (t->dynamic) {
            VA::setArray(v, nullptr);
        } else {
            // Both bounds belong to the array, hence the + 1: 1..10 makes ten items. Each item is
            // set up on its own, so the rows of a nested static array are separate arrays and not
            // one array shared by all.
            std::vector<TScriptValue> items(size_t(t->high - t->low + 1));
            for (auto &item : items)
                initSlot(item, t->elem);
            VA::setArray(v, new TScriptArray(t->low, std::move(items)));
        }
        break;
    case TypeKind::OpenArray: VA::setArray(v, nullptr); break;
    default: VA::clear(v); break;
    }
}

// Copies one level only and gives the copy its own lower bound. A null array yields an empty one,
// so the result is never null. The memory is asked for before the copy is made.
static TScriptArray *copyArray(const TScriptArray *a, qint64 low)
{
    if (a)
        reserveScriptMemory(qint64(a->items.size() * sizeof(TScriptValue)));
    return new TScriptArray(low, a ? a->items : std::vector<TScriptValue>());
}

// A copy deep enough for value semantics: static arrays inside are copied too.
static TScriptArray *copyStaticArray(const TScriptArray *a, const ScriptType *t)
{
    // Right after this line the items still refer to the inner arrays of the original; the loop
    // then gives each static inner array a copy of its own. For bounds 1..2 of 1..3 that makes
    // three new arrays. Dynamic arrays inside are left as the plain copy of the item has them.
    auto *copy = copyArray(a, t->low);
    if (t->elem && t->elem->kind == TypeKind::Array && !t->elem->dynamic)
        for (auto &item : copy->items)
            VA::setArray(item, copyStaticArray(VA::a(item), t->elem));
    return copy;
}

// Turns the form a slot uses inside the engine into the one the outside expects. A reference is
// followed first. A Char, kept as its code, becomes a text of one character (65 gives "A"), and a
// static array is copied so that the receiver cannot change the script's variable through it.
TScriptValue publicValue(const TScriptValue &slot, const ScriptType *t)
{
    const TScriptValue &v = slot.type() == TScriptValueType::Reference ? *VA::ref(slot) : slot;
    switch (t->kind) {
    case TypeKind::Char: return TScriptValue(QString(QChar(char16_t(VA::i(const_cast<TScriptValue &>(v))))));
    case TypeKind::Array:
        if (!t->dynamic)
            return TScriptValue(copyStaticArray(v.toArray(), t));
        return v;
    default: return v;
    }
}

static TScriptValue fromVariant(Ctx *c, const TScriptValue &v, const ScriptType *t, const TScriptFormatSettings &fs);

// The conversion goes into a value of its own before the slot is touched. If it raises, the slot
// keeps what it held, and value may even lie inside the slot that is being replaced.
void storeConverted(Ctx &c, TScriptValue &slot, const ScriptType *t, const TScriptValue &value)
{
    TScriptValue converted = fromVariant(&c, value, t, *c.fs);
    slot = std::move(converted);
}

// ---- constants and variables ----------------------------------------------------------

namespace {

// The value is stored in slot form for the node's type, and the readers take it without any check:
// a Char must already be its code and a Currency already scaled.
struct ConstExpr final : Expr {
    TScriptValue value;
    qint64 evalInt(Ctx &) override { return VA::i(value); }
    double evalFloat(Ctx &) override { return VA::d(value); }
    bool evalBool(Ctx &) override { return VA::b(value); }
    QString evalStr(Ctx &) override { return VA::s(value); }
    void eval(Ctx &, TScriptValue &out) override { out = value; }
};

// Reaches a variable of an enclosing routine by following the outer links hops times: 0 is the
// running routine's own frame, 1 the frame around it. The chain must be at least that long, as no
// link is checked.
struct OuterAcc {
    int slot, hops;
    TScriptValue &get(Ctx &c) const
    {
        Frame *f = c.frame;
        for (int i = 0; i < hops; ++i)
            f = f->outer;
        return f->values[slot];
    }
};
// The slot holds a reference, not the value. What comes back is the variable referred to, so
// writing through it changes that variable and leaves the slot alone.
struct LocalRefAcc {
    int slot;
    TScriptValue &get(Ctx &c) const { return *VA::ref(c.frame->values[slot]); }
};
struct OuterRefAcc {
    int slot, hops;
    TScriptValue &get(Ctx &c) const
    {
        Frame *f = c.frame;
        for (int i = 0; i < hops; ++i)
            f = f->outer;
        return *VA::ref(f->values[slot]);
    }
};
// Bound to one fixed cell when the node is built, so it needs no frame. The cell is not owned here
// and has to outlive the node.
struct CellAcc {
    TScriptValue *cell;
    TScriptValue &get(Ctx &) const { return *cell; }
};

// A base without template parameters, so that varLocOf() can find the location of a variable
// without knowing which accessor its node was built with.
struct VarBase : Expr {
    VarLoc loc;
    bool isLValue() const override { return true; }
};

// The accessor is a template argument: where the variable lives is settled once when the node is
// built, and no read has to decide it again. ref() hands out the slot itself, which lets
// assignments and indexing work in place without a copy.
template <class Acc>
struct VarExpr final : VarBase {
    Acc acc;
    qint64 evalInt(Ctx &c) override { return VA::i(acc.get(c)); }
    double evalFloat(Ctx &c) override { return VA::d(acc.get(c)); }
    bool evalBool(Ctx &c) override { return VA::b(acc.get(c)); }
    QString evalStr(Ctx &c) override { return VA::s(acc.get(c)); }
    void eval(Ctx &c, TScriptValue &out) override { out = acc.get(c); }
    TScriptValue *ref(Ctx &c) override { return &acc.get(c); }
};

template <class Acc>
ExprP varNode(Acc acc, const VarLoc &loc, const ScriptType *type, Pos pos)
{
    auto e = std::make_unique<VarExpr<Acc>>();
    e->acc = acc;
    e->loc = loc;
    e->type = type;
    e->pos = pos;
    return e;
}

} // namespace

// The value must already be in slot form for the type, as slotValueOf() makes it; nothing is
// converted here.
ExprP makeConst(const ScriptType *type, const TScriptValue &slotValue, Pos pos)
{
    auto e = std::make_unique<ConstExpr>();
    e->type = type;
    e->pos = pos;
    e->value = slotValue;
    e->isConst = true;
    return e;
}

// Turns the location found at compile time into a node with the matching accessor. The location is
// also kept in the node for varLocOf().
ExprP makeVar(const VarLoc &loc, const ScriptType *type, Pos pos)
{
    switch (loc.where) {
    case VarLoc::Local: return varNode(LocalAcc{loc.slot}, loc, type, pos);
    case VarLoc::Global: return varNode(GlobalAcc{loc.slot}, loc, type, pos);
    case VarLoc::Outer: return varNode(OuterAcc{loc.slot, loc.hops}, loc, type, pos);
    case VarLoc::LocalRef: return varNode(LocalRefAcc{loc.slot}, loc, type, pos);
    case VarLoc::OuterRef: return varNode(OuterRefAcc{loc.slot, loc.hops}, loc, type, pos);
    case VarLoc::Cell: return varNode(CellAcc{loc.cell}, loc, type, pos);
    }
    return nullptr;
}

// Asks for the node's class, not for the isConst flag. An unfolded 1 + 2 has the flag set but is
// no constant node, and its value cannot be taken from it directly.
bool isConstNode(const Expr *e)
{
    return dynamic_cast<const ConstExpr *>(e) != nullptr;
}

// Null for anything that is not a plain variable. The pointer leads into the node, so it is good
// only as long as the node lives.
const VarLoc *varLocOf(const Expr *e)
{
    const auto *v = dynamic_cast<const VarBase *>(e);
    return v ? &v->loc : nullptr;
}

// ---- conversions ------------------------------------------------------------------------

namespace {

struct Unary : Expr {
    ExprP a;
};

// A double holds whole numbers exactly only up to 2^53, so 9007199254740993 becomes
// 9007199254740992.
struct IntToFloat final : Unary {
    double evalFloat(Ctx &c) override { return double(a->evalInt(c)); }
};
// Currency counts ten-thousandths: 12 becomes 120000. The product is taken unsigned so that a
// number too large wraps round, where a signed overflow would be undefined in C++.
struct IntToCurr final : Unary {
    qint64 evalInt(Ctx &c) override { return qint64(quint64(a->evalInt(c)) * 10000u); }
};
struct FloatToCurr final : Unary {
    qint64 evalInt(Ctx &c) override { return currencyFromDouble(a->evalFloat(c)); }
};
struct CurrToFloat final : Unary {
    double evalFloat(Ctx &c) override { return currencyToDouble(a->evalInt(c)); }
};
struct FloatPass final : Unary { // Float <-> DateTime: the same number, another tag
    double evalFloat(Ctx &c) override { return a->evalFloat(c); }
};
// Goes through float and back, so the value has the precision of a single while still travelling
// as a double: 0.1 becomes about 0.100000001490116.
struct FloatToSingle final : Unary {
    double evalFloat(Ctx &c) override { return double(float(a->evalFloat(c))); }
};
struct IntWrap final : Unary {
    IntWidth width;
    qint64 evalInt(Ctx &c) override { return wrapInteger(a->evalInt(c), width); }
};
// Keeps the low 32 bits and reads them as signed: 2147483648 becomes -2147483648. takeInt32Wrap()
// recognises this class, so a 32-bit wrap built in any other way would not be found by it.
struct IntWrap32 final : Unary { // the usual case of IntWrap: Integer
    qint64 evalInt(Ctx &c) override { return qint32(quint32(a->evalInt(c))); }
};
struct IntPass final : Unary { // ordinal to ordinal of another kind (Char(65), Integer(c))
    qint64 evalInt(Ctx &c) override { return a->evalInt(c); }
};
struct IntToBool final : Unary {
    bool evalBool(Ctx &c) override { return a->evalInt(c) != 0; }
};
struct BoolToInt final : Unary {
    qint64 evalInt(Ctx &c) override { return a->evalBool(c) ? 1 : 0; }
};
struct CharToStr final : Unary {
    QString evalStr(Ctx &c) override { return QString(QChar(char16_t(a->evalInt(c)))); }
};
// Takes the first UTF-16 unit and ignores the rest: "abc" gives 97. An empty text raises here,
// whereas an empty text coming from a variant gives character 0 in fromVariant().
struct StrToChar final : Unary {
    qint64 evalInt(Ctx &c) override
    {
        const QString s = a->evalStr(c);
        if (s.isEmpty())
            raiseConvert(QStringLiteral("An empty text cannot be passed as a Char"));
        return s.at(0).unicode();
    }
};
// Brings slot forms that a variant does not know into ones that it does: a Char's code becomes a
// text, an enumeration or set its number, nil an empty object reference. A static array is copied,
// so a later change of the variable does not show in the variant.
struct ToVariant final : Unary {
    void eval(Ctx &c, TScriptValue &out) override
    {
        switch (a->type->kind) {
        case TypeKind::Char: VA::setStr(out, QString(QChar(char16_t(a->evalInt(c))))); break;
        case TypeKind::Enum:
        case TypeKind::Set: VA::setInt(out, a->evalInt(c)); break;
        case TypeKind::Nil: VA::setObject(out, nullptr); break;
        case TypeKind::Array:
            a->eval(c, out);
            if (!a->type->dynamic)
                VA::setArray(out, copyStaticArray(VA::a(out), a->type));
            break;
        default: a->eval(c, out); break;
        }
    }
};
// The node's own type is the target, as set by wrap(), and decides how the value is read. The
// format settings come from the run, so the same text may convert differently under other
// settings.
struct FromVariant final : Unary {
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue v;
        a->eval(c, v);
        out = fromVariant(&c, v, type, *c.fs);
    }
};
struct StaticArrayCopy final : Unary { // static arrays are values: a copy when passed or assigned
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue v;
        a->eval(c, v);
        VA::setArray(out, copyStaticArray(VA::a(v), a->type));
    }
};
struct ArrayToOpen final : Unary { // an array as an open array parameter: indexed from 0
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue v;
        a->eval(c, v);
        TScriptArray *arr = VA::a(v);
        // An array that already starts at 0 is passed on as it is, and so is a null one. Others
        // are copied with bound 0: the items of an array declared 1..3 are then found at 0..2.
        if (arr && arr->low() != 0)
            VA::setArray(out, copyArray(arr, 0));
        else
            out = v;
    }
};
// The bits of a set of up to 64 elements as those of a wider set, and back
// (the elements beyond 63 left out).
struct MaskToWideSet final : Unary {
    // Each unit of the text holds 16 elements, the lowest in its lowest bit. Element 20 is bit 20
    // of the mask and lands in unit 1 as bit 4; the units from the fifth on stay zero.
    QString evalStr(Ctx &c) override
    {
        const quint64 mask = quint64(a->evalInt(c));
        QString bits(kWideSetUnits, QChar(0));
        for (int i = 0; i < 4; ++i)
            bits[i] = QChar(char16_t(mask >> (16 * i)));
        return bits;
    }
};
struct WideSetToMask final : Unary {
    // The reverse of MaskToWideSet: unit i goes back to the bits from 16 * i on, so bit 4 of unit
    // 1 becomes bit 20 again. Only the first four units are read.
    qint64 evalInt(Ctx &c) override
    {
        const QString bits = a->evalStr(c);
        quint64 mask = 0;
        for (int i = 0; i < 4; ++i)
            mask |= quint64(bits.at(i).unicode()) << (16 * i);
        return qint64(mask);
    }
};
struct NilObject final : Expr {
    void eval(Ctx &, TScriptValue &out) override { VA::setObject(out, nullptr); }
};

// Position, purity and constancy are taken over from the operand before it is moved into the node;
// after the move e is empty. A conversion of a constant is thus itself marked constant.
template <class N>
ExprP wrap(ExprP e, const ScriptType *to)
{
    auto n = std::make_unique<N>();
    n->type = to;
    n->pos = e->pos;
    n->pure = e->pure;
    n->isConst = e->isConst;
    n->a = std::move(e);
    return n;
}

bool fits(const ScriptType *from, const ScriptType *to)
{
    // Whether every value of the integer type `from` is a value of `to`.
    return lowOf(*from) >= lowOf(*to) && highOf(*from) <= highOf(*to);
}

} // namespace

// Converts a variant to the slot form of a type, or raises if it cannot. References are followed
// first. The context is only handed down to the items of arrays and never used otherwise, which is
// why slotValueOf() may pass null for it.
static TScriptValue fromVariant(Ctx *c, const TScriptValue &rv, const ScriptType *t, const TScriptFormatSettings &fs)
{
    const TScriptValue &v = rv.type() == TScriptValueType::Reference ? *VA::ref(rv) : rv;
    // Used by the scalar kinds, which have no form for Null; each names its target for the
    // message. Object and array targets do not go through it.
    auto nullCheck = [&](const char *target) {
        if (v.isNull())
            raiseFault("EVariantTypeCastError",
                       QStringLiteral("Could not convert variant of type (Null) into type (%1)").arg(QLatin1String(target)));
    };
    TScriptValue out;
    switch (t->kind) {
    case TypeKind::Variant: return v;
    case TypeKind::Boolean:
        nullCheck("Boolean");
        VA::setBool(out, v.toBoolean());
        return out;
    case TypeKind::Integer:
    case TypeKind::Enum:
    case TypeKind::Set:
        nullCheck("Integer");
        // Only integers are fitted to the width of their type. An enumeration or a set takes the
        // number as it comes.
        VA::setInt(out, t->kind == TypeKind::Integer ? storeInteger(v.toInt64(), t->width) : v.toInt64());
        return out;
    case TypeKind::Char: {
        nullCheck("Char");
        if (v.isString()) {
            // An empty text gives character 0 and no failure; of a longer one only the first
            // UTF-16 unit counts.
            VA::setInt(out, v.rawString().isEmpty() ? 0 : v.rawString().at(0).unicode());
        } else {
            // Keeps the low 16 bits, the width of a character: 65601 becomes 65.
            VA::setInt(out, quint16(v.toInt64()));
        }
        return out;
    }
    case TypeKind::Float:
        nullCheck("Double");
        VA::setFloat(out, t->single ? double(float(v.toDouble(&fs))) : v.toDouble(&fs));
        return out;
    case TypeKind::DateTime:
        nullCheck("Date");
        VA::setDate(out, v.toDateTime(&fs));
        return out;
    case TypeKind::Currency:
        nullCheck("Currency");
        VA::setCurr(out, v.toCurrencyScaled(&fs));
        return out;
    case TypeKind::String:
        nullCheck("String");
        VA::setStr(out, v.toString(&fs));
        return out;
    case TypeKind::Class: {
        TScriptObject *o = v.toObject();
        // nil suits every class. A class type without a class of its own accepts any object;
        // otherwise the object's class has to descend from the one wanted.
        if (o && t->cls && !o->scriptClass()->inheritsFrom(t->cls))
            raiseFault("EInvalidCast", QStringLiteral("Invalid class typecast"));
        VA::setObject(out, o);
        return out;
    }
    case TypeKind::Array:
    case TypeKind::OpenArray:
        if (v.type() == TScriptValueType::Array) {
            // A static array cannot change its size, so the lengths must agree: a target of 1..3
            // takes exactly three items. The lower bound of the source does not matter, since the
            // items are converted in order and the new array gets the target's bound.
            if (t->kind == TypeKind::Array && !t->dynamic) {
                const TScriptArray *a = v.toArray();
                if (!a || a->length() != t->high - t->low + 1)
                    raiseFault("EVariantTypeCastError", QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                                            .arg(v.typeName(), typeName(t)));
                std::vector<TScriptValue> items;
                items.reserve(a->items.size());
                for (const auto &item : a->items)
                    items.push_back(fromVariant(c, item, t->elem, fs));
                VA::setArray(out, new TScriptArray(t->low, std::move(items)));
                return out;
            }
            // With a known item type the items are converted into a new array from 0, so the
            // result does not share storage with the variant's array. A null array becomes an
            // empty one here. Without an item type there is nothing to convert to, and the value
            // is passed on as it is.
            if (t->elem) {
                const TScriptArray *a = v.toArray();
                std::vector<TScriptValue> items;
                if (a) {
                    items.reserve(a->items.size());
                    for (const auto &item : a->items)
                        items.push_back(fromVariant(c, item, t->elem, fs));
                }
                VA::setArray(out, new TScriptArray(0, std::move(items)));
                return out;
            }
            return v;
        }
        // A variant that was never given a value counts as an array not yet set, not as a failure.
        // Any other value that is no array raises below.
        if (v.isUnassigned()) {
            VA::setArray(out, nullptr);
            return out;
        }
        raiseFault("EVariantTypeCastError",
                   QStringLiteral("Could not convert variant of type (%1) into type (Array)").arg(v.typeName()));
    default:
        return v;
    }
}

ExprP makeArrayCopy(ExprP e)
{
    // Read before the call, because the order in which arguments are evaluated is not fixed: e
    // might already have been moved away when its type was asked for.
    const ScriptType *t = e->type;
    return wrap<StaticArrayCopy>(std::move(e), t);
}

// Meant for values known before a run, so no context is needed. The text "A" for a Char type, for
// example, becomes the number 65 that ConstExpr expects.
TScriptValue slotValueOf(const TScriptValue &value, const ScriptType *type, const TScriptFormatSettings &fs)
{
    return fromVariant(nullptr, value, type, fs);
}

// Takes a 32-bit wrap off the top of an expression and leaves e untouched if there is none. After
// a true answer the expression may yield values beyond 32 bits, so the caller has to see to the
// wrapping itself.
bool takeInt32Wrap(ExprP &e)
{
    auto *w = dynamic_cast<IntWrap32 *>(e.get());
    if (!w)
        return false;
    // The operand is taken out first, because the assignment to e destroys the wrapper that held
    // it.
    ExprP inner = std::move(w->a);
    e = std::move(inner);
    return true;
}

// Builds the conversion without asking whether the language allows it: no pair of types is
// refused, and pairs not provided for are just given the new type. The caller must have settled
// that beforehand. Variants are dealt with before the switch, so its cases see only typed
// operands.
ExprP makeConvert(ExprP e, const ScriptType *to)
{
    const ScriptType *from = e->type;
    if (sameType(from, to)) {
        // The two types may be equal and yet be separate objects. The node takes the one asked
        // for, so that later steps see the target's own description.
        if (to->kind == TypeKind::Integer || to->kind == TypeKind::Enum || to->kind == TypeKind::Set)
            e->type = to;
        return e;
    }
    const TypeKind fk = from->kind, tk = to->kind;
    if (tk == TypeKind::Variant)
        return wrap<ToVariant>(std::move(e), to);
    if (fk == TypeKind::Variant)
        return wrap<FromVariant>(std::move(e), to);
    if (fk == TypeKind::Nil && (tk == TypeKind::Class || tk == TypeKind::Array || tk == TypeKind::OpenArray)) {
        auto n = std::make_unique<NilObject>();
        n->type = to;
        n->pos = e->pos;
        n->isConst = true;
        if (tk != TypeKind::Class)
            return wrap<FromVariant>(std::move(n), to);
        return n;
    }
    switch (tk) {
    case TypeKind::Integer:
        // If every value of the source also exists in the target, nothing needs doing at run time
        // and only the type is exchanged, as when a 32-bit integer goes into a 64-bit one. The
        // other way round the value has to be wrapped.
        if (fk == TypeKind::Integer && fits(from, to)) {
            e->type = to;
            return e;
        }
        if (fk == TypeKind::Boolean)
            return wrap<BoolToInt>(std::move(e), to);
        if (to->width == IntWidth::S32)
            return wrap<IntWrap32>(std::move(e), to);
        {
            auto n = wrap<IntWrap>(std::move(e), to);
            static_cast<IntWrap *>(n.get())->width = to->width;
            return n;
        }
    case TypeKind::Char:
        if (fk == TypeKind::String)
            return wrap<StrToChar>(std::move(e), to);
        return wrap<IntPass>(std::move(e), to);
    case TypeKind::Set:
        // Only a change of storage needs a converter: small sets are a 64-bit mask, wide ones a
        // text of bits.
        if (fk == TypeKind::Set && isWideSet(from) != isWideSet(to))
            return isWideSet(to) ? wrap<MaskToWideSet>(std::move(e), to) : wrap<WideSetToMask>(std::move(e), to);
        [[fallthrough]];
    case TypeKind::Enum:
        if (fk == TypeKind::Boolean)
            return wrap<BoolToInt>(std::move(e), to);
        return wrap<IntPass>(std::move(e), to);
    case TypeKind::Boolean:
        return wrap<IntToBool>(std::move(e), to);
    case TypeKind::Float:
    case TypeKind::DateTime:
        if (fk == TypeKind::Integer)
            return wrap<IntToFloat>(std::move(e), to);
        if (fk == TypeKind::Currency)
            return wrap<CurrToFloat>(std::move(e), to);
        if (to->single)
            return wrap<FloatToSingle>(std::move(e), to);
        return wrap<FloatPass>(std::move(e), to);
    case TypeKind::Currency:
        if (fk == TypeKind::Integer)
            return wrap<IntToCurr>(std::move(e), to);
        return wrap<FloatToCurr>(std::move(e), to);
    case TypeKind::String:
        return wrap<CharToStr>(std::move(e), to);
    case TypeKind::Class:
        e->type = to; // an upcast: the same object
        return e;
    case TypeKind::OpenArray:
        return wrap<ArrayToOpen>(std::move(e), to);
    case TypeKind::Array:
        // A static array is a value and is copied. A dynamic one only changes its type and goes on
        // referring to the same items.
        if (!to->dynamic)
            return wrap<StaticArrayCopy>(std::move(e), to);
        e->type = to;
        return e;
    default:
        e->type = to;
        return e;
    }
}

// ---- class tests -------------------------------------------------------------------------

namespace {

// Checked when the cast runs, since the class of the object is not known earlier. nil passes and
// stays nil.
struct ClassCast final : Unary {
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue v;
        a->eval(c, v);
        TScriptObject *o = v.toObject();
        if (o && !o->scriptClass()->inheritsFrom(type->cls))
            raiseFault("EInvalidCast", QStringLiteral("Invalid class typecast"));
        VA::setObject(out, o);
    }
};

// Unlike the cast, this also asks whether the object still has an instance: nil and an object
// whose instance is gone both answer False, and neither raises.
struct IsExpr final : Unary {
    const TScriptClass *cls;
    bool evalBool(Ctx &c) override
    {
        TScriptValue v;
        a->eval(c, v);
        TScriptObject *o = v.toObject();
        return o && o->instance() && o->scriptClass()->inheritsFrom(cls);
    }
};

} // namespace

ExprP makeClassCast(ExprP e, const ScriptType *to)
{
    return wrap<ClassCast>(std::move(e), to);
}

ExprP makeIs(ExprP e, const TScriptClass *cls)
{
    auto n = wrap<IsExpr>(std::move(e), &types::Boolean);
    static_cast<IsExpr *>(n.get())->cls = cls;
    return n;
}

// ---- arithmetic ----------------------------------------------------------------------------

namespace {

struct Binary : Expr {
    ExprP l, r;
};

// Works on unsigned numbers so that an overflow wraps round, as signed overflow is undefined in
// C++. Shift counts are cut to 0..63, so a shift by 65 is one by 1. Shr fills with zeros even for
// negative numbers: -1 shr 60 is 15.
template <Tok Op>
struct IntArith final : Binary {
    qint64 evalInt(Ctx &c) override
    {
        const quint64 x = quint64(l->evalInt(c));
        const quint64 y = quint64(r->evalInt(c));
        if constexpr (Op == Tok::Plus)
            return qint64(x + y);
        else if constexpr (Op == Tok::Minus)
            return qint64(x - y);
        else if constexpr (Op == Tok::Star)
            return qint64(x * y);
        else if constexpr (Op == Tok::And)
            return qint64(x & y);
        else if constexpr (Op == Tok::Or)
            return qint64(x | y);
        else if constexpr (Op == Tok::Xor)
            return qint64(x ^ y);
        else if constexpr (Op == Tok::Shl)
            return qint64(x << (y & 63));
        else if constexpr (Op == Tok::Shr)
            return qint64(x >> (y & 63));
        else {
            const qint64 sx = qint64(x), sy = qint64(y);
            if (sy == 0) [[unlikely]]
                raiseFault("EDivByZero", QStringLiteral("Division by zero"));
            // The smallest 64-bit number divided by -1 has no 64-bit result and would trap on
            // common processors. The unsigned negation gives that number back instead, and the
            // remainder of a division by -1 is always 0.
            if (sy == -1) [[unlikely]]
                return Op == Tok::Div ? qint64(quint64(0) - x) : 0;
            return Op == Tok::Div ? sx / sy : sx % sy;
        }
    }
};

// An integer operation with a constant right operand.
template <Tok Op>
struct IntArithK final : Expr {
    ExprP l;
    // The constant's value itself. For Div and Mod it must be neither 0 nor -1, as evalInt()
    // divides without a check; intArith() keeps those two away.
    qint64 k;
    qint64 evalInt(Ctx &c) override
    {
        const quint64 x = quint64(l->evalInt(c));
        if constexpr (Op == Tok::Plus)
            return qint64(x + quint64(k));
        else if constexpr (Op == Tok::Minus)
            return qint64(x - quint64(k));
        else if constexpr (Op == Tok::Star)
            return qint64(x * quint64(k));
        else if constexpr (Op == Tok::Div)
            return qint64(x) / k;
        else
            return qint64(x) % k;
    }
};

template <Tok Op>
struct FloatArith final : Binary {
    double evalFloat(Ctx &c) override
    {
        const double x = l->evalFloat(c);
        const double y = r->evalFloat(c);
        if constexpr (Op == Tok::Plus)
            return checkedFloat(x + y);
        else if constexpr (Op == Tok::Minus)
            return checkedFloat(x - y);
        else if constexpr (Op == Tok::Star)
            return checkedFloat(x * y);
        else {
            if (y == 0) [[unlikely]] {
                if (x == 0 || std::isnan(x))
                    raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
                raiseFault("EZeroDivide", QStringLiteral("Floating point division by zero"));
            }
            return checkedFloat(x / y);
        }
    }
};

// Both operands count ten-thousandths. Sums and differences keep that scale and wrap on overflow,
// while a product has to be brought back to it and raises if it does not fit.
template <Tok Op>
struct CurrArith final : Binary {
    qint64 evalInt(Ctx &c) override
    {
        const qint64 x = l->evalInt(c);
        const qint64 y = r->evalInt(c);
        if constexpr (Op == Tok::Plus)
            return qint64(quint64(x) + quint64(y));
        else if constexpr (Op == Tok::Minus)
            return qint64(quint64(x) - quint64(y));
        else {
            // The product of two scaled numbers is scaled by 10000 twice and may need more than 64
            // bits. 1.5 * 2.25 is 15000 * 22500 = 337500000, and divided by 10000 gives 33750,
            // which is 3.375.
            const __int128 prod = __int128(x) * y;
            // Half of the divisor with the sign of the product, so that halves round away from
            // zero: 0.0001 * 0.5 is 1 * 5000, with the half 10000, and gives 1. Without the sign,
            // negative products would round the other way.
            const __int128 half = prod < 0 ? -5000 : 5000;
            const __int128 q = (prod + half) / 10000;
            if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
                raiseFault("EOverflow", QStringLiteral("Floating point overflow"));
            return qint64(q);
        }
    }
};

// The right side is not evaluated once the left one is False, so scripts can guard it: a test for
// nil may stand before a use of the object.
struct BoolAnd final : Binary {
    bool evalBool(Ctx &c) override { return l->evalBool(c) && r->evalBool(c); }
};
struct BoolOr final : Binary {
    bool evalBool(Ctx &c) override { return l->evalBool(c) || r->evalBool(c); }
};
struct BoolXor final : Binary {
    bool evalBool(Ctx &c) override { return l->evalBool(c) != r->evalBool(c); }
};
struct SetUnion final : Binary {
    qint64 evalInt(Ctx &c) override { return l->evalInt(c) | r->evalInt(c); }
};
// Clears the bits of the right set in the left one: elements 1, 2, 3 less element 2 is 14 & ~4 =
// 10, which leaves 1 and 3.
struct SetDiff final : Binary {
    qint64 evalInt(Ctx &c) override { return l->evalInt(c) & ~r->evalInt(c); }
};
struct SetIntersect final : Binary {
    qint64 evalInt(Ctx &c) override { return l->evalInt(c) & r->evalInt(c); }
};
// +, - and * of sets kept as texts of bits.
template <Tok Op>
struct WideSetArith final : Binary {
    QString evalStr(Ctx &c) override
    {
        // Both texts have to be kWideSetUnits long, as each unit is read without a look at the
        // size. The left text doubles as the result.
        QString x = l->evalStr(c);
        const QString y = r->evalStr(c);
        for (int i = 0; i < kWideSetUnits; ++i) {
            const char16_t a = x.at(i).unicode(), b = y.at(i).unicode();
            if constexpr (Op == Tok::Plus)
                x[i] = QChar(char16_t(a | b));
            else if constexpr (Op == Tok::Minus)
                x[i] = QChar(char16_t(a & ~b));
            else
                x[i] = QChar(char16_t(a & b));
        }
        return x;
    }
};

struct VarArith final : Binary {
    Tok op;
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue x, y;
        l->eval(c, x);
        // Boolean "and"/"or" of variants stop early as the typed ones do.
        if ((op == Tok::And || op == Tok::Or) && x.type() == TScriptValueType::Boolean) {
            // The value on the left decides alone: False for And, True for Or. If it is not a
            // Boolean, say the number 0, the right side is always evaluated too.
            if (op == Tok::And ? !x.rawBool() : x.rawBool()) {
                out = x;
                return;
            }
        }
        r->eval(c, y);
        out = variantArith(op, x, y, *c.fs);
    }
};

// Negates through unsigned numbers, so the smallest 64-bit number stays itself and does not
// overflow. It serves Currency as well, whose scaled number changes sign in the same way.
struct IntNeg final : Unary {
    qint64 evalInt(Ctx &c) override { return qint64(quint64(0) - quint64(a->evalInt(c))); }
};
// Turns all the bits, so not 5 is -6. The logical "not" is BoolNot.
struct IntNot final : Unary {
    qint64 evalInt(Ctx &c) override { return ~a->evalInt(c); }
};
struct FloatNeg final : Unary {
    double evalFloat(Ctx &c) override { return -a->evalFloat(c); }
};
struct BoolNot final : Unary {
    bool evalBool(Ctx &c) override { return !a->evalBool(c); }
};
struct VarNeg final : Unary {
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue v;
        a->eval(c, v);
        out = variantNegate(v, *c.fs);
    }
};
struct VarNot final : Unary {
    void eval(Ctx &c, TScriptValue &out) override
    {
        TScriptValue v;
        a->eval(c, v);
        out = variantNot(v);
    }
};

// The operands met most often are read in place, without a call of their own
// node: a constant, a variable of the running routine or of the program, and
// for real arithmetic also an integer variable taken as a real number.
enum class Opd : quint8 { Dyn, K, Loc, Glob, ILoc, IGlob };

// Which fields count depends on kind: none for Dyn, slot for the variables, and for K either i or
// d, according to whether intOperand() or floatOperand() filled it in.
struct Operand {
    Opd kind = Opd::Dyn;
    int slot = 0;
    qint64 i = 0;
    double d = 0;
};

// The kind is a template argument, so no choice is left at run time. The node e is called for Dyn
// only; in the other cases it is merely kept.
template <Opd O>
inline double floatOf(Ctx &c, Expr *e, const Operand &o)
{
    if constexpr (O == Opd::Dyn)
        return e->evalFloat(c);
    else if constexpr (O == Opd::K)
        return o.d;
    else if constexpr (O == Opd::Loc)
        return VA::d(c.frame->values[o.slot]);
    else if constexpr (O == Opd::Glob)
        return VA::d(c.globals[o.slot]);
    else if constexpr (O == Opd::ILoc)
        return double(VA::i(c.frame->values[o.slot]));
    else
        return double(VA::i(c.globals[o.slot]));
}

// The last branch takes every kind not named above it for a program variable. ILoc and IGlob must
// therefore never arrive here, which operandNodeR() and operandOp() see to.
template <Opd O>
inline qint64 intOf(Ctx &c, Expr *e, const Operand &o)
{
    if constexpr (O == Opd::Dyn)
        return e->evalInt(c);
    else if constexpr (O == Opd::K)
        return o.i;
    else if constexpr (O == Opd::Loc)
        return VA::i(c.frame->values[o.slot]);
    else
        return VA::i(c.globals[o.slot]);
}

bool isFloatKind(const ScriptType *t)
{
    return t->kind == TypeKind::Float || t->kind == TypeKind::DateTime;
}

// How a real operand is read.
Operand floatOperand(Expr *e)
{
    // Stays Dyn unless one of the cases fits. Variables of outer routines, references and
    // variables of a single type are thus read through their nodes.
    Operand o;
    if (auto *k = dynamic_cast<ConstExpr *>(e); k && isFloatKind(k->type)) {
        o.kind = Opd::K;
        o.d = VA::d(k->value);
    } else if (auto *v = dynamic_cast<VarExpr<LocalAcc> *>(e); v && isFloatKind(v->type) && !v->type->single) {
        o.kind = Opd::Loc;
        o.slot = v->acc.slot;
    } else if (auto *g = dynamic_cast<VarExpr<GlobalAcc> *>(e); g && isFloatKind(g->type) && !g->type->single) {
        o.kind = Opd::Glob;
        o.slot = g->acc.slot;
    } else if (auto *f = dynamic_cast<IntToFloat *>(e)) {
        // Looks through the conversion from integer to real. In x + 2 with a real x, the 2 is
        // converted here once and kept as 2.0, and an integer variable is read from its slot and
        // converted in floatOf().
        if (auto *ik = dynamic_cast<ConstExpr *>(f->a.get())) {
            o.kind = Opd::K;
            o.d = double(VA::i(ik->value));
        } else if (auto *iv = dynamic_cast<VarExpr<LocalAcc> *>(f->a.get())) {
            o.kind = Opd::ILoc;
            o.slot = iv->acc.slot;
        } else if (auto *ig = dynamic_cast<VarExpr<GlobalAcc> *>(f->a.get())) {
            o.kind = Opd::IGlob;
            o.slot = ig->acc.slot;
        }
    }
    return o;
}

// How an ordinal operand is read (the real ones' integer kinds stay Dyn).
Operand intOperand(Expr *e)
{
    // Takes any constant or variable it meets without asking for its type, so it must be given
    // ordinal operands only, whose slots hold whole numbers.
    Operand o;
    if (auto *k = dynamic_cast<ConstExpr *>(e)) {
        o.kind = Opd::K;
        o.i = VA::i(k->value);
    } else if (auto *v = dynamic_cast<VarExpr<LocalAcc> *>(e)) {
        o.kind = Opd::Loc;
        o.slot = v->acc.slot;
    } else if (auto *g = dynamic_cast<VarExpr<GlobalAcc> *>(e)) {
        o.kind = Opd::Glob;
        o.slot = g->acc.slot;
    }
    return o;
}

// A binary operation on numbers whose operands are read as L and R say.
struct OperandPair : Expr {
    // The operand nodes are kept even when their values are read in place: they are still owned
    // here and serve the Dyn kind. op and family repeat the template arguments in a form that
    // takeBinaryOperands() can read.
    ExprP l, r;
    Operand lo, ro;
    Tok op;
    BinaryFamily family;
};

template <Tok Op, Opd L, Opd R>
struct FloatOp final : OperandPair {
    static constexpr BinaryFamily kFamily = BinaryFamily::Real;
    static constexpr bool real = true;
    double evalFloat(Ctx &c) override
    {
        // The left value is taken before the right side runs. If the right side is a function that
        // changes the variable on the left, the old value counts.
        const double x = floatOf<L>(c, l.get(), lo);
        return floatOp<Op>(x, floatOf<R>(c, r.get(), ro));
    }
};

template <Tok Op, Opd L, Opd R>
struct IntOp final : OperandPair {
    static constexpr BinaryFamily kFamily = BinaryFamily::Ordinal;
    static constexpr bool real = false;
    qint64 evalInt(Ctx &c) override
    {
        const qint64 x = intOf<L>(c, l.get(), lo);
        return intOp<Op>(x, intOf<R>(c, r.get(), ro));
    }
};

// Declared ahead because the comparison nodes just below need it; the body follows with the
// comparisons.
template <Tok Op, class V>
bool compareValues(const V &x, const V &y);

template <Tok Op, Opd L, Opd R>
struct IntCmpOp final : OperandPair {
    static constexpr BinaryFamily kFamily = BinaryFamily::Comparison;
    static constexpr bool real = false;
    bool evalBool(Ctx &c) override
    {
        const qint64 x = intOf<L>(c, l.get(), lo);
        return compareValues<Op>(x, intOf<R>(c, r.get(), ro));
    }
};

template <Tok Op, Opd L, Opd R>
struct FloatCmpOp final : OperandPair {
    static constexpr BinaryFamily kFamily = BinaryFamily::Comparison;
    static constexpr bool real = true;
    bool evalBool(Ctx &c) override
    {
        const double x = floatOf<L>(c, l.get(), lo);
        return compareValues<Op>(x, floatOf<R>(c, r.get(), ro));
    }
};

// The last step, where operation and both ways of reading are fixed. Everything asked of l and r
// has to be read before they are moved into the node.
template <template <Tok, Opd, Opd> class N, Tok Op, Opd L, Opd R>
ExprP operandNode(ExprP l, ExprP r, const Operand &lo, const Operand &ro, const ScriptType *type)
{
    auto n = std::make_unique<N<Op, L, R>>();
    n->type = type;
    n->pos = l->pos;
    n->pure = l->pure && r->pure;
    n->isConst = l->isConst && r->isConst;
    n->lo = lo;
    n->ro = ro;
    n->op = Op;
    n->family = N<Op, L, R>::kFamily;
    n->l = std::move(l);
    n->r = std::move(r);
    return n;
}

// The left way of reading is settled; this step turns the right one from a value into a template
// argument. The ILoc and IGlob nodes are built only for real operations, because intOf() has no
// branch for them.
template <template <Tok, Opd, Opd> class N, Tok Op, Opd L>
ExprP operandNodeR(ExprP l, ExprP r, const Operand &lo, const Operand &ro, const ScriptType *type)
{
    switch (ro.kind) {
    case Opd::K: return operandNode<N, Op, L, Opd::K>(std::move(l), std::move(r), lo, ro, type);
    case Opd::Loc: return operandNode<N, Op, L, Opd::Loc>(std::move(l), std::move(r), lo, ro, type);
    case Opd::Glob: return operandNode<N, Op, L, Opd::Glob>(std::move(l), std::move(r), lo, ro, type);
    case Opd::ILoc:
        if constexpr (N<Op, L, Opd::Dyn>::real)
            return operandNode<N, Op, L, Opd::ILoc>(std::move(l), std::move(r), lo, ro, type);
        break;
    case Opd::IGlob:
        if constexpr (N<Op, L, Opd::Dyn>::real)
            return operandNode<N, Op, L, Opd::IGlob>(std::move(l), std::move(r), lo, ro, type);
        break;
    case Opd::Dyn: break;
    }
    return operandNode<N, Op, L, Opd::Dyn>(std::move(l), std::move(r), lo, ro, type);
}

// The node of a binary operation with its operands' ways of reading; a
// constant on the left is read through its node (both constant: folded anyway).
template <template <Tok, Opd, Opd> class N, Tok Op>
ExprP operandOp(ExprP l, ExprP r, const ScriptType *type)
{
    constexpr bool real = N<Op, Opd::Dyn, Opd::Dyn>::real;
    Operand lo = real ? floatOperand(l.get()) : intOperand(l.get());
    const Operand ro = real ? floatOperand(r.get()) : intOperand(r.get());
    switch (lo.kind) {
    case Opd::Loc: return operandNodeR<N, Op, Opd::Loc>(std::move(l), std::move(r), lo, ro, type);
    case Opd::Glob: return operandNodeR<N, Op, Opd::Glob>(std::move(l), std::move(r), lo, ro, type);
    case Opd::ILoc:
        if constexpr (real)
            return operandNodeR<N, Op, Opd::ILoc>(std::move(l), std::move(r), lo, ro, type);
        break;
    case Opd::IGlob:
        if constexpr (real)
            return operandNodeR<N, Op, Opd::IGlob>(std::move(l), std::move(r), lo, ro, type);
        break;
    default: break;
    }
    // A constant on the left ends up here. Its kind is set back so that the record agrees with the
    // Dyn node being built, as takeBinaryOperands() goes by lo.kind. 2 * x with a local x is read
    // as Dyn on the left and Loc on the right.
    lo.kind = Opd::Dyn;
    return operandNodeR<N, Op, Opd::Dyn>(std::move(l), std::move(r), lo, ro, type);
}

template <class N>
ExprP binary(ExprP l, ExprP r, const ScriptType *type)
{
    auto n = std::make_unique<N>();
    n->type = type;
    n->pos = l->pos;
    n->pure = l->pure && r->pure;
    n->isConst = l->isConst && r->isConst;
    n->l = std::move(l);
    n->r = std::move(r);
    return n;
}

// A constant on the right saves a call per evaluation: x div 10 becomes an IntArithK with k = 10,
// and the constant's node is dropped. x div 0 keeps the two-operand node, which raises when it
// runs and not when it is built.
template <Tok Op>
ExprP intArith(ExprP l, ExprP r, const ScriptType *type)
{
    if constexpr (Op == Tok::Plus || Op == Tok::Minus || Op == Tok::Star || Op == Tok::Div || Op == Tok::Mod) {
        if (r->isConst && !l->isConst) {
            auto *k = dynamic_cast<ConstExpr *>(r.get());
            const qint64 value = k ? VA::i(k->value) : 0;
            // div and mod by zero or -1 keep the checking node
            if (k && !((Op == Tok::Div || Op == Tok::Mod) && (value == 0 || value == -1))) {
                auto n = std::make_unique<IntArithK<Op>>();
                n->type = type;
                n->pos = l->pos;
                n->pure = l->pure;
                n->k = value;
                n->l = std::move(l);
                return n;
            }
        }
    }
    return binary<IntArith<Op>>(std::move(l), std::move(r), type);
}

} // namespace

// Takes a binary node apart so that its operands can be used elsewhere. On success e is empty and
// the caller owns l and r; on None all arguments are as before. Only sums, differences, products
// and real divisions with both operands read through their nodes qualify.
BinaryFamily takeBinaryOperands(ExprP &e, Tok &op, ExprP &l, ExprP &r)
{
    auto *n = dynamic_cast<OperandPair *>(e.get());
    if (!n || n->lo.kind != Opd::Dyn || n->ro.kind != Opd::Dyn || n->family == BinaryFamily::Comparison)
        return BinaryFamily::None;
    const BinaryFamily family = n->family;
    op = n->op;
    l = std::move(n->l);
    r = std::move(n->r);
    e.reset();
    return family;
}

ExprP makeArith(Tok op, ExprP l, ExprP r, const ScriptType *type)
{
    // Apart from variants, the left operand's type alone picks the family, so the caller must
    // already have brought both sides to a common type. In each switch the default takes whatever
    // operator remains; a division of Currency, for one, must arrive as one of reals, or it would
    // be multiplied.
    const TypeKind k = l->type->kind;
    if (k == TypeKind::Variant || type->kind == TypeKind::Variant) {
        auto n = binary<VarArith>(std::move(l), std::move(r), &types::Variant);
        static_cast<VarArith *>(n.get())->op = op;
        return n;
    }
    if (k == TypeKind::Boolean) {
        switch (op) {
        case Tok::And: return binary<BoolAnd>(std::move(l), std::move(r), type);
        case Tok::Or: return binary<BoolOr>(std::move(l), std::move(r), type);
        default: return binary<BoolXor>(std::move(l), std::move(r), type);
        }
    }
    if (k == TypeKind::Set && isWideSet(type)) {
        switch (op) {
        case Tok::Plus: return binary<WideSetArith<Tok::Plus>>(std::move(l), std::move(r), type);
        case Tok::Minus: return binary<WideSetArith<Tok::Minus>>(std::move(l), std::move(r), type);
        default: return binary<WideSetArith<Tok::Star>>(std::move(l), std::move(r), type);
        }
    }
    if (k == TypeKind::Set) {
        switch (op) {
        case Tok::Plus: return binary<SetUnion>(std::move(l), std::move(r), type);
        case Tok::Minus: return binary<SetDiff>(std::move(l), std::move(r), type);
        default: return binary<SetIntersect>(std::move(l), std::move(r), type);
        }
    }
    if (k == TypeKind::Float || k == TypeKind::DateTime) {
        switch (op) {
        case Tok::Plus: return operandOp<FloatOp, Tok::Plus>(std::move(l), std::move(r), type);
        case Tok::Minus: return operandOp<FloatOp, Tok::Minus>(std::move(l), std::move(r), type);
        case Tok::Star: return operandOp<FloatOp, Tok::Star>(std::move(l), std::move(r), type);
        default: return operandOp<FloatOp, Tok::Slash>(std::move(l), std::move(r), type);
        }
    }
    if (k == TypeKind::Currency) {
        switch (op) {
        case Tok::Plus: return binary<CurrArith<Tok::Plus>>(std::move(l), std::move(r), type);
        case Tok::Minus: return binary<CurrArith<Tok::Minus>>(std::move(l), std::move(r), type);
        default: return binary<CurrArith<Tok::Star>>(std::move(l), std::move(r), type);
        }
    }
    switch (op) {
    case Tok::Plus: return operandOp<IntOp, Tok::Plus>(std::move(l), std::move(r), type);
    case Tok::Minus: return operandOp<IntOp, Tok::Minus>(std::move(l), std::move(r), type);
    case Tok::Star: return operandOp<IntOp, Tok::Star>(std::move(l), std::move(r), type);
    case Tok::Div: return intArith<Tok::Div>(std::move(l), std::move(r), type);
    case Tok::Mod: return intArith<Tok::Mod>(std::move(l), std::move(r), type);
    case Tok::And: return intArith<Tok::And>(std::move(l), std::move(r), type);
    case Tok::Or: return intArith<Tok::Or>(std::move(l), std::move(r), type);
    case Tok::Xor: return intArith<Tok::Xor>(std::move(l), std::move(r), type);
    case Tok::Shl: return intArith<Tok::Shl>(std::move(l), std::move(r), type);
    default: return intArith<Tok::Shr>(std::move(l), std::move(r), type);
    }
}

// For Booleans, reals and Currency the operator is not looked at: the first can only be negated
// logically, the others only change sign. Only variants and ordinals know both, so there op
// decides.
ExprP makeUnary(Tok op, ExprP e)
{
    const ScriptType *t = e->type;
    switch (t->kind) {
    case TypeKind::Variant:
        return op == Tok::Not ? wrap<VarNot>(std::move(e), t) : wrap<VarNeg>(std::move(e), t);
    case TypeKind::Boolean:
        return wrap<BoolNot>(std::move(e), t);
    case TypeKind::Float:
    case TypeKind::DateTime:
        return wrap<FloatNeg>(std::move(e), t);
    case TypeKind::Currency:
        return wrap<IntNeg>(std::move(e), t);
    default:
        return op == Tok::Not ? wrap<IntNot>(std::move(e), t) : wrap<IntNeg>(std::move(e), t);
    }
}

// ---- comparisons ------------------------------------------------------------------------------

namespace {

template <Tok Op, class V>
bool compareValues(const V &x, const V &y)
{
    if constexpr (Op == Tok::Eq)
        return x == y;
    else if constexpr (Op == Tok::NotEq)
        return x != y;
    else if constexpr (Op == Tok::Lt)
        return x < y;
    else if constexpr (Op == Tok::Gt)
        return x > y;
    else if constexpr (Op == Tok::LtEq)
        return x <= y;
    else
        return x >= y;
}

template <Tok Op>
struct IntCmp final : Binary {
    bool evalBool(Ctx &c) override
    {
        const qint64 x = l->evalInt(c);
        return compareValues<Op>(x, r->evalInt(c));
    }
};
template <Tok Op>
struct IntCmpK final : Expr {
    ExprP l;
    qint64 k;
    bool evalBool(Ctx &c) override { return compareValues<Op>(l->evalInt(c), k); }
};
template <Tok Op>
struct FloatCmp final : Binary {
    bool evalBool(Ctx &c) override
    {
        const double x = l->evalFloat(c);
        return compareValues<Op>(x, r->evalFloat(c));
    }
};
// Compared as the numbers 0 and 1, so the order False before True holds for < and > as well.
template <Tok Op>
struct BoolCmp final : Binary {
    bool evalBool(Ctx &c) override
    {
        const int x = l->evalBool(c);
        return compareValues<Op>(x, int(r->evalBool(c)));
    }
};
template <Tok Op>
struct StrCmp final : Binary {
    bool evalBool(Ctx &c) override
    {
        const QString x = l->evalStr(c);
        const QString y = r->evalStr(c);
        // Charged by the shorter text, as a comparison cannot go further than its end.
        c.textWork(std::min(x.size(), y.size()));
        // Equality needs no order and is tested directly. The other operators go by the code
        // units, case counted, so "Z" (90) stands before "a" (97).
        if constexpr (Op == Tok::Eq)
            return x == y;
        else if constexpr (Op == Tok::NotEq)
            return x != y;
        else
            return compareValues<Op>(x.compare(y), 0);
    }
};
struct ObjCmp final : Binary {
    // True for =, False for <>: the outcome of same() is compared with it, so one class serves
    // both operators.
    bool equal;
    bool evalBool(Ctx &c) override
    {
        TScriptValue x, y;
        l->eval(c, x);
        r->eval(c, y);
        return TScriptObject::same(x.toObject(), y.toObject()) == equal;
    }
};
struct VarCmp final : Binary {
    Tok op;
    bool evalBool(Ctx &c) override
    {
        TScriptValue x, y;
        l->eval(c, x);
        r->eval(c, y);
        return variantCompare(op, x, y, *c.fs);
    }
};

// Turns the operator from a value into a template argument. The default stands for >=, so only
// comparison operators may be passed.
template <template <Tok> class N>
ExprP compareNode(Tok op, ExprP l, ExprP r)
{
    switch (op) {
    case Tok::Eq: return binary<N<Tok::Eq>>(std::move(l), std::move(r), &types::Boolean);
    case Tok::NotEq: return binary<N<Tok::NotEq>>(std::move(l), std::move(r), &types::Boolean);
    case Tok::Lt: return binary<N<Tok::Lt>>(std::move(l), std::move(r), &types::Boolean);
    case Tok::Gt: return binary<N<Tok::Gt>>(std::move(l), std::move(r), &types::Boolean);
    case Tok::LtEq: return binary<N<Tok::LtEq>>(std::move(l), std::move(r), &types::Boolean);
    default: return binary<N<Tok::GtEq>>(std::move(l), std::move(r), &types::Boolean);
    }
}

template <template <Tok, Opd, Opd> class N>
ExprP compareOperands(Tok op, ExprP l, ExprP r)
{
    switch (op) {
    case Tok::Eq: return operandOp<N, Tok::Eq>(std::move(l), std::move(r), &types::Boolean);
    case Tok::NotEq: return operandOp<N, Tok::NotEq>(std::move(l), std::move(r), &types::Boolean);
    case Tok::Lt: return operandOp<N, Tok::Lt>(std::move(l), std::move(r), &types::Boolean);
    case Tok::Gt: return operandOp<N, Tok::Gt>(std::move(l), std::move(r), &types::Boolean);
    case Tok::LtEq: return operandOp<N, Tok::LtEq>(std::move(l), std::move(r), &types::Boolean);
    default: return operandOp<N, Tok::GtEq>(std::move(l), std::move(r), &types::Boolean);
    }
}

template <Tok Op>
ExprP intCmpK(ExprP l, qint64 k)
{
    auto n = std::make_unique<IntCmpK<Op>>();
    n->type = &types::Boolean;
    n->pos = l->pos;
    n->pure = l->pure;
    n->k = k;
    n->l = std::move(l);
    return n;
}

} // namespace

// A variant on either side makes it a comparison of variants. Otherwise the left type decides
// alone, and both sides must already have been converted to the same type.
ExprP makeCompare(Tok op, ExprP l, ExprP r)
{
    const TypeKind k = l->type->kind;
    if (k == TypeKind::Variant || r->type->kind == TypeKind::Variant) {
        auto n = binary<VarCmp>(std::move(l), std::move(r), &types::Boolean);
        static_cast<VarCmp *>(n.get())->op = op;
        return n;
    }
    switch (k) {
    case TypeKind::Float:
    case TypeKind::DateTime: return compareOperands<FloatCmpOp>(op, std::move(l), std::move(r));
    case TypeKind::Boolean: return compareNode<BoolCmp>(op, std::move(l), std::move(r));
    case TypeKind::String: return compareNode<StrCmp>(op, std::move(l), std::move(r));
    case TypeKind::Set:
        // Equality of sets: the same bits (a wide set's text of them).
        if (isWideSet(l->type))
            return compareNode<StrCmp>(op, std::move(l), std::move(r));
        return compareOperands<IntCmpOp>(op, std::move(l), std::move(r));
    case TypeKind::Class:
    case TypeKind::Nil: {
        auto n = binary<ObjCmp>(std::move(l), std::move(r), &types::Boolean);
        static_cast<ObjCmp *>(n.get())->equal = op == Tok::Eq;
        return n;
    }
    default:
        // Integers, characters, enumerations and Currency end here. Currency can be compared as
        // whole numbers because both sides carry the same scale.
        return compareOperands<IntCmpOp>(op, std::move(l), std::move(r));
    }
}

// ---- texts ---------------------------------------------------------------------------------------

namespace {

struct Concat final : Expr {
    // Holds at least one part, since evalStr() starts from parts[0] unasked. A Char part delivers
    // its code, which is appended directly without a text being made of it.
    std::vector<ExprP> parts;
    QString evalStr(Ctx &c) override
    {
        QString out = parts[0]->type->kind == TypeKind::Char ? QString(QChar(char16_t(parts[0]->evalInt(c))))
                                                             : parts[0]->evalStr(c);
        for (size_t i = 1; i < parts.size(); ++i) {
            Expr *p = parts[i].get();
            if (p->type->kind == TypeKind::Char)
                out.append(QChar(char16_t(p->evalInt(c))));
            else
                out.append(p->evalStr(c));
            // Checked after each part, so a text that grows too long is noticed before the
            // remaining parts are evaluated and joined.
            c.checkLength(out.size());
        }
        c.madeText(out.size());
        return out;
    }
};

struct StrIndex final : Expr {
    ExprP s, index;
    qint64 evalInt(Ctx &c) override
    {
        // A variable's text is read where it lies, without a copy. Positions count from 1: in
        // "abc" index 1 is "a", while 0 and 4 raise a range error.
        if (TScriptValue *slot = s->ref(c)) {
            const QString &str = VA::s(*slot);
            const qint64 i = index->evalInt(c);
            if (i < 1 || i > str.size()) [[unlikely]]
                raiseRange();
            return str.at(qsizetype(i - 1)).unicode();
        }
        // A text that is no variable, such as a function's result, has to be made first and is
        // held here while the character is taken.
        const QString str = s->evalStr(c);
        const qint64 i = index->evalInt(c);
        if (i < 1 || i > str.size())
            raiseRange();
        return str.at(qsizetype(i - 1)).unicode();
    }
};

} // namespace

// Joins nested concatenations into one list: (a + b) + c becomes the parts a, b, c, and one text
// grows without a new node's text in between. The order of evaluation stays the same. The input
// must not be empty, as the position comes from the first part.
ExprP makeConcat(std::vector<ExprP> input)
{
    std::vector<ExprP> parts;
    for (auto &p : input) {
        if (auto *inner = dynamic_cast<Concat *>(p.get())) {
            for (auto &q : inner->parts)
                parts.push_back(std::move(q));
        } else {
            parts.push_back(std::move(p));
        }
    }
    auto n = std::make_unique<Concat>();
    n->type = &types::String;
    n->pos = parts[0]->pos;
    n->isConst = true;
    for (const auto &p : parts) {
        n->pure = n->pure && p->pure;
        n->isConst = n->isConst && p->isConst;
    }
    n->parts = std::move(parts);
    return n;
}

ExprP makeStrIndex(ExprP str, ExprP index)
{
    auto n = std::make_unique<StrIndex>();
    n->type = &types::Char;
    n->pos = str->pos;
    n->pure = str->pure && index->pure;
    n->isConst = str->isConst && index->isConst;
    n->s = std::move(str);
    n->index = std::move(index);
    return n;
}

// ---- sets -------------------------------------------------------------------------------------------

namespace {

struct InMask final : Expr {
    ExprP value, mask;
    bool evalBool(Ctx &c) override
    {
        const qint64 v = value->evalInt(c);
        const qint64 m = mask->evalInt(c);
        // A value outside 0..63 is simply not in the set. The test has to come before the shift,
        // because shifting by 64 or more is undefined in C++.
        return v >= 0 && v < 64 && ((quint64(m) >> v) & 1u);
    }
};

struct InWideSet final : Expr {
    ExprP value, bits;
    bool evalBool(Ctx &c) override
    {
        const qint64 v = value->evalInt(c);
        const QString b = bits->evalStr(c);
        // Element 37 is found in unit 37 / 16 = 2 at bit 37 % 16 = 5. The limits are tested first,
        // so no unit beyond the text is read.
        return v >= 0 && v <= kMaxSetElement && ((b.at(qsizetype(v / 16)).unicode() >> (v % 16)) & 1u);
    }
};

// Tests against the listed elements without building a set, so the values are not bound to the
// range a set can hold: 1000 in [5, 900..1100] works. The constant ranges come first, and once one
// matches, the computed elements are not evaluated.
struct InElements final : Expr {
    ExprP value;
    std::vector<std::pair<qint64, qint64>> constant; // sorted ranges
    std::vector<std::pair<ExprP, ExprP>> dynamic;
    bool evalBool(Ctx &c) override
    {
        const qint64 v = value->evalInt(c);
        for (const auto &[lo, hi] : constant)
            if (v >= lo && v <= hi)
                return true;
        for (const auto &[lo, hi] : dynamic) {
            const qint64 a = lo->evalInt(c);
            // Without an upper end the element is a single value. The upper end is evaluated only
            // if the value has reached the lower one.
            if (hi ? (v >= a && v <= hi->evalInt(c)) : v == a)
                return true;
        }
        return false;
    }
};

struct SetCons final : Expr {
    std::vector<std::pair<ExprP, ExprP>> elements;
    qint64 evalInt(Ctx &c) override
    {
        quint64 mask = 0;
        for (const auto &[lo, hi] : elements) {
            const qint64 a = lo->evalInt(c);
            const qint64 b = hi ? hi->evalInt(c) : a;
            // Only 0..63 fit the mask. A range whose start lies above its end passes this test if
            // its ends do and adds nothing. [1, 3..5] gives 2 + 8 + 16 + 32 = 58.
            if (a < 0 || b > 63)
                raiseRange();
            for (qint64 i = a; i <= b; ++i)
                mask |= quint64(1) << i;
        }
        return qint64(mask);
    }
};

struct WideSetCons final : Expr {
    std::vector<std::pair<ExprP, ExprP>> elements;
    QString evalStr(Ctx &c) override
    {
        QString bits(kWideSetUnits, QChar(0));
        for (const auto &[lo, hi] : elements) {
            const qint64 a = lo->evalInt(c);
            const qint64 b = hi ? hi->evalInt(c) : a;
            // The same rule as for the mask, with the higher limit of the wide form. The loop
            // below places element i in unit i / 16 at bit i % 16.
            if (a < 0 || b > kMaxSetElement)
                raiseRange();
            for (qint64 i = a; i <= b; ++i)
                bits[qsizetype(i / 16)] = QChar(char16_t(bits.at(qsizetype(i / 16)).unicode() | (1u << (i % 16))));
        }
        return bits;
    }
};

} // namespace

// The type of the set decides the form in which it is read, mask or text of bits; the value tested
// is an ordinal in both cases.
ExprP makeInMask(ExprP value, ExprP mask)
{
    if (isWideSet(mask->type)) {
        auto n = std::make_unique<InWideSet>();
        n->type = &types::Boolean;
        n->pos = value->pos;
        n->pure = value->pure && mask->pure;
        n->isConst = value->isConst && mask->isConst;
        n->value = std::move(value);
        n->bits = std::move(mask);
        return n;
    }
    auto n = std::make_unique<InMask>();
    n->type = &types::Boolean;
    n->pos = value->pos;
    n->pure = value->pure && mask->pure;
    n->isConst = value->isConst && mask->isConst;
    n->value = std::move(value);
    n->mask = std::move(mask);
    return n;
}

ExprP makeInElements(ExprP value, std::vector<std::pair<ExprP, ExprP>> elements)
{
    auto n = std::make_unique<InElements>();
    n->type = &types::Boolean;
    n->pos = value->pos;
    n->pure = value->pure;
    n->isConst = value->isConst;
    for (auto &[lo, hi] : elements) {
        n->pure = n->pure && lo->pure && (!hi || hi->pure);
        auto *klo = dynamic_cast<ConstExpr *>(lo.get());
        // A single element gets its own value as upper end, so 5 is stored as the range 5..5. A
        // range with only one constant end counts as computed.
        auto *khi = hi ? dynamic_cast<ConstExpr *>(hi.get()) : klo;
        if (klo && khi) {
            n->constant.emplace_back(VA::i(klo->value), VA::i(khi->value));
        } else {
            // A computed element takes away constancy even if its nodes are marked constant, as
            // their values are not known here.
            n->isConst = false;
            n->dynamic.emplace_back(std::move(lo), std::move(hi));
        }
    }
    n->value = std::move(value);
    return n;
}

// Purity and constancy are gathered before the elements are moved into the node. isConst starts
// out true, so an empty list makes a constant empty set.
ExprP makeSetCons(std::vector<std::pair<ExprP, ExprP>> elements, const ScriptType *setType)
{
    if (isWideSet(setType)) {
        auto n = std::make_unique<WideSetCons>();
        n->type = setType;
        n->isConst = true;
        for (const auto &[lo, hi] : elements) {
            n->pure = n->pure && lo->pure && (!hi || hi->pure);
            n->isConst = n->isConst && lo->isConst && (!hi || hi->isConst);
        }
        n->elements = std::move(elements);
        return n;
    }
    auto n = std::make_unique<SetCons>();
    n->type = setType;
    n->isConst = true;
    for (const auto &[lo, hi] : elements) {
        n->pure = n->pure && lo->pure && (!hi || hi->pure);
        n->isConst = n->isConst && lo->isConst && (!hi || hi->isConst);
    }
    n->elements = std::move(elements);
    return n;
}

// ---- arrays -------------------------------------------------------------------------------------------

namespace {

// ZeroBased: an open array parameter, indexed from 0 whatever the bounds of
// the array passed (a var parameter passes the caller's array itself).
template <bool ZeroBased>
struct ArrayItem final : Expr {
    ExprP array, index;
    bool isLValue() const override { return array->isLValue(); }

    // Gives the item itself, not a copy, good only while the array lives and keeps its size. With
    // bounds 1..3 index 3 is items[2]; ZeroBased finds the same item at index 2. A null array
    // raises a range error for every index.
    TScriptValue &item(TScriptArray *a, Ctx &c)
    {
        const qint64 i = index->evalInt(c);
        const qint64 low = ZeroBased || !a ? 0 : a->low();
        if (!a || i < low || i - low >= a->length()) [[unlikely]]
            raiseRange();
        return a->items[size_t(i - low)];
    }
    TScriptValue *ref(Ctx &c) override
    {
        // Null means that the array is no variable. read() then evaluates it instead, and an item
        // of an item passes the null on in the same way.
        TScriptValue *base = array->ref(c);
        if (!base)
            return nullptr;
        return &item(VA::a(*base), c);
    }
    // The item of an array that is no variable (a function's result): copied out.
    template <class F>
    auto read(Ctx &c, F f)
    {
        if (TScriptValue *base = array->ref(c))
            return f(item(VA::a(*base), c));
        // Keeps the temporary array alive until f has taken its result. read() returns by value,
        // so nothing refers into the array after it is gone.
        TScriptValue holder;
        array->eval(c, holder);
        return f(item(VA::a(holder), c));
    }
    qint64 evalInt(Ctx &c) override
    {
        return read(c, [](TScriptValue &v) { return VA::i(v); });
    }
    double evalFloat(Ctx &c) override
    {
        return read(c, [](TScriptValue &v) { return VA::d(v); });
    }
    bool evalBool(Ctx &c) override
    {
        return read(c, [](TScriptValue &v) { return VA::b(v); });
    }
    QString evalStr(Ctx &c) override
    {
        return read(c, [](TScriptValue &v) { return VA::s(v); });
    }
    void eval(Ctx &c, TScriptValue &out) override
    {
        read(c, [&](TScriptValue &v) {
            out = v;
            return 0;
        });
    }
};

// Makes a new array at each evaluation, from 0 and filled from left to right. The items are stored
// as they come, so they must already have been converted to the item type.
struct ArrayCons final : Expr {
    std::vector<ExprP> items;
    void eval(Ctx &c, TScriptValue &out) override
    {
        std::vector<TScriptValue> values(items.size());
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->eval(c, values[i]);
        VA::setArray(out, new TScriptArray(0, std::move(values)));
    }
};

} // namespace

template <bool ZeroBased>
ExprP arrayItem(ExprP array, ExprP index, const ScriptType *itemType)
{
    auto n = std::make_unique<ArrayItem<ZeroBased>>();
    n->type = itemType;
    n->pos = array->pos;
    n->pure = array->pure && index->pure;
    n->array = std::move(array);
    n->index = std::move(index);
    return n;
}

// The kind of index is settled here, once, by the type of the array expression, so no check of it
// is made when an item is read.
ExprP makeArrayItem(ExprP array, ExprP index, const ScriptType *itemType)
{
    if (array->type->kind == TypeKind::OpenArray)
        return arrayItem<true>(std::move(array), std::move(index), itemType);
    return arrayItem<false>(std::move(array), std::move(index), itemType);
}

ExprP makeArrayCons(std::vector<ExprP> items, const ScriptType *arrayType)
{
    auto n = std::make_unique<ArrayCons>();
    n->type = arrayType;
    for (const auto &i : items)
        n->pure = n->pure && i->pure;
    n->items = std::move(items);
    return n;
}

// ---- constants ------------------------------------------------------------------------------------------

TScriptValue evaluateConstant(Expr &e, const TScriptFormatSettings &fs)
{
    // A bare context: besides the format settings and the text limit nothing is set up, in
    // particular no frame and no program variables. The expression must therefore consist of
    // constants only.
    Ctx c;
    c.fs = &fs;
    // Set to the largest value, so that the length check in a concatenation of constants has a
    // limit to compare with.
    c.maxStringLength = std::numeric_limits<int>::max();
    TScriptValue v;
    e.eval(c, v);
    return v;
}

} // namespace kvorix::script
