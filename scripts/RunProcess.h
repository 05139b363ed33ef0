#pragma once
// Starting another program from a script: the command line is split as a
// shell would split words (quotes group, nothing else is interpreted), the
// program runs in the current folder with the program's environment, its
// standard input and output going nowhere.

#include <QString>

// An empty command line (after trimming) does nothing. Returns at least
// 100 ms after the start; with waitToExit only after the program ended. A
// program that cannot start raises "Create process error: <line> !\r<reason>".
void RunProcess(const QString &commandLine, bool waitToExit);
