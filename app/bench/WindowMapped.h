#pragma once
// What the start-up benchmark and its peers share: the moment a main window
// is on the screen (mapped and its first expose painted, not merely asked to
// show), and the resident memory of the process.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace startbench {

// Calls done once the window is exposed on the screen and that expose is
// painted (from the event loop's next turn); at once when it already is.
inline void whenMapped(QWidget &window, std::function<void()> done)
{
    class ExposeSeen : public QObject {
    public:
        ExposeSeen(QWindow *handle, QWidget *window, std::function<void()> done)
            : QObject(handle), m_window(window), m_done(std::move(done))
        {
            handle->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && m_done) {
                // The expose is painted while it is handled, right after this.
                QTimer::singleShot(0, m_window, std::exchange(m_done, {}));
                deleteLater();
            }
            return false;
        }

    private:
        QWidget *m_window;
        std::function<void()> m_done;
    };
    QWindow *handle = window.windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, &window, std::move(done));
        return;
    }
    new ExposeSeen(handle, &window, std::move(done));
}

inline long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Prints "shown" (and the time since the process began its main) once the
// window is on the screen, then, after a second of idling, its memory, and
// ends the event loop.
template <class Clock>
inline void reportWhenMapped(QWidget &window, const Clock &clock, std::function<void()> extra = {})
{
    whenMapped(window, [&window, &clock, extra] {
        std::printf("shown\nin_main_ns=%lld\nwidth=%d\nheight=%d\n", static_cast<long long>(clock.nsecsElapsed()),
                    window.width(), window.height());
        if (extra)
            extra();
        std::fflush(stdout);
        QTimer::singleShot(1000, &window, [] {
            std::printf("idle_kb=%ld\n", residentKb());
            std::fflush(stdout);
            // KVORIX_STARTUP_HOLD=<seconds> keeps the idle process that long
            // (its pid on the standard error) for /proc/<pid>/smaps and pagemap.
            if (const int hold = qEnvironmentVariableIntValue("KVORIX_STARTUP_HOLD"); hold > 0) {
                std::fprintf(stderr, "holding pid %d\n", int(getpid()));
                sleep(unsigned(hold));
            }
            QCoreApplication::exit(0);
        });
    });
}

} // namespace startbench
