#pragma once
// The blocks of a packing deflated on a pool of threads, each thread with a
// deflate state of its own, and handed back in the order they were given:
// every block is the same zlib stream whichever thread made it, so the
// archive is byte for byte what one thread writes. A ring of slots with
// buffers made once carries the blocks, so nothing is allocated per block.
//
// One thread (the packer) fills and submits slots and takes the blocks back;
// a block that failed to deflate raises its error when it is taken.

#include "CarArchiveFormat.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TCarDeflatePool {
public:
    // threads < 1: as many as the cores this process may use. With one,
    // each block is deflated in the packer's thread when it is taken.
    explicit TCarDeflatePool(int threads);
    ~TCarDeflatePool();
    TCarDeflatePool(const TCarDeflatePool &) = delete;
    TCarDeflatePool &operator=(const TCarDeflatePool &) = delete;

    int threads() const { return m_threads; }

    // Whether a slot is free for the next block.
    bool canSubmit() const { return m_submitted - m_released < qint64(m_slots.size()); }
    // Whether a submitted block waits to be taken.
    bool hasPending() const { return m_submitted > m_taken; }
    // The source buffer of the next free slot (car::kSourcePieceSize bytes).
    char *nextSource();
    // Hands the filled slot (size source bytes) to the pool.
    void submit(int size);
    // The oldest block not yet taken, as soon as it is deflated; its bytes
    // stay valid until release(). Raises the block's EZLibError.
    struct TBlock {
        const char *data;
        int size;
    };
    TBlock take();
    // The slot of the block taken is free again.
    void release() { ++m_released; }

private:
    struct TSlot;
    void work();
    static void deflateSlot(TSlot &slot, car::TBlockDeflater &deflater);

    const int m_threads;
    std::vector<std::unique_ptr<TSlot>> m_slots;
    // Counters over all blocks; slot = counter % slot count.
    qint64 m_submitted = 0; // written by the packer
    qint64 m_taken = 0;     // written by the packer
    qint64 m_released = 0;  // written by the packer
    qint64 m_claimed = 0;   // under the lock
    qint64 m_published = 0; // under the lock: blocks handed to the workers
    bool m_stop = false;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::vector<std::thread> m_workers;
    std::unique_ptr<car::TBlockDeflater> m_inline; // with one thread
};
