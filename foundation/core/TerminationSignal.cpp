/*
 * Turns a termination signal into a call of the program's work in an ordinary thread. The handler
 * notes the request and writes a byte to a pipe; a notifier on the read end wakes the event loop,
 * which drains the pipe and runs the work. requestTermination() sets the same flag and time but
 * leaves the pipe alone, so the work does not run for it.
 */
#include "TerminationSignal.h"

#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
// When the first request came, by the monotonic clock, in milliseconds.
std::atomic<long long> g_requestedAtMs{0};
std::atomic<bool> g_watching{false};
std::function<void()> g_work;
QPointer<QSocketNotifier> g_notifier;

long long monotonicMs()
{
    // clock_gettime is safe in a signal handler.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void noteRequested()
{
    long long none = 0;
    // The exchange succeeds only from 0, so later requests keep the first time; a clock reading of
    // 0 is stored as 1, because 0 means no request.
    g_requestedAtMs.compare_exchange_strong(none, std::max(monotonicMs(), 1LL));
    g_requested.store(true);
}

void onTerminationSignal(int)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    noteRequested();
    const char byte = 't';
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void installHandler()
{
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

void watchTerminationSignal(QObject *context, std::function<void()> work)
{
    g_work = std::move(work);
    // Non-blocking at both ends: the handler must not wait on a full pipe, and the draining loop
    // must end once the pipe is empty.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    delete g_notifier.data();
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(g_notifier.data(), &QSocketNotifier::activated, context, [] {
        char drained[16];
        while (::read(g_pipe[0], drained, sizeof drained) > 0) {
        }
        if (g_work)
            g_work();
    });
    installHandler();
    g_watching.store(true);
}

bool terminationRequested()
{
    return g_requested.load();
}

void requestTermination()
{
    noteRequested();
}

bool terminationGraceOver()
{
    const long long at = g_requestedAtMs.load();
    return at != 0 && monotonicMs() - at >= kTerminationGraceMs;
}

void reclaimTerminationSignal()
{
    if (!g_watching.load())
        return;
    for (const int signal : kTerminationSignals) {
        struct sigaction current {};
        // A null new action only queries the current one; a single replaced handler is enough to
        // install them all again.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != onTerminationSignal) {
            installHandler();
            return;
        }
    }
}
