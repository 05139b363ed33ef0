/*
 * Compiles a script, runs it and keeps the objects it makes. A new source or parent drops the
 * program, and the next run or call compiles again. execute sets up the globals and runs the main
 * block; call sets them up only when that is still to be done, then enters one routine. Both go
 * through run, whose local Ctx is reachable as m_ctx until the run ends, and this is how
 * checkpoint and handledExceptionMessage find the live run.
 */
#include "TScriptEngine.h"

#include "ScriptCompiler.h"
#include "ScriptNodes.h"
#include "ScriptParser.h"
#include "ScriptRuntime.h"
#include "ScriptStack.h"
#include "TScriptClass.h"
#include "TScriptObject.h"
#include "TDbTypes.h"
#include "TUserSQLGuard.h"

#include <QDebug>
#include <chrono>
#include <limits>

using namespace kvorix::script;

namespace {
// Until the host sets its own, the dialogs wait for nobody: messages go to the log, inputQuery
// answers false and leaves the text alone, and messageDlg answers 1.
TScriptEngine::Dialogs &defaultDialogs()
{
    static TScriptEngine::Dialogs dialogs = [] {
        TScriptEngine::Dialogs d;
        d.showMessage = [](const QString &text) { qInfo().noquote() << text; };
        d.inputQuery = [](const QString &, const QString &, QString &) { return false; };
        d.messageDlg = [](const QString &text, int, int) {
            qInfo().noquote() << text;
            return 1; // mrOk
        };
        return d;
    }();
    return dialogs;
}
// An engine copies both limits when it is constructed, so a later change reaches only engines made
// after it.
std::atomic<qint64> g_defaultStepLimit{std::numeric_limits<qint64>::max()};
std::atomic<qint64> g_defaultMemoryLimit{qint64(256) << 20};
} // namespace

void TScriptEngine::setDefaultMemoryLimit(qint64 bytes)
{
    // Zero or less means no limit, stored as the largest value so that comparisons need no special
    // case.
    g_defaultMemoryLimit.store(bytes > 0 ? bytes : std::numeric_limits<qint64>::max());
}

qint64 TScriptEngine::defaultMemoryLimit()
{
    return g_defaultMemoryLimit.load();
}

void TScriptEngine::setDefaultStepLimit(qint64 steps)
{
    g_defaultStepLimit.store(steps > 0 ? steps : std::numeric_limits<qint64>::max());
}

qint64 TScriptEngine::defaultStepLimit()
{
    return g_defaultStepLimit.load();
}

void TScriptEngine::setPulse(std::function<void()> pulse, int intervalMs)
{
    m_pulse = std::move(pulse);
    // Widened before multiplying, since 3000 ms is already 3,000,000,000 ns, too much for a 32-bit
    // int. An interval below 1 ms counts as 1.
    m_pulseIntervalNs = qint64(std::max(intervalMs, 1)) * 1'000'000;
}

void TScriptEngine::checkpoint()
{
    // Outside a run there is no context and the call does nothing.
    if (m_ctx)
        m_ctx->checkpoint(false);
}

void TScriptEngine::checkpoint(const std::function<QString()> &stopMessage)
{
    if (!m_ctx)
        return;
    try {
        m_ctx->checkpoint(false);
    } catch (ScriptTerminated &stopped) {
        // The exception is caught by reference and rethrown as the same object, so the new message
        // travels on with it. stopMessage is asked only when the run is really being stopped.
        if (stopMessage)
            stopped.message = stopMessage();
        throw;
    }
}

void TScriptEngine::setDefaultDialogs(const Dialogs &dialogs)
{
    defaultDialogs() = dialogs;
}

TScriptEngine::TScriptEngine(TScriptUnit *parent)
    : m_unit(parent), m_formatSettings(TScriptFormatSettings::defaults()), m_dialogs(defaultDialogs()),
      m_stepLimit(defaultStepLimit()), m_memoryLimit(defaultMemoryLimit()), m_maxStringLength(1 << 28)
{
}

TScriptEngine::~TScriptEngine()
{
    // The globals live in the program, so their values are gone before the objects they may refer
    // to are freed.
    clearProgram();
    freeObjects();
}

void TScriptEngine::clear()
{
    clearProgram();
    freeObjects();
    m_unit.clear();
    resetStop();
    m_errorMessage.clear();
    m_errorLine = m_errorColumn = 0;
}

void TScriptEngine::clearProgram()
{
    m_program.reset();
    m_globalsReady = false;
}

