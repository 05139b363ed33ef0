#pragma once
// The program's start as main() runs it: the language, the application
// identifier, the start logo, the data module (which connects, logs the user
// in, checks the database or creates it at the first start), the program's
// services, then the main window and the event loop until it closes.

#include <functional>

class QApplication;
class QMainWindow;

// Moments of the start for a program that measures it (the start-up
// benchmark); the program itself passes none.
struct TStartProbe {
    std::function<void()> dataModuleStarting;       // before the data module connects
    std::function<void()> dataModuleReady;          // connected and checked, before the main window
    std::function<void(QMainWindow &)> windowShown; // shown, from the event loop's first turn
};

// Runs the program in the application given; answers its exit code.
int runProgram(QApplication &app, const TStartProbe &probe = {});
