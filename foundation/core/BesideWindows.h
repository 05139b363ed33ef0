#pragma once
// Long work that has no window of its own (a copy of the database, a
// replica's synchronisation, a command to a terminal that may not answer)
// runs in a worker thread while the window thread goes on handling its
// events: the progress and waiting windows stay painted meanwhile. With
// userInputWaits, what the user does meanwhile waits for the end, as under a
// wait cursor. Outside the window thread the work simply runs in place. The
// work must not touch windows or the program's own database connections (each
// thread has its own); its exception comes back to the caller.

#include <QThread>

#include <exception>
#include <functional>

void runBesideWindows(const std::function<void()> &work, bool userInputWaits = false);

// The worker thread of such work, keeping its exception for the caller. (A
// thread of its own class: QThread::create would bring std::future's shared
// state, whose type information the driver and editor libraries must not show.)
class TWorkThread final : public QThread {
public:
    explicit TWorkThread(const std::function<void()> &work) : m_work(work) {}
    // Raises what the work raised; after the thread has ended.
    void rethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    void run() override
    {
        try {
            m_work();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    const std::function<void()> &m_work;
    std::exception_ptr m_failure;
};
