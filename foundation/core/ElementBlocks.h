#pragma once
// Memory for the elements of large configuration containers read from a stream.
//
// A reading of a million elements would ask the C library for a million small
// pieces and, once the tree is freed, the library hands the memory back to the
// system, which must fault every page in again at the next large reading. Here
// such elements are cut from 64 KB blocks instead. A block goes back to a
// process-wide cache when its last element is freed (in any thread) and serves
// the next large reading; the cache keeps at most kCachedBytes and frees the rest.
// Small readings never touch a block: their first kWarmUp elements come from the
// ordinary heap, so that a block is never held by a handful of elements.

#include <cstddef>

namespace ElementBlocks {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kCachedBytes = std::size_t(128) << 20;
constexpr int kWarmUp = 1024;

struct Block;

// Cuts the elements of one reading; used by one thread.
class Cutter {
public:
    explicit Cutter(std::size_t elementSize);
    ~Cutter();
    Cutter(const Cutter &) = delete;
    Cutter &operator=(const Cutter &) = delete;

    // Room for one element, or nullptr while the reading is still small (the
    // caller then takes the ordinary heap).
    void *allocate();

private:
    void leaveBlock();

    std::size_t m_elementSize;
    int m_counted = 0;
    Block *m_block = nullptr;
    char *m_next = nullptr;
    char *m_end = nullptr;
};

// Gives back the room of an element that allocate() answered.
void release(void *element) noexcept;

// Bytes of free blocks kept in the cache now.
std::size_t cachedBytes();

} // namespace ElementBlocks