void TScriptEngine::freeObjects()
{
    // Instances first: an object may hold another one's handle.
    std::vector<TScriptObject *> objects;
    // Emptied first, so a destructor that reaches back into the engine does not change the vector
    // being walked. The references held here keep the handles alive through the first loop.
    objects.swap(m_ownedObjects);
    // The next adoption therefore sweeps the empty list at once, which sets the threshold to 1024.
    m_sweepAt = 0;
    for (TScriptObject *o : objects)
        o->free();
    for (TScriptObject *o : objects)
        o->release();
}

void TScriptEngine::freeScriptObjects()
{
    freeObjects();
    releaseFreeScriptMemory();
}

void TScriptEngine::letGoOfFreedObjects()
{
    // Drops the engine's reference to objects whose instance is already freed; the handle lives on
    // while others hold it. With 10 objects left the next sweep comes at 1024, with 1500 left at
    // 3000.
    std::erase_if(m_ownedObjects, [](TScriptObject *o) {
        if (!o->freed())
            return false;
        o->release();
        return true;
    });
    // Each object is looked at again only after as many more were made: a
    // loop that makes and frees objects pays a constant share per object.
    m_sweepAt = std::max<size_t>(1024, 2 * m_ownedObjects.size());
}

void TScriptEngine::adoptObject(TScriptObject *object)
{
    // An object that goes with its last reference is not listed, because the engine's own
    // reference would keep it alive. Its size is counted all the same.
    if (!object->freesWithLastReference()) {
        if (m_ownedObjects.size() >= m_sweepAt)
            letGoOfFreedObjects();
        object->addRef();
        m_ownedObjects.push_back(object);
    }
    // The handle, the list's slot and the instance as its C++ type tells.
    const TScriptClass *cls = object->scriptClass();
    noteScriptObject(qint64(sizeof(TScriptObject)) + 16 + (cls ? cls->instanceSize() : 0));
}

void TScriptEngine::setSource(const QString &source)
{
    m_source = source;
    clearProgram();
}

void TScriptEngine::setParent(TScriptUnit *parent)
{
    m_unit.setParent(parent);
    // The compiled program was bound to names found through the old parent.
    clearProgram();
}

void TScriptEngine::addVariable(const QString &name, const QString &typeName, const TScriptValue &value)
{
    m_unit.addVariable(name, typeName, value);
}

void TScriptEngine::addObject(const QString &name, void *object, const std::type_info &type)
{
    const TScriptClass *cls = m_unit.findClass(type);
    if (!cls)
        throw TGException(QStringLiteral("No script class is registered for %1").arg(QLatin1String(type.name())));
    addObject(name, object, cls);
}

void TScriptEngine::addObject(const QString &name, void *object, const TScriptClass *cls)
{
    m_unit.addObject(name, object, cls);
}

TScriptValue TScriptEngine::variable(const QString &name) const
{
    auto *v = const_cast<TScriptUnit &>(m_unit).findVariable(name);
    // An unknown name gives an empty value and raises nothing.
    return v ? publicValue(v->value, v->type) : TScriptValue();
}

QString TScriptEngine::errorPosition() const
{
    if (m_errorLine == 0)
        return {};
    return QStringLiteral("%1:%2").arg(m_errorLine).arg(m_errorColumn);
}

bool TScriptEngine::compile()
{
    // Dropped before parsing, so a failed compile leaves no program behind, only the message and
    // position of the EScriptError.
    clearProgram();
    m_errorMessage.clear();
    m_errorLine = m_errorColumn = 0;
    try {
        Parser parser(m_source);
        const AstProgram ast = parser.parseProgram();
        std::vector<std::unique_ptr<ScriptType>> types;
        // The compiler gets a plain pointer to each type it makes. It stays good while the vector
        // grows and when the types move into the program, which must own them as long as its code
        // uses them.
        Compiler compiler(m_unit, m_formatSettings, [&types](std::unique_ptr<ScriptType> t) {
            types.push_back(std::move(t));
            return types.back().get();
        });
        auto program = compiler.compileProgram(ast);
        for (auto &t : types)
            program->types.push_back(std::move(t));
        // Sized once here; run hands out a raw pointer to this storage, so it must not be resized
        // during a run.
        program->globals.resize(program->globalTypes.size());
        m_program = std::move(program);
        return true;
    } catch (const EScriptError &e) {
        m_errorMessage = e.message();
        m_errorLine = e.line();
        m_errorColumn = e.column();
        return false;
    }
}

void TScriptEngine::initGlobals(Ctx &c)
{
    for (size_t i = 0; i < m_program->globals.size(); ++i)
        initSlot(m_program->globals[i], m_program->globalTypes[i]);
    // Set before the initializers run, so a later call does not start them again even if one of
    // them raised; execute does.
    m_globalsReady = true;
    m_program->init->exec(c);
}

