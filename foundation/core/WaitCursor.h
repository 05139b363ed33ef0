#pragma once
// The wait cursor, nested: the first begin shows it, the matching end restores
// the normal cursor; an end without a begin does nothing. The core keeps the
// depth; a program that links the windows shows the cursor on the screen (its
// display installed as the program starts, CoreWindows.cpp).

#include <functional>

void beginWaitCursor();
void endWaitCursor();
int waitCursorDepth();

// Told true when the hourglass must appear, false when the normal cursor must
// come back.
using TWaitCursorDisplay = std::function<void(bool waiting)>;
void setWaitCursorDisplay(TWaitCursorDisplay display);

// The wait cursor for the life of a scope.
class TWaitCursorScope {
public:
    TWaitCursorScope() { beginWaitCursor(); }
    ~TWaitCursorScope() { endWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope &) = delete;
    TWaitCursorScope &operator=(const TWaitCursorScope &) = delete;
};
// Runs a piece of work under the wait cursor, restored when it ends or throws.
template <class Work>
void withWaitCursor(Work &&work)
{
    TWaitCursorScope scope;
    work();
}

// The name the framework's units use for the same.
using TWaitCursor = TWaitCursorScope;

// The counter behind the wait cursor, apart from the screen.
class TWaitCursorNesting {
public:
    // Answers True when the cursor must change to the hourglass.
    bool enter() { return m_depth++ == 0; }
    // Answers True when the normal cursor must come back.
    bool leave()
    {
        if (m_depth == 0)
            return false;
        return --m_depth == 0;
    }
    int depth() const { return m_depth; }

private:
    int m_depth = 0;
};
