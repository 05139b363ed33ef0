#include "DurableFiles.h"

#include "OmbrelParameters.h"
#include "SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

QByteArray localPath(const QString &path) { return QFile::encodeName(path); }

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// The folder a file came from may lie on a file system that cannot sync its
// entries; the data is safe in the target by then.
void syncFolderQuietly(const QString &folder)
{
    try {
        syncFolder(folder);
    } catch (const TGException &) {
    }
}

void copyContent(int from, int to)
{
    char buffer[65536];
    while (const qsizetype n = readSome(from, buffer, sizeof buffer))
        writeAll(to, QByteArrayView(buffer, n));
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::close()
{
    const int fd = release();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        failWithSystemError(errno);
}

qsizetype readSome(int fd, char *buffer, qsizetype size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(size));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            failWithSystemError(errno);
    }
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    while (const qsizetype n = readSome(fd, buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

void writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWithSystemError(errno);
        }
        data += n;
        left -= n;
    }
}

void syncFile(int fd)
{
    if (::fsync(fd) != 0)
        failWithSystemError(errno);
}

void syncFolder(const QString &folder)
{
    FileDescriptor fd(::open(localPath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        failWithSystemError(errno);
    syncFile(fd.get());
}

namespace {

// A temporary file is locked by its maker from the moment it has a name until
// it is renamed away or removed; a kill leaves it behind unlocked. One that
// nobody locks is taken for stale only a while after its last change, so that
// a maker between its open and its lock keeps its file.
constexpr int kStaleAfterSeconds = 60;

// Removes the file at the path when it is a stale temporary file; answers
// whether it did.
bool removeIfStale(const QByteArray &path)
{
    FileDescriptor fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (opened.st_mtime > std::time(nullptr) - kStaleAfterSeconds)
        return false;
    // Still the same file under that name (another process may have removed
    // it meanwhile and made a new one).
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return false;
    return ::unlink(path.constData()) == 0;
}

QByteArray tempFileName(const QString &folder, int n)
{
    return localPath(folder + QStringLiteral("/_Kyl_OMBREL%1_.tmp").arg(n));
}

} // namespace

TempFile createTempFile(const QString &folder)
{
    constexpr int kNames = 100;
    bool staleMet = false;
    for (int n = 0; n < kNames; ++n) {
        const QByteArray path = tempFileName(folder, n);
        for (int attempt = 0; attempt < 2; ++attempt) {
            FileDescriptor fd(::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.isOpen()) {
                if (::flock(fd.get(), LOCK_EX) != 0)
                    failWithSystemError(errno);
                // What a kill left behind with the higher numbers goes too.
                for (int later = n + 1; staleMet && later < kNames; ++later)
                    removeIfStale(tempFileName(folder, later));
                return {QFile::decodeName(path), std::move(fd)};
            }
            if (errno != EEXIST)
                failWithSystemError(errno);
            if (!removeIfStale(path))
                break;
            staleMet = true;
        }
    }
    throw TOmbrelTerminalAPIException(
        QStringLiteral("Ve složce '%1' nelze vytvořit dočasný soubor: všech 100 jmen je obsazeno!").arg(folder));
}

void moveFile(const QString &from, const QString &to)
{
    if (::rename(localPath(from).constData(), localPath(to).constData()) == 0) {
        syncFolder(folderOf(to));
        syncFolderQuietly(folderOf(from));
        return;
    }
    if (errno != EXDEV)
        failWithSystemError(errno);

    FileDescriptor source(::open(localPath(from).constData(), O_RDONLY | O_CLOEXEC));
    if (!source.isOpen())
        failWithSystemError(errno);
    TempFile copy = createTempFile(folderOf(to));
    try {
        copyContent(source.get(), copy.fd.get());
        syncFile(copy.fd.get());
        // Renamed while still open, so that nobody takes it for stale meanwhile.
        if (::rename(localPath(copy.path).constData(), localPath(to).constData()) != 0)
            failWithSystemError(errno);
        copy.path = to;
        copy.fd.close();
        syncFolder(folderOf(to));
        if (::unlink(localPath(from).constData()) != 0)
            failWithSystemError(errno);
    } catch (...) {
        // The source stays the one copy of the data: take the new one away again.
        ::unlink(localPath(copy.path).constData());
        throw;
    }
    syncFolderQuietly(folderOf(from));
}

void replaceFile(const QString &path, QByteArrayView bytes)
{
    TempFile copy = createTempFile(folderOf(path));
    try {
        writeAll(copy.fd.get(), bytes);
        syncFile(copy.fd.get());
        // Renamed while still open, so that nobody takes it for stale meanwhile.
        if (::rename(localPath(copy.path).constData(), localPath(path).constData()) != 0)
            failWithSystemError(errno);
    } catch (...) {
        ::unlink(localPath(copy.path).constData());
        throw;
    }
    // Synced and in its place: its close has nothing left to lose.
    copy.fd = FileDescriptor();
    syncFolder(folderOf(path));
}

} // namespace kvorix::driver::ombrel
