#include "OutputTextFile.h"

#include "AnsiCodePage.h"
#include "OmbrelParameters.h"
#include "SystemError.h"

#include <QFile>
#include <QFileInfo>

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
    QString target = path;
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        failWithSystemError(errno);
    if (exists) {
        if (!S_ISREG(st.st_mode))
            notAFile();
        // A file the terminal system may not have us replace is refused now,
        // not at the end of the list.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            failWithSystemError(errno);
        // A link is followed: the list goes where it leads.
        target = QFileInfo(path).canonicalFilePath();
    }
    const QFileInfo info(target);
    const QString temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp");
    const QByteArray localTemp = QFile::encodeName(temp);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    FileDescriptor fd(::open(localTemp.constData(), flags, 0666));
    // One left by a sending that was killed is ours to drop.
    if (!fd.isOpen() && errno == EEXIST && ::unlink(localTemp.constData()) == 0)
        fd = FileDescriptor(::open(localTemp.constData(), flags, 0666));
    if (!fd.isOpen()) {
        // A folder that lets us write the file but make nothing beside it: the
        // file is emptied and written in place, the one way left.
        if (exists && (errno == EACCES || errno == EPERM || errno == EROFS))
            return openInPlace(target);
        failWithSystemError(errno);
    }
    if (exists)
        (void)::fchmod(fd.get(), st.st_mode & 07777); // readable by whoever read the old one
    m_fd = std::move(fd);
    m_path = target;
    m_tempPath = temp;
}

void OutputTextFile::openInPlace(const QString &path)
{
    // Opened without truncating and without blocking, so that whatever took
    // the file's place meanwhile is seen for what it is before it is emptied.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        failWithSystemError(errno);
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
    m_path = path;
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
        m_fd.close();
        if (m_tempPath.isEmpty())
            return; // written in place
        if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0)
            failWithSystemError(errno);
    } catch (...) {
        abandon();
        throw;
    }
    m_tempPath.clear();
    // The list is in place; a folder that cannot sync its entries changes nothing about that.
    try {
        syncFolder(QFileInfo(m_path).absolutePath());
    } catch (const TGException &) {
    }
}

void OutputTextFile::abandon()
{
    m_pending.clear();
    m_fd = FileDescriptor();
    if (!m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
}

} // namespace kvorix::driver::ombrel
