/*
 * Keeps one nesting count for the process and calls the installed display only when the count
 * leaves zero or returns to it; with no display installed, the count still changes.
 */
#include "WaitCursor.h"

namespace {

// Function-local, so that the windows may install their display before main().
struct TWaitCursorState {
    TWaitCursorNesting nesting;
    TWaitCursorDisplay display;
};
TWaitCursorState &state()
{
    static TWaitCursorState s;
    return s;
}

} // namespace

void beginWaitCursor()
{
    TWaitCursorState &s = state();
    if (s.nesting.enter() && s.display)
        s.display(true);
}

void endWaitCursor()
{
    TWaitCursorState &s = state();
    if (s.nesting.leave() && s.display)
        s.display(false);
}

int waitCursorDepth()
{
    return state().nesting.depth();
}

void setWaitCursorDisplay(TWaitCursorDisplay display)
{
    state().display = std::move(display);
}
