#include "ElementBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace ElementBlocks {

// A block starts with this header; elements follow. Blocks are aligned to their
// size, so an element finds its block by clearing the low bits of its address.
struct Block {
    // Live elements, plus one while a cutter still cuts from the block.
    std::atomic<std::uint32_t> users{1};
    Block *nextFree = nullptr;
};

namespace {

constexpr std::size_t kHeader = (sizeof(Block) + 15) & ~std::size_t(15);

// The cache lives from before the first container to after the last: its state
// is never destroyed, and once the library's statics go away (program end, or a
// driver library unloaded) blocks are freed at once instead of kept.
struct CacheState {
    std::mutex mutex;
    Block *free = nullptr;
    std::size_t bytes = 0;
    bool closed = false;
};
constinit CacheState cacheState;

struct CacheSweeper {
    ~CacheSweeper()
    {
        std::lock_guard lock(cacheState.mutex);
        cacheState.closed = true;
        while (Block *block = cacheState.free) {
            cacheState.free = block->nextFree;
            block->~Block();
            std::free(block);
        }
        cacheState.bytes = 0;
    }
} cacheSweeper;

Block *takeBlock()
{
    {
        std::lock_guard lock(cacheState.mutex);
        if (Block *block = cacheState.free) {
            cacheState.free = block->nextFree;
            cacheState.bytes -= kBlockSize;
            block->users.store(1, std::memory_order_relaxed);
            block->nextFree = nullptr;
            return block;
        }
    }
    void *memory = std::aligned_alloc(kBlockSize, kBlockSize);
    if (!memory)
        throw std::bad_alloc();
    return new (memory) Block;
}

void giveBlock(Block *block) noexcept
{
    {
        std::lock_guard lock(cacheState.mutex);
        if (!cacheState.closed && cacheState.bytes + kBlockSize <= kCachedBytes) {
            block->nextFree = cacheState.free;
            cacheState.free = block;
            cacheState.bytes += kBlockSize;
            return;
        }
    }
    block->~Block();
    std::free(block);
}

void dropUser(Block *block) noexcept
{
    if (block->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        giveBlock(block);
}

} // namespace

Cutter::Cutter(std::size_t elementSize) : m_elementSize((elementSize + 7) & ~std::size_t(7)) {}

Cutter::~Cutter() { leaveBlock(); }

void Cutter::leaveBlock()
{
    if (m_block)
        dropUser(m_block);
    m_block = nullptr;
    m_next = m_end = nullptr;
}

void *Cutter::allocate()
{
    if (m_next == m_end) {
        if (m_counted < kWarmUp) {
            ++m_counted;
            return nullptr;
        }
        leaveBlock();
        m_block = takeBlock();
        m_next = reinterpret_cast<char *>(m_block) + kHeader;
        m_end = m_next + (kBlockSize - kHeader) / m_elementSize * m_elementSize;
    }
    void *element = m_next;
    m_next += m_elementSize;
    m_block->users.fetch_add(1, std::memory_order_relaxed);
    return element;
}

void release(void *element) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(element);
    dropUser(reinterpret_cast<Block *>(address & ~std::uintptr_t(kBlockSize - 1)));
}

std::size_t cachedBytes()
{
    std::lock_guard lock(cacheState.mutex);
    return cacheState.bytes;
}

} // namespace ElementBlocks
