/*
 * Passes blocks round a ring of slots: the packer fills the slot at m_submitted, workers claim
 * slots in that order and may finish in another, and take waits for the slot at m_taken, which
 * restores the order. The packer must see canSubmit before it fills a slot, hasPending before
 * take, and call release once the bytes are used; otherwise a slot still in use is overwritten or
 * take waits for a block nobody submitted.
 */
#include "CarDeflatePool.h"

#include <QThread>

struct TCarDeflatePool::TSlot {
    std::unique_ptr<char[]> source = std::make_unique<char[]>(car::kSourcePieceSize);
    std::unique_ptr<char[]> block = std::make_unique<char[]>(size_t(car::maxDeflatedSize()));
    int sourceSize = 0;
    int blockSize = 0;
    bool done = false; // under the lock while workers run
    std::exception_ptr error;
};

namespace {
int threadCount(int asked)
{
    return asked >= 1 ? asked : std::max(1, QThread::idealThreadCount());
}
} // namespace

TCarDeflatePool::TCarDeflatePool(int threads) : m_threads(threadCount(threads))
{
    // Enough blocks in flight that no thread waits for the packer to read
    // or write the next one.
    const int slotCount = m_threads == 1 ? 1 : 3 * m_threads;
    for (int i = 0; i < slotCount; ++i)
        m_slots.push_back(std::make_unique<TSlot>());
    if (m_threads == 1) {
        // With one thread no worker starts; take deflates the single slot itself.
        m_inline = std::make_unique<car::TBlockDeflater>();
        return;
    }
    for (int i = 0; i < m_threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

TCarDeflatePool::~TCarDeflatePool()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

char *TCarDeflatePool::nextSource()
{
    return m_slots[size_t(m_submitted % qint64(m_slots.size()))]->source.get();
}

void TCarDeflatePool::submit(int size)
{
    TSlot &slot = *m_slots[size_t(m_submitted % qint64(m_slots.size()))];
    slot.sourceSize = size;
    slot.error = nullptr;
    if (m_inline) {
        slot.done = false;
        ++m_submitted;
        return;
    }
    {
        std::lock_guard guard(m_lock);
        slot.done = false;
        // Published after the slot's fields are set, so the lock makes them visible to the worker
        // that claims it.
        m_published = ++m_submitted;
    }
    m_work.notify_one();
}

void TCarDeflatePool::deflateSlot(TSlot &slot, car::TBlockDeflater &deflater)
{
    try {
        slot.blockSize = deflater.deflate(slot.source.get(), slot.sourceSize, slot.block.get());
    } catch (...) {
        // An exception leaving a worker thread would end the process, so it is kept for take to
        // raise.
        slot.error = std::current_exception();
    }
}

void TCarDeflatePool::work()
{
    car::TBlockDeflater deflater;
    std::unique_lock lock(m_lock);
    for (;;) {
        m_work.wait(lock, [this] { return m_stop || m_claimed < m_published; });
        if (m_stop)
            return;
        // The claim is made under the lock, so no two workers get the same block; deflating
        // happens outside it.
        TSlot &slot = *m_slots[size_t(m_claimed++ % qint64(m_slots.size()))];
        lock.unlock();
        deflateSlot(slot, deflater);
        lock.lock();
        slot.done = true;
        m_done.notify_all();
    }
}

TCarDeflatePool::TBlock TCarDeflatePool::take()
{
    TSlot &slot = *m_slots[size_t(m_taken % qint64(m_slots.size()))];
    if (m_inline) {
        deflateSlot(slot, *m_inline);
    } else {
        std::unique_lock lock(m_lock);
        m_done.wait(lock, [&] { return slot.done; });
    }
    // Counted before the error is raised, so a failed block is not taken twice.
    ++m_taken;
    if (slot.error)
        std::rethrow_exception(slot.error);
    return {slot.block.get(), slot.blockSize};
}
