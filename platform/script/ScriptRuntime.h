#pragma once
// What a compiled program runs on: the frames of routine calls on a stack of
// values, the context a run carries (frames, position, limits, the exceptions
// being handled), the base classes of compiled expressions and statements, and
// the failures the engine itself raises.

#include "EScriptError.h"
#include "ScriptAst.h"
#include "ScriptMemory.h"
#include "ScriptSignature.h"
#include "ScriptTypes.h"
#include "TScriptFormatSettings.h"
#include "TScriptObject.h"
#include "TScriptValue.h"

#include <QHash>
#include <atomic>
#include <ctime>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class TScriptEngine;

// Direct access to a value's storage for compiled code, which knows the type
// of every typed slot and so reads and writes it without checks.
struct ScriptValueAccess {
    using T = TScriptValueType;
    static qint64 &i(TScriptValue &v) { return v.m_i; }
    static double &d(TScriptValue &v) { return v.m_d; }
    static bool &b(TScriptValue &v) { return v.m_b; }
    static QString &s(TScriptValue &v) { return v.m_s; }
    static TScriptObject *o(const TScriptValue &v) { return v.m_o; }
    static TScriptArray *a(const TScriptValue &v) { return v.m_a; }
    static TScriptValue *ref(const TScriptValue &v) { return v.m_ref; }
    static void setType(TScriptValue &v, T t) { v.m_type = t; }

    // Set a slot that holds nothing owned (after init or release).
    static void setInt(TScriptValue &v, qint64 x) { v.release(); v.m_type = T::Integer; v.m_i = x; }
    static void setFloat(TScriptValue &v, double x) { v.release(); v.m_type = T::Float; v.m_d = x; }
    static void setDate(TScriptValue &v, double x) { v.release(); v.m_type = T::DateTime; v.m_d = x; }
    static void setCurr(TScriptValue &v, qint64 x) { v.release(); v.m_type = T::Currency; v.m_i = x; }
    static void setBool(TScriptValue &v, bool x) { v.release(); v.m_i = 0; v.m_type = T::Boolean; v.m_b = x; }
    static void setRef(TScriptValue &v, TScriptValue *p) { v.release(); v.m_type = T::Reference; v.m_ref = p; }
    static void setStr(TScriptValue &v, QString &&s)
    {
        if (v.m_type == T::String) {
            v.m_s = std::move(s);
            return;
        }
        v.release();
        new (&v.m_s) QString(std::move(s));
        v.m_type = T::String;
    }
    static void setObject(TScriptValue &v, TScriptObject *o)
    {
        if (o)
            o->addRef();
        v.release();
        v.m_type = T::Object;
        v.m_o = o;
    }
    static void setArray(TScriptValue &v, TScriptArray *a)
    {
        if (a)
            a->addRef();
        v.release();
        v.m_type = T::Array;
        v.m_a = a;
    }
    static void clear(TScriptValue &v) { v.release(); v.m_type = T::Unassigned; v.m_i = 0; }
    // A copy; a value that owns nothing is copied in place.
    static void assign(TScriptValue &v, const TScriptValue &from)
    {
        if (from.m_type < T::String && v.m_type < T::String) {
            v.m_type = from.m_type;
            v.m_i = from.m_i;
        } else {
            v = from;
        }
    }
};
using VA = ScriptValueAccess;