void TScriptEngine::run(const std::function<void(Ctx &)> &body)
{
    if (!m_program && !compile())
        throw EScriptError(m_errorMessage, m_errorLine, m_errorColumn);
    // One run at a time, because m_ctx and the program's globals serve a single run.
    if (m_running)
        throw TGException(QStringLiteral("The script is already running"));
    Ctx c;
    c.engine = this;
    c.globals = m_program->globals.data();
    c.fs = &m_formatSettings;
    c.stepsLeft = m_stepLimit;
    c.stop = &m_stop;
    if (m_pulse) {
        c.pulse = &m_pulse;
        c.pulseIntervalNs = m_pulseIntervalNs;
        // The first pulse is due one full interval after the start.
        c.nextPulseNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count()
            + m_pulseIntervalNs;
    }
    c.maxStringLength = m_maxStringLength;
    c.pos = Pos{1, 1};
    m_running = true;
    m_ctx = &c;
    const RunningCtx running(&c);
    // The script's statements work under the bound of guarded statements and
    // end at its stop; the windows are pumped meanwhile.
    const TStatementStop statements([this] { return stopRequested(); }, [&c] {
        c.pulseWhenDue(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    });
    m_errorMessage.clear();
    m_errorLine = m_errorColumn = 0;
    // Resets the state however the run ends; after an exception m_ctx would otherwise point to a
    // Ctx that no longer exists.
    struct Done {
        TScriptEngine &e;
        ~Done()
        {
            e.m_running = false;
            e.m_ctx = nullptr;
        }
    } done{*this};
    std::exception_ptr error;
    QString className, message;
    try {
        // Lives inside the try block, so the scope has ended before a handler below builds the
        // error message.
        const ScriptMemoryScope memory(m_memoryLimit);
        runOnScriptStack([&] {
            // A quarter of the memory limit for the native stack of its recursion
            // (64 MiB by default: some 200,000 calls deep).
            c.stackLimit = scriptStackLimit(m_memoryLimit / 4);
            // A stop requested before the run began is looked at here, ahead of the first
            // statement.
            if (stopRequested())
                c.checkpoint(false);
            body(c);
        });
        return;
    } catch (const ScriptTerminated &t) {
        className = QStringLiteral("EScriptTerminated");
        message = t.message;
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
        describeException(error, className, message);
    }
    m_errorMessage = message;
    // The context still holds the position the script had reached when the exception left it.
    m_errorLine = c.pos.line;
    m_errorColumn = c.pos.col;
    // An abort reaches the host as EAbort either way: a C++ EAbort is rethrown unchanged, and any
    // other exception described by that class name becomes a new EAbort with its message.
    if (className == u"EAbort") {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort &) {
            throw;
        } catch (...) {
            throw EAbort(message);
        }
    }
    // Other failures share one type that carries the script's class name, the position and the
    // original exception.
    throw EScriptRuntimeError(message, className, c.pos.line, c.pos.col, error);
}

void TScriptEngine::execute()
{
    run([this](Ctx &c) {
        // Done on each execute, so a second one does not start from the values the first left.
        initGlobals(c);
        if (m_program->main)
            m_program->main->exec(c);
    });
}

bool TScriptEngine::hasRoutine(const QString &routine) const
{
    // Does not compile, so the answer is false until compile or a run has made a program.
    return m_program && m_program->routinesByName.contains(routine.toCaseFolded());
}

TScriptValue TScriptEngine::call(const QString &routine, const std::vector<TScriptValue> &args)
{
    // Compiled here and not left to run, because the routine must be looked up and its arguments
    // counted first.
    if (!m_program && !compile())
        throw EScriptError(m_errorMessage, m_errorLine, m_errorColumn);
    Routine *r = m_program->routinesByName.value(routine.toCaseFolded());
    if (!r)
        throw TGException(QStringLiteral("Undeclared identifier: '%1'").arg(routine));
    // With three parameters of which two are required, two or three arguments pass.
    if (int(args.size()) > r->paramCount || int(args.size()) < r->signature->requiredCount())
        throw TGException(QStringLiteral("Wrong number of arguments for '%1'").arg(r->name));
    TScriptValue result;
    run([&](Ctx &c) {
        // Later calls find the globals as the previous run left them.
        if (!m_globalsReady)
            initGlobals(c);
        result = callRoutine(c, *r, args);
    });
    return result;
}

QString TScriptEngine::handledExceptionMessage() const
{
    if (!m_ctx || m_ctx->handlingObjects.empty())
        return {};
    // The last entry belongs to the innermost handler. The cast below checks nothing, so what is
    // put in this list must be a ScriptException or nil.
    TScriptObject *o = m_ctx->handlingObjects.back().toObject();
    const auto *x = o ? static_cast<const ScriptException *>(o->instance()) : nullptr;
    return x ? x->message : QString();
}
