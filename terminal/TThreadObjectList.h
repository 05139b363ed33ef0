#pragma once
// The queue of a writer thread: the reader's thread appends records, the
// writer's thread takes them in batches and stores each batch as one piece of
// work (one transaction, one flush). The writer sleeps on a condition variable
// until records come or the queue is told that no more will come; the reader
// waits the same way until the queue has drained or the writer has ended.
//
// A writer ends when it has been terminated and its queue is empty, or when
// its work fails as a whole (its connection cannot be opened or fails): it
// then leaves the records it did not store in the queue, and Count() and
// Finished() tell the reader so.

#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

template <class Record>
class TThreadObjectList {
public:
    TThreadObjectList() = default;
    virtual ~TThreadObjectList() { stopThread(); }
    TThreadObjectList(const TThreadObjectList &) = delete;
    TThreadObjectList &operator=(const TThreadObjectList &) = delete;

    // Records waiting or in work.
    int Count() const
    {
        std::lock_guard lock(m_lock);
        return int(m_queue.size()) + m_inWork;
    }
    bool Finished() const
    {
        std::lock_guard lock(m_lock);
        return m_finished;
    }
    // No more records come: the writer ends once the queue is empty.
    void Terminate()
    {
        {
            std::lock_guard lock(m_lock);
            m_terminated = true;
        }
        m_work.notify_all();
    }
    // Waits until the queue is empty or the writer has ended, at most ms
    // milliseconds; answers the records still waiting or in work.
    int WaitForDrain(int ms)
    {
        std::unique_lock lock(m_lock);
        m_drained.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return m_finished || (m_queue.empty() && m_inWork == 0); });
        return int(m_queue.size()) + m_inWork;
    }
    // Terminates the writer and waits for its thread to end.
    void stopThread()
    {
        Terminate();
        if (m_thread.joinable())
            m_thread.join();
    }

protected:
    // A writer that finds fewer than maxBatch records waits up to gatherMs
    // for more before it writes what it has. With a longer gatherLimitMs it
    // goes on gathering while records keep coming (one at least every
    // gatherMs), up to that time in all: a fast reader then fills whole
    // batches, and a slow one still sees its records written. A writer that
    // finds more than maxBatch waiting (it has fallen behind) takes up to
    // catchUpBatch of them at once (maxBatch when not given): fewer, larger
    // batches while it catches up, the small ones while it keeps up.
    void setBatching(int maxBatch, int gatherMs, int gatherLimitMs = 0, int catchUpBatch = 0)
    {
        m_maxBatch = maxBatch;
        m_catchUpBatch = std::max(maxBatch, catchUpBatch);
        m_gatherMs = gatherMs;
        m_gatherLimitMs = std::max(gatherMs, gatherLimitMs);
    }
    // Starts the writer's thread; without it the queue only holds records.
    void startThread() { m_thread = std::thread([this] { run(); }); }
    void enqueue(Record record)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_lock);
            m_queue.push_back(std::move(record));
            // The writer waits for the first record, then gathers a batch until
            // it is full or its time is up: only those two moments wake it.
            wake = m_queue.size() == 1 || int(m_queue.size()) == m_maxBatch;
        }
        if (wake)
            m_work.notify_one();
    }
    std::vector<Record> takeAll()
    {
        std::lock_guard lock(m_lock);
        std::vector<Record> all(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        return all;
    }

    // In the writer's thread: before the first batch (open the connection),
    // one batch, after the last. An exception from any of them ends the
    // writer; the batch in work goes back to the head of the queue and
    // threadFailed gets the message.
    virtual void beginWork() {}
    // In the writer's thread while it gathers a batch, the queue's lock not
    // held: when it begins, and again every gatheringEveryMs while it lasts.
    virtual void whileGathering() {}
    static constexpr int gatheringEveryMs = 250;
    virtual void writeBatch(std::vector<Record> &batch) = 0;
    virtual void endWork() {}
    virtual void threadFailed(const QString &message) = 0;

private:
    void run()
    {
        try {
            beginWork();
            for (;;) {
                std::vector<Record> batch = nextBatch();
                if (batch.empty())
                    break;
                try {
                    writeBatch(batch);
                } catch (...) {
                    giveBack(batch);
                    throw;
                }
                workDone();
            }
            endWork();
        } catch (const std::exception &e) {
            failed(e);
        } catch (...) {
            threadFailed(QStringLiteral("Neznámá chyba zapisovače."));
        }
        {
            std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_drained.notify_all();
    }
    void failed(const std::exception &e);
    std::vector<Record> nextBatch()
    {
        std::unique_lock lock(m_lock);
        m_work.wait(lock, [this] { return m_terminated || !m_queue.empty(); });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_gatherLimitMs);
        auto gathering = std::chrono::steady_clock::time_point();
        for (size_t seen = 0; !m_terminated && int(m_queue.size()) < m_maxBatch && m_queue.size() != seen
             && std::chrono::steady_clock::now() < limit;) {
            if (std::chrono::steady_clock::now() >= gathering) {
                lock.unlock();
                whileGathering();
                lock.lock();
                gathering = std::chrono::steady_clock::now() + std::chrono::milliseconds(gatheringEveryMs);
            }
            seen = m_queue.size();
            m_work.wait_for(lock, std::chrono::milliseconds(m_gatherMs),
                            [this] { return m_terminated || int(m_queue.size()) >= m_maxBatch; });
        }
        const size_t n = std::min(m_queue.size(), size_t(m_catchUpBatch));
        std::vector<Record> batch(std::make_move_iterator(m_queue.begin()),
                                  std::make_move_iterator(m_queue.begin() + std::ptrdiff_t(n)));
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));
        m_inWork = int(n);
        return batch;
    }
    void giveBack(std::vector<Record> &batch)
    {
        std::lock_guard lock(m_lock);
        m_queue.insert(m_queue.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        m_inWork = 0;
    }
    void workDone()
    {
        {
            std::lock_guard lock(m_lock);
            m_inWork = 0;
        }
        m_drained.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_drained;
    std::deque<Record> m_queue;
    int m_inWork = 0;
    bool m_terminated = false;
    bool m_finished = false;
    int m_maxBatch = 1000;
    int m_catchUpBatch = 1000;
    int m_gatherMs = 20;
    int m_gatherLimitMs = 20;
    std::thread m_thread;
};

#include "FailureText.h"

template <class Record>
void TThreadObjectList<Record>::failed(const std::exception &e)
{
    threadFailed(failureText(e));
}
