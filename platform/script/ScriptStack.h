#pragma once
// The native stack scripts run on. The interpreter recurses as the script
// does, so a run goes onto a large stack of its own in the calling thread:
// address space reserved once per thread, its pages taken only as a recursion
// reaches them and given back after the run. Windows, the database and
// everything else a host routine touches are used from the same thread as
// ever. A run inside a run (a host routine running another script) stays on it.

#include <QtGlobal>
#include <functional>

namespace kvorix::script {

// Runs work on the script stack of the calling thread (or, where none can be
// reserved, on the thread's own stack); an exception of the work leaves here.
void runOnScriptStack(const std::function<void()> &work);

// The lowest address a script call may reach on the current stack: below it
// the rest is kept for the host routines a script calls (dialogs, the
// database), and a deeper call is a stack overflow. usable bounds the stack a
// run may take (the memory limit of the run).
const char *scriptStackLimit(qint64 usable);

// The address of the caller's frame, to compare with the limit.
inline const char *currentStackPosition()
{
    return static_cast<const char *>(__builtin_frame_address(0));
}

} // namespace kvorix::script
