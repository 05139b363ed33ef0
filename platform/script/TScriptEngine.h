#pragma once
// The script engine: holds one program in the Pascal syntax and runs it.
//
//   TScriptEngine engine;                 // its unit's parent is the global unit
//   engine.setSource(text);
//   engine.addObject("connection", conn);  // published before compiling
//   engine.addVariable("UserName", "String", u"novak");
//   if (!engine.compile())                // errorMessage(), errorPosition() "line:col"
//       ...;
//   engine.execute();                     // EScriptRuntimeError, or EAbort for a silent stop
//
// Names are found without regard to case. The compiled program refers to its
// variables, routines and members by slot and pointer; a run parses and looks
// up nothing by name. clear() drops the program, the published variables and
// objects and the objects the script made; the parent unit and what it holds
// (the libraries) stay. One engine runs one program at a time, in one thread;
// requestStop() alone may come from another thread.

#include "EScriptError.h"
#include "TScriptFormatSettings.h"
#include "TScriptUnit.h"
#include "TScriptValue.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kvorix::script {
struct Program;
struct Ctx;
}

class TScriptEngine {
public:
    explicit TScriptEngine(TScriptUnit *parent = &TScriptUnit::global());
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine &) = delete;
    TScriptEngine &operator=(const TScriptEngine &) = delete;

    // Drops the program, the published variables and objects, the objects the
    // script made and the error texts; keeps the parent unit and the settings.
    void clear();

    void setSource(const QString &source);
    QString source() const { return m_source; }
    // The unit the engine's own names chain to (the global unit by default).
    void setParent(TScriptUnit *parent);
    TScriptUnit *parent() const { return m_unit.parent(); }
    // The engine's own names: what addVariable and addObject publish.
    TScriptUnit &unit() { return m_unit; }
    const TScriptUnit &unit() const { return m_unit; }

    // Publishes a variable of a type named as declarations name it ("Integer",
    // "TDateTime", "String"); the script reads and may change it.
    void addVariable(const QString &name, const QString &typeName, const TScriptValue &value);
    // Publishes an object under a name; the host keeps it (it is not freed by
    // the script or the engine). The class is the one registered for T.
    template <class T>
    void addObject(const QString &name, T *object)
    {
        addObject(name, object, typeid(T));
    }
    void addObject(const QString &name, void *object, const std::type_info &type);
    void addObject(const QString &name, void *object, const TScriptClass *cls);
    // A published variable's current value (after a run, what the script left there).
    TScriptValue variable(const QString &name) const;

    // Compiles the source. False when it does not compile: errorMessage() and
    // errorPosition() say why and where.
    bool compile();
    bool compiled() const { return m_program != nullptr; }
    // Runs the main block (compiling first when needed; a compile error raises
    // EScriptError). An exception the script does not handle leaves as
    // EScriptRuntimeError with its text and position; Abort leaves as EAbort.
    void execute();
    // Calls a routine of the compiled program with arguments converted to its
    // parameters (for hosts that run scripts' event handlers); its result.
    TScriptValue call(const QString &routine, const std::vector<TScriptValue> &args = {});
    bool hasRoutine(const QString &routine) const;

    // The last error: compile or run time. Empty when the last compile and run succeeded.
    QString errorMessage() const { return m_errorMessage; }
    // "line:col" of the last error.
    QString errorPosition() const;
    int errorLine() const { return m_errorLine; }
    int errorColumn() const { return m_errorColumn; }

    TScriptFormatSettings &formatSettings() { return m_formatSettings; }
    const TScriptFormatSettings &formatSettings() const { return m_formatSettings; }

    // Dialog hooks the system routines call (ShowMessage, InputQuery, MessageDlg);
    // the defaults are the process-wide ones (setDefaultDialogs).
    struct Dialogs {
        std::function<void(const QString &text)> showMessage;
        // True when the user confirmed; value in and out.
        std::function<bool(const QString &caption, const QString &prompt, QString &value)> inputQuery;
        // The platform's dialog types and buttons; the pressed button's result.
        std::function<int(const QString &text, int dialogType, int buttons)> messageDlg;
    };
    Dialogs &dialogs() { return m_dialogs; }
    static void setDefaultDialogs(const Dialogs &dialogs);

    // Stops a run after this many loop turns and calls of script routines; the
    // run ends with EScriptRuntimeError of class EScriptTerminated, "Script
    // terminated". No handler of the script catches it; finally parts run.
    // Engines start with the process-wide default (unlimited unless set).
    void setStepLimit(qint64 steps) { m_stepLimit = steps; }
    qint64 stepLimit() const { return m_stepLimit; }
    static void setDefaultStepLimit(qint64 steps);
    static qint64 defaultStepLimit();

    // Ends the running program at its next checkpoint (a few microseconds of
    // script work; a host routine that is running finishes first) with
    // EScriptRuntimeError of class EScriptTerminated, "Script stopped", as the
    // step limit does. Any thread may call it. The request holds for every
    // later run too, until clear() or resetStop(): a host that runs many short
    // calls (a report's event handlers) stops them all with one request.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void resetStop() { m_stop.store(false, std::memory_order_relaxed); }
    // Called in the running thread about every intervalMs of a run (checked at
    // the same checkpoints as the stop request): a window host pumps its events
    // there and its Storno calls requestStop. Empty: none.
    void setPulse(std::function<void()> pulse, int intervalMs = 50);
    // For a host routine that waits (Sleep) or works long: calls the pulse when
    // it is due and ends the run when a stop was requested. Outside a run nothing.
    void checkpoint();
    // The same for a routine whose stop leaves something behind: a stop ends
    // the run with the text stopMessage gives (what became of the routine's
    // work) in place of "Script stopped".
    void checkpoint(const std::function<QString()> &stopMessage);
    // The memory a run may take: its arrays and frames (checked before they are
    // allocated), the texts it makes and the stack of its recursion; more raises
    // EOutOfMemory "Out of memory". Engines start with the process-wide default,
    // 256 MiB unless set.
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    qint64 memoryLimit() const { return m_memoryLimit; }
    static void setDefaultMemoryLimit(qint64 bytes);
    static qint64 defaultMemoryLimit();

    // Whether the script may reach past what its host gives it: connections,
    // queries and tables of its own, SQL commands, files it reads, programs it
    // runs, attachments it mails (allowed unless the host says otherwise). A
    // host that runs a script other users wrote, for a user who may not read
    // the whole database, forbids it: the routines that reach so then refuse
    // (TScriptCall::requireOutsideAccess).
    void setOutsideAccess(bool allowed) { m_outsideAccess = allowed; }
    bool outsideAccess() const { return m_outsideAccess; }

    // The longest text a script may build (characters); longer raises EOutOfMemory.
    void setMaxStringLength(int length) { m_maxStringLength = length; }
    int maxStringLength() const { return m_maxStringLength; }

    // Takes an object the script made: the engine frees it at clear() unless the
    // script freed it before (it then lets go of the handle soon after). The
    // object counts against the run's memory limit; an exception object is
    // not kept but freed with its last reference.
    void adoptObject(class TScriptObject *object);
    // Frees the objects the scripts made and left, and gives the memory freed
    // back to the system: for a host whose run is over (the program and its
    // variables stay).
    void freeScriptObjects();
    // Whether a run is going on (a host routine called from the script asks).
    bool running() const { return m_running; }
    // The text of the exception whose handler is running; empty outside handlers.
    QString handledExceptionMessage() const;

private:
    void clearProgram();
    void freeObjects();
    void letGoOfFreedObjects();
    void initGlobals(kvorix::script::Ctx &c);
    void run(const std::function<void(kvorix::script::Ctx &)> &body);

    TScriptUnit m_unit;
    QString m_source;
    std::unique_ptr<kvorix::script::Program> m_program;
    QString m_errorMessage;
    int m_errorLine = 0, m_errorColumn = 0;
    TScriptFormatSettings m_formatSettings;
    Dialogs m_dialogs;
    qint64 m_stepLimit;
    qint64 m_memoryLimit;
    int m_maxStringLength;
    std::atomic<bool> m_stop{false};
    std::function<void()> m_pulse;
    qint64 m_pulseIntervalNs = 0;
    std::vector<class TScriptObject *> m_ownedObjects;
    // The size of the list at which the handles of freed objects are let go.
    size_t m_sweepAt = 0;
    bool m_running = false;
    bool m_globalsReady = false;
    bool m_outsideAccess = true;
    kvorix::script::Ctx *m_ctx = nullptr;
};
