#pragma once
// Runs a piece of a test as on a full disk: no file of this process grows past
// a number of bytes for the life of the object (a write past it fails with
// EFBIG instead of raising SIGXFSZ); the previous limit and signal handling
// are put back after.

#include <csignal>
#include <sys/resource.h>

class ScopedFullDisk {
public:
    explicit ScopedFullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit full = m_old;
        full.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~ScopedFullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFullDisk(const ScopedFullDisk &) = delete;
    ScopedFullDisk &operator=(const ScopedFullDisk &) = delete;

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};
