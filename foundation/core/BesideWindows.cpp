/*
 * Hands the work to a thread and turns a nested event loop until it ends.
 */
#include "BesideWindows.h"

#include <QCoreApplication>
#include <QEventLoop>

void runBesideWindows(const std::function<void()> &work, bool userInputWaits)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        work();
        return;
    }
    TWorkThread worker(work);
    QEventLoop loop;
    // The signal comes from the worker thread, so the quit is queued and still reaches a loop
    // entered a moment later.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker.start();
    if (!worker.isFinished())
        loop.exec(userInputWaits ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    worker.wait();
    worker.rethrowFailure();
}