namespace kvorix::script {

struct Program;
struct Routine;

// The failures the engine raises while a script runs: the platform's exception
// class of each (EDivByZero, EConvertError, ERangeError ...) and its text.
class EScriptFault : public TGException {
public:
    EScriptFault(const QString &className, const QString &message) : TGException(message), m_className(className) {}
    const QString &className() const { return m_className; }

private:
    QString m_className;
};

// An exception object the script raised itself ("raise Exception.Create(...)").
class EScriptRaised : public TGException {
public:
    explicit EScriptRaised(TScriptObject *object);
    EScriptRaised(const EScriptRaised &other);
    ~EScriptRaised() override;
    TScriptObject *object() const { return m_object; }

private:
    TScriptObject *m_object;
};

// The run was stopped from outside (or ran out of steps); no handler of the
// script catches it, finally parts still run.
struct ScriptTerminated {
    QString message;
};

// The instance behind every script exception object.
struct ScriptException {
    QString message;
    std::exception_ptr original; // the C++ exception it stands for, when it came from one
    bool messageChanged = false;
};

[[noreturn]] void raiseFault(const char *className, const QString &message);
[[noreturn]] void raiseConvert(const QString &message);
[[noreturn]] void raiseRange();
[[noreturn]] void raiseOutOfMemory();
// The instance of an object as the C++ type of the class given; nil and an
// object no longer valid raise the script's access violation.
void *requireInstance(const TScriptObject *object, const TScriptClass *cls);

// A routine's frame: its slots (parameters, Result, locals) and the frame of
// the routine it is nested in.
struct Frame {
    TScriptValue *values = nullptr;
    Frame *outer = nullptr;
};

// Values for frames, in chunks that never move (a var parameter points into
// the frame of its caller).
class ValueStack {
public:
    ValueStack();
    ~ValueStack();
    struct Mark {
        int chunk;
        int top;
    };
    // n values, each holding nothing owned.
    TScriptValue *alloc(int n, Mark &mark)
    {
        mark.chunk = m_chunk;
        mark.top = m_top;
        if (m_top + n > m_size) [[unlikely]]
            nextChunk(n);
        TScriptValue *p = m_base + m_top;
        m_top += n;
        return p;
    }
    // Gives back the values taken after mark (they must hold nothing owned).
    void free(const Mark &mark)
    {
        if (mark.chunk != m_chunk) [[unlikely]]
            enterChunk(mark.chunk);
        m_top = mark.top;
    }

private:
    struct Chunk {
        std::unique_ptr<TScriptValue[]> values;
        int size;
    };
    static Chunk makeChunk(int size);
    void nextChunk(int n);
    void enterChunk(int chunk);
    std::vector<Chunk> m_chunks;
    int m_chunk = 0;
    int m_top = 0;
    // the current chunk's values and size (none: 0)
    TScriptValue *m_base = nullptr;
    int m_size = 0;
};

enum class Flow : quint8 { Normal, Break, Continue, Exit };

struct Ctx {
    TScriptEngine *engine = nullptr;
    TScriptValue *globals = nullptr;
    Frame *frame = nullptr;
    const TScriptFormatSettings *fs = nullptr;
    // Loop turns and calls left before the next checkpoint, and the steps of
    // the limit not yet handed out in such rounds.
    qint64 budget = 0;
    qint64 stepsLeft = std::numeric_limits<qint64>::max();
    // What text work took of the round's budget (no steps of the limit).
    qint64 charged = 0;
    // Set from any thread to end the run at the next checkpoint.
    const std::atomic<bool> *stop = nullptr;
    // Called in the running thread at checkpoints, at most every pulseInterval.
    const std::function<void()> *pulse = nullptr;
    qint64 pulseIntervalNs = 0;
    qint64 nextPulseNs = 0;
    // When a host call next looks at the stop request and the pulse (the
    // coarse clock's nanoseconds).
    qint64 nextLookNs = 0;
    // What the finally parts of a stopped run may still do, given once when
    // the stop is first raised and never again: so many host calls, and host
    // work until the coarse clock passes finishingUntilNs.
    int finishingCalls = 0;
    qint64 finishingUntilNs = 0;
    bool stopRaised = false;
    int maxStringLength = 0;
    // A script call whose frame would lie below this address overflows the stack.
    const char *stackLimit = nullptr;
    Pos pos;
    ValueStack stack;
    // The exceptions whose handlers are running, innermost last.
    std::vector<std::exception_ptr> handling;
    std::vector<TScriptValue> handlingObjects;

