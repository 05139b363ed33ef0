#pragma once
// Starting another program from a script: the command line is split as a
// shell would split words (quotes group, nothing else is interpreted), the
// program runs in the current folder with the program's environment, its
// standard input and output going nowhere. It is started on its own: it
// outlives the script and the program that started it.

#include <QString>
#include <functional>

// Called about every 50 ms while RunProcess waits for the program to end: a
// script's checkpoint, which keeps the windows painted and may end the wait by
// raising (the program is then left running). `running` answers whether the
// program still runs.
using TProcessWait = std::function<void(const std::function<bool()> &running)>;

// An empty command line (after trimming) does nothing. Returns at least
// 100 ms after the start; with waitToExit only after the program ended. A
// program that cannot start raises "Create process error: <line> !\r<reason>".
void RunProcess(const QString &commandLine, bool waitToExit, const TProcessWait &waiting = {});

// Whether the process of that id still runs (an ended process waiting for its
// parent to take its exit status counts as ended).
bool processRunning(qint64 pid);
