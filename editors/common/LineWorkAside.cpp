/*
 * Runs work in a temporary thread while a local event loop keeps the windows painted, and returns
 * only when the work has ended.
 */
#include "LineWorkAside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace kvorix::editors {

void runLineWorkAside(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::unique_ptr<QThread> line(QThread::create([&] {
        // An exception leaving the thread's function would end the process, so it is stored and
        // rethrown in the caller's thread.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop painting;
    // Connected before start(), so even work that ends at once still stops the loop.
    QObject::connect(line.get(), &QThread::finished, &painting, &QEventLoop::quit);
    line->start();
    painting.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes slightly before the thread's real end; the QThread must not be
    // destroyed until then.
    line->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kvorix::editors
