/*
 * Takes an exclusive flock on a file beside the import file without waiting, and holds it for as
 * long as m_fd stays open.
 */
#include "ImportLock.h"

#include "OmbrelParameters.h"
#include "SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace kvorix::driver::ombrel {

void ImportLock::acquire(const QString &importPath)
{
    // Must come first: flock counts a second open of the file as a rival, even within one object.
    release();
    const QByteArray path = QFile::encodeName(importPath + QStringLiteral(".lock"));
    FileDescriptor fd(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        throw TOmbrelTerminalAPIException(systemErrorInWords(errno));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw TOmbrelTerminalAPIException(
                QStringLiteral("Historie tohoto terminálu se právě načítá jinde, zkuste to později!"));
        throw TOmbrelTerminalAPIException(systemErrorInWords(errno));
    }
    // Kept only once locked; a failure above closes the local descriptor.
    m_fd = std::move(fd);
}

} // namespace kvorix::driver::ombrel
