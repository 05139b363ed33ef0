#include "TerminationSignal.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
std::atomic<bool> g_watching{false};
std::function<void()> g_work;
QPointer<QSocketNotifier> g_notifier;

void onTerminationSignal(int)
{
    const int saved = errno;
    g_requested.store(true);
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
    g_requested.store(true);
}

void reclaimTerminationSignal()
{
    if (!g_watching.load())
        return;
    for (const int signal : kTerminationSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != onTerminationSignal) {
            installHandler();
            return;
        }
    }
}
