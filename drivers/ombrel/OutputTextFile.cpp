#include "OutputTextFile.h"

#include "AnsiCodePage.h"
#include "OmbrelParameters.h"
#include "SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

[[noreturn]] void notAFile()
{
    throw TOmbrelTerminalAPIException(QStringLiteral("Cesta nevede na soubor, ale na složku nebo zařízení!"));
}

constexpr qsizetype flushSize = 64 * 1024;

} // namespace

OutputTextFile::~OutputTextFile() { abandon(); }

void OutputTextFile::create(const QString &path)
{
    abandon();
    // Opened without truncating and without blocking, so that a folder, a
    // device or a pipe is seen for what it is before anything happens to it.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd.isOpen()) {
        if (errno == EISDIR || errno == ENXIO)
            notAFile();
        failWithSystemError(errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        failWithSystemError(errno);
    if (!S_ISREG(st.st_mode))
        notAFile();
    if (::ftruncate(fd.get(), 0) != 0)
        failWithSystemError(errno);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        failWithSystemError(errno);
    m_fd = std::move(fd);
}

void OutputTextFile::writeLine(const QString &line)
{
    if (!m_fd.isOpen())
        failWithSystemError(EBADF);
    m_pending += toAnsi(line);
    m_pending += "\r\n";
    if (m_pending.size() >= flushSize)
        flush();
}

void OutputTextFile::flush()
{
    try {
        writeAll(m_fd.get(), m_pending);
    } catch (...) {
        m_pending.clear();
        throw;
    }
    m_pending.clear();
}

void OutputTextFile::close()
{
    if (!m_fd.isOpen())
        failWithSystemError(EBADF);
    try {
        flush();
        syncFile(m_fd.get());
    } catch (...) {
        abandon();
        throw;
    }
    m_fd.close();
}

void OutputTextFile::abandon()
{
    m_pending.clear();
    m_fd = FileDescriptor();
}

} // namespace kvorix::driver::ombrel