    // A loop turn or a call of a script routine: one step.
    void tick()
    {
        if (--budget < 0) [[unlikely]]
            checkpoint(true);
    }
    // A call of a host routine: no step, but a host routine may take long
    // (one over a long text), however few are called: the clock decides when
    // to look at the stop request and the pulse. The coarse clock is read in
    // a few nanoseconds, less than the call itself costs.
    void hostTick()
    {
        if (finishingCalls > 0) [[unlikely]] {
            --finishingCalls;
            if (coarseNowNs() < finishingUntilNs)
                return;
            finishingCalls = 0;
        }
        if ((stop && stop->load(std::memory_order_relaxed)) || coarseNowNs() >= nextLookNs) [[unlikely]]
            checkpoint(false);
    }
    // A piece of a host routine's work (scriptWorkStep): a stop ends the
    // routine, unless it is one of the finally parts' calls and their time
    // is not over.
    void hostWork()
    {
        if (stop && stop->load(std::memory_order_relaxed)) [[unlikely]] {
            if (stopRaised && coarseNowNs() < finishingUntilNs)
                return;
            raiseStop();
        }
        if (coarseNowNs() >= nextLookNs) [[unlikely]]
            checkpoint(false);
    }
    [[noreturn]] void raiseStop();
    // A host routine failed: when a stop was asked for meanwhile (a statement
    // the stop interrupted), the run ends as stopped, not with the failure.
    void stopIfAsked();
    // Calls the pulse when it is due (nowNs: the steady clock); true when it did.
    bool pulseWhenDue(qint64 nowNs);
    static qint64 coarseNowNs()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    // Work on texts in the script's own operations (joining, inserting,
    // comparing), by the characters it touches: a loop of a few turns over
    // long texts reaches its checkpoints as soon as a loop of many short
    // turns does. The steps counted against the step limit stay the turns.
    void textWork(qint64 characters)
    {
        const qint64 steps = characters >> 6;
        budget -= steps;
        charged += steps;
    }
    // A text or an array of this length may be made within the run's limit.
    void checkLength(qint64 length) const
    {
        if (length > maxStringLength)
            raiseOutOfMemory();
    }
    // A text grew by this many characters (for the memory limit).
    void madeText(qint64 characters)
    {
        noteScriptText(characters);
        textWork(characters);
    }
    // A host routine's text (a result or a var parameter written back): within
    // the run's limits like any text the script makes.
    void madeByHost(const TScriptValue &value)
    {
        if (value.type() == TScriptValueType::String) {
            const qint64 length = ScriptValueAccess::s(const_cast<TScriptValue &>(value)).size();
            checkLength(length);
            madeText(length);
        }
    }
    // Ends the run when a stop was requested or the steps ran out; calls the
    // pulse when it is due; hands out the next round of steps.
    void checkpoint(bool step);
};

// Makes a run the one going on in the calling thread for as long as it lives
// (host routines' work steps look at it); the one before comes back after.
class RunningCtx {
public:
    explicit RunningCtx(Ctx *c);
    ~RunningCtx();
    RunningCtx(const RunningCtx &) = delete;
    RunningCtx &operator=(const RunningCtx &) = delete;

private:
    Ctx *m_saved;
};

// A compiled expression. Each node implements the evaluation of its static
// type: evalInt for ordinals, sets and currency (scaled), evalFloat for real
// numbers and dates, evalBool, evalStr, and eval for the value as a typed slot
// holds it (variants, objects, arrays, and every other type as well).
struct Expr {
    const ScriptType *type = &types::Void;
    Pos pos;
    bool isConst = false; // made of constants only: evaluated once when compiling
    bool pure = true;     // no call that could change a variable

    virtual ~Expr() = default;
    virtual qint64 evalInt(Ctx &c);
    virtual double evalFloat(Ctx &c);
    virtual bool evalBool(Ctx &c);
    virtual QString evalStr(Ctx &c);
    virtual void eval(Ctx &c, TScriptValue &out);
    // The storage of a variable, parameter or array item; nullptr when the
    // expression is none.
    virtual TScriptValue *ref(Ctx &) { return nullptr; }
    virtual bool isLValue() const { return false; }
};
using ExprP = std::unique_ptr<Expr>;

struct Stmt {
    Pos pos;
    virtual ~Stmt() = default;
    virtual Flow exec(Ctx &c) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

// How a slot starts: the zero of its type.
void initSlot(TScriptValue &v, const ScriptType *t);
// A value converted to what a slot of the type holds (a Variant becoming an
// Integer, a Char code becoming ...); raises the variant conversion error.
void storeConverted(Ctx &c, TScriptValue &slot, const ScriptType *t, const TScriptValue &value);
// A slot's value as the public form a variant or a host routine sees (a Char
// becomes a text of one character, a static array a copy).
TScriptValue publicValue(const TScriptValue &slot, const ScriptType *t);

struct Routine {
    QString name;
    Pos pos;
    int level = 1;         // 1: declared in the program; 2 and more: nested
    int paramCount = 0;
    int resultSlot = -1;   // -1: a procedure
    std::vector<const ScriptType *> slotTypes;
    bool managedLocals = false; // a local holds a static array (made anew by every call)
    std::vector<TScriptValue> initial; // without managed locals: the locals' (and Result's) first values
    bool plainSlots = false; // every slot holds a number, a Boolean or a reference: nothing to free
    std::shared_ptr<ScriptSignature> signature;
    StmtP body;
};

struct Program {
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<ScriptType>> types;
    std::vector<const ScriptType *> globalTypes;
    std::vector<TScriptValue> globals;
    StmtP init;  // initial values of global variables
    StmtP main;  // the main block; none when the program has only declarations
    QHash<QString, Routine *> routinesByName;
};

} // namespace kvorix::script
