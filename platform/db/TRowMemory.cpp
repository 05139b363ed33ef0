#include "TRowMemory.h"

#include <utility>
#include <vector>

namespace {
constexpr std::size_t kKeptBytes = 32 * 1024 * 1024;

bool overAligned(std::size_t alignment) { return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__; }

void release(void *memory, std::size_t alignment) noexcept
{
    if (overAligned(alignment))
        ::operator delete(memory, std::align_val_t(alignment));
    else
        ::operator delete(memory);
}

// Set once the thread's kept memory is gone (data sets that outlive it, as
// those of static objects at the exit, free their memory at once).
thread_local bool t_keptGone = false;

// A thread's kept memory, by size and alignment (rows use a few sizes only).
struct Kept {
    struct Size {
        std::size_t bytes, alignment;
        std::vector<void *> memory;
    };
    std::vector<Size> sizes;
    std::size_t bytes = 0;

    Size *find(std::size_t bytes, std::size_t alignment)
    {
        for (Size &s : sizes)
            if (s.bytes == bytes && s.alignment == alignment)
                return &s;
        return nullptr;
    }
    ~Kept()
    {
        t_keptGone = true;
        for (Size &s : sizes)
            for (void *memory : s.memory)
                release(memory, s.alignment);
    }
};

Kept &kept()
{
    static thread_local Kept k;
    return k;
}
} // namespace

void *rowmemory::take(std::size_t bytes, std::size_t alignment)
{
    if (Kept::Size *s = t_keptGone ? nullptr : kept().find(bytes, alignment); s && !s->memory.empty()) {
        void *memory = s->memory.back();
        s->memory.pop_back();
        kept().bytes -= bytes;
        return memory;
    }
    return overAligned(alignment) ? ::operator new(bytes, std::align_val_t(alignment)) : ::operator new(bytes);
}

void rowmemory::give(void *memory, std::size_t bytes, std::size_t alignment) noexcept
{
    if (!memory)
        return;
    if (t_keptGone) {
        release(memory, alignment);
        return;
    }
    try {
        Kept &k = kept();
        if (k.bytes + bytes <= kKeptBytes) {
            Kept::Size *s = k.find(bytes, alignment);
            if (!s) {
                k.sizes.push_back({bytes, alignment, {}});
                s = &k.sizes.back();
            }
            s->memory.push_back(memory);
            k.bytes += bytes;
            return;
        }
    } catch (...) {
        // No room to note it: freed instead.
    }
    release(memory, alignment);
}
