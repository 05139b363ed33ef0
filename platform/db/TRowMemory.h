#pragma once
// Memory for the rows of data sets (the row list and the arena of values),
// kept for the next data set of the same thread when a data set lets go of it,
// up to 32 MiB for each thread, rather than given back to the system: memory
// the process has already touched costs nothing to write again, while each
// fresh page costs a page fault, which on a virtual machine can cost more than
// writing the rows on it. What a thread keeps goes when the thread ends.

#include <cstddef>
#include <new>

namespace rowmemory {
// Memory of `bytes` aligned to `alignment`: kept memory of that size when
// there is some, else new.
void *take(std::size_t bytes, std::size_t alignment);
// Memory from take() with the same size and alignment, kept or freed.
void give(void *memory, std::size_t bytes, std::size_t alignment) noexcept;
} // namespace rowmemory

// An allocator for containers of rows.
template <class T>
struct TRowAllocator {
    using value_type = T;
    TRowAllocator() noexcept = default;
    template <class U>
    TRowAllocator(const TRowAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(rowmemory::take(n * sizeof(T), alignof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { rowmemory::give(p, n * sizeof(T), alignof(T)); }
    template <class U>
    bool operator==(const TRowAllocator<U> &) const noexcept { return true; }
};
