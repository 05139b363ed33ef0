// The start-up benchmark's peer: an empty QMainWindow, shown and painted as
// the program's main window is, then left idle for a second. Prints "shown"
// when painted and its resident memory when idle. With --status-line it shows
// one line of text in a status bar, so that it reads the machine's fonts
// before it is shown, as every window with text must: the empty window reads
// them only as it ends.

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    if (QCoreApplication::arguments().contains(QStringLiteral("--status-line")))
        window.statusBar()->showMessage(QStringLiteral("Připraven"));
    window.show();
    QTimer::singleShot(0, &window, [&] {
        window.grab();
        std::printf("shown\nin_main_ns=%lld\n", static_cast<long long>(clock.nsecsElapsed()));
        std::fflush(stdout);
        QTimer::singleShot(1000, &window, [] {
            long pages = 0, resident = 0;
            if (FILE *f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
                    resident = 0;
                std::fclose(f);
            }
            std::printf("idle_kb=%ld\n", resident * (sysconf(_SC_PAGESIZE) / 1024));
            QCoreApplication::exit(0);
        });
    });
    return app.exec();
}
