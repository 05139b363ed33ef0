#include "TCompressionJob.h"

#include "GSysUtil.h"
#include "TerminationSignal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

void runDirect(TCompressionManager &manager, TCompressionJob::TOperation operation)
{
    if (operation == TCompressionJob::TOperation::Compress)
        manager.compress();
    else
        manager.decompress();
}

// The manager's handlers while a job runs: each called in the thread of
// `home`, the worker waiting for it; restored when the job ends.
class THandlersInHomeThread {
public:
    THandlersInHomeThread(TCompressionManager &manager, QObject *home)
        : m_manager(manager), m_home(home), m_onBeforeVolume(manager.OnBeforeVolume),
          m_onVolumeOpened(manager.OnVolumeOpened), m_onComment(manager.OnComment),
          m_onFileStart(manager.OnFileStart), m_onProgress(manager.OnProgress), m_onQuestion(manager.OnQuestion)
    {
        if (m_onBeforeVolume)
            manager.OnBeforeVolume = [this](TCompressionManager &m, const QString &name, bool &proceed) {
                bool answer = proceed;
                inHome([&] { m_onBeforeVolume(m, name, answer); });
                proceed = answer;
            };
        if (m_onVolumeOpened)
            manager.OnVolumeOpened = [this](TCompressionManager &m, const QString &name, qint64 size) {
                inHome([&] { m_onVolumeOpened(m, name, size); });
            };
        if (m_onComment)
            manager.OnComment = [this](TCompressionManager &m, const QString &comment) {
                inHome([&] { m_onComment(m, comment); });
            };
        if (m_onFileStart)
            manager.OnFileStart = [this](TCompressionManager &m, const QString &name, qint64 size) {
                inHome([&] { m_onFileStart(m, name, size); });
            };
        if (m_onQuestion)
            manager.OnQuestion = [this](const QString &text, bool yesIsDefault) {
                bool answer = yesIsDefault;
                inHome([&] { answer = m_onQuestion(text, yesIsDefault); });
                return answer;
            };
        if (m_onProgress)
            manager.OnProgress = [this](TCompressionManager &, qint64 total, qint64 fileDone) {
                m_total.store(total);
                m_fileDone.store(fileDone);
                if (!m_progressPending.exchange(true))
                    QMetaObject::invokeMethod(m_home, [this] { deliverProgress(); }, Qt::QueuedConnection);
            };
    }

    ~THandlersInHomeThread()
    {
        m_manager.OnBeforeVolume = m_onBeforeVolume;
        m_manager.OnVolumeOpened = m_onVolumeOpened;
        m_manager.OnComment = m_onComment;
        m_manager.OnFileStart = m_onFileStart;
        m_manager.OnProgress = m_onProgress;
        m_manager.OnQuestion = m_onQuestion;
    }

    // Progress still queued when the job ends is shown before the handlers go.
    void flushProgress()
    {
        if (m_progressPending.load())
            deliverProgress();
    }

    // The program is ending (its event loops were told to quit): a handler
    // the worker waits for, or asks for later, is not run; the worker gets
    // EAbort in its place and the operation stops.
    void abandon()
    {
        std::lock_guard lock(m_callMutex);
        m_abandoned = true;
        m_callDone.notify_all();
    }

private:
    // The handler runs in the home thread while the worker waits; the wait
    // ends without it once the job is abandoned, since the home thread then
    // no longer handles its events.
    template <typename Work> void inHome(Work &&work)
    {
        struct TCall {
            std::exception_ptr failure;
            bool done = false;
        };
        auto call = std::make_shared<TCall>();
        {
            std::lock_guard lock(m_callMutex);
            if (m_abandoned)
                throw EAbort(QString());
        }
        QMetaObject::invokeMethod(
            m_home,
            [this, call, &work] {
                {
                    std::lock_guard lock(m_callMutex);
                    if (m_abandoned)
                        return;
                }
                try {
                    flushProgress();
                    work();
                } catch (...) {
                    call->failure = std::current_exception();
                }
                std::lock_guard lock(m_callMutex);
                call->done = true;
                m_callDone.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(m_callMutex);
        m_callDone.wait(lock, [&] { return call->done || m_abandoned; });
        if (!call->done)
            throw EAbort(QString());
        lock.unlock();
        if (call->failure)
            std::rethrow_exception(call->failure);
    }

    void deliverProgress()
    {
        if (!m_progressPending.exchange(false))
            return;
        try {
            m_onProgress(m_manager, m_total.load(), m_fileDone.load());
        } catch (...) {
            // A progress handler that fails stops the operation; its error
            // comes back as the job's.
            std::lock_guard lock(m_failureMutex);
            if (!m_progressFailure)
                m_progressFailure = std::current_exception();
            m_manager.cancel();
        }
    }

public:
    std::exception_ptr progressFailure()
    {
        std::lock_guard lock(m_failureMutex);
        return m_progressFailure;
    }

private:
    TCompressionManager &m_manager;
    QObject *m_home;
    TCompressionManager::TVolumeEvent m_onBeforeVolume;
    TCompressionManager::TVolumeOpenedEvent m_onVolumeOpened;
    TCompressionManager::TCommentEvent m_onComment;
    TCompressionManager::TFileStartEvent m_onFileStart;
    TCompressionManager::TProgressEvent m_onProgress;
    TCompressionManager::TQuestion m_onQuestion;
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_fileDone{0};
    std::atomic<bool> m_progressPending{false};
    std::mutex m_failureMutex;
    std::exception_ptr m_progressFailure;
    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    bool m_abandoned = false;
};

} // namespace

void TCompressionJob::run(TCompressionManager &manager, TOperation operation)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        runDirect(manager, operation);
        return;
    }

    // A program asked to end starts no more long work.
    if (terminationRequested())
        throw EAbort(QString());
    TWaitCursorScope waitCursor;
    QObject home;
    std::exception_ptr failure;
    bool ending = false;
    {
        THandlersInHomeThread handlers(manager, &home);
        std::unique_ptr<QThread> worker(QThread::create([&] {
            try {
                runDirect(manager, operation);
            } catch (...) {
                failure = std::current_exception();
            }
        }));
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        // The loop ended before the worker: the program is ending (a SIGTERM
        // quits every event loop, and no new one runs). The operation stops
        // at its next read or write, the handlers it waits for unrun; a
        // packing leaves the older archive, an unpacking nothing to use.
        if (!worker->isFinished()) {
            ending = true;
            manager.cancel();
            handlers.abandon();
        }
        worker->wait();
        handlers.flushProgress();
        QCoreApplication::removePostedEvents(&home);
        // A failing progress handler cancelled the work; its own error is the one to show.
        if (std::exception_ptr progressFailure = handlers.progressFailure())
            failure = progressFailure;
        // A Storno answered while the last progress was on its way: what was
        // unpacked is not used. (A packing already in place stays done.)
        if (!failure && operation == TOperation::Decompress && manager.cancelled())
            failure = std::make_exception_ptr(ECompressionManagerError(QStringLiteral("Dekomprimace přerušena!")));
    }
    // Stopped because the program ends: nothing to show, whatever the
    // operation raised on its way out. (A packing that had put its archive in
    // place before it heard of the end stays done.)
    if (ending && failure)
        failure = std::make_exception_ptr(EAbort(QString()));
    if (failure)
        std::rethrow_exception(failure);
}
