#pragma once
// Work on a terminal's line in a thread of its own while the window thread
// paints its windows; what the user does meanwhile waits for the end, as under
// a wait cursor. A terminal that does not answer holds such work for its
// time-outs and attempts, seconds each, and the windows would not even be
// painted meanwhile. The work shows no window. Outside the window thread it
// simply runs. Its exception reaches the caller.

#include <functional>

namespace kvorix::editors {

void runLineWorkAside(const std::function<void()> &work);

} // namespace kvorix::editors
