#pragma once
// The wait cursor for the life of a block.

#include "GSysUtil.h"

namespace kvorix::editors {

class ScopedWaitCursor {
public:
    ScopedWaitCursor() { beginWaitCursor(); }
    ~ScopedWaitCursor() { endWaitCursor(); }
    ScopedWaitCursor(const ScopedWaitCursor &) = delete;
    ScopedWaitCursor &operator=(const ScopedWaitCursor &) = delete;
};

} // namespace kvorix::editors
