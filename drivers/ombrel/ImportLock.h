#pragma once
// One history read of a terminal at a time: a lock on "<import file>.lock" in
// the private folder, held from the begin of a read to its end. A second read
// of the same terminal (another host, another program) is refused instead of
// deleting lines the first one has not delivered.

#include "DurableFiles.h"

#include <QString>

namespace kvorix::driver::ombrel {

class ImportLock {
public:
    // Fails with TOmbrelTerminalAPIException when another read holds it.
    void acquire(const QString &importPath);
    void release() { m_fd = FileDescriptor(); }
    bool isHeld() const { return m_fd.isOpen(); }

private:
    FileDescriptor m_fd;
};

} // namespace kvorix::driver::ombrel
