// The start-up benchmark's first peer: an empty QMainWindow, shown as the
// program's main window is, then left idle for a second. Prints "shown" when
// it is on the screen and its resident memory when idle.

#include "WindowMapped.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    window.show();
    startbench::reportWhenMapped(window, clock);
    return app.exec();
}
