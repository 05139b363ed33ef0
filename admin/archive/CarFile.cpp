#include "CarFile.h"

#include "SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemText() { return getSystemErrorMessage(errno); }

TCarFileInfo infoOf(const struct stat &st)
{
    TCarFileInfo info;
    info.attributes = S_ISDIR(st.st_mode) ? car::faDirectory : car::faArchive;
    if (!(st.st_mode & S_IWUSR))
        info.attributes |= car::faReadOnly;
    info.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    info.lastWriteTime = S_ISDIR(st.st_mode) ? 0 : car::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return info;
}

} // namespace

void TCarOperationGuard::check() const
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw ECompressionManagerError(abortText);
}

TCarFile::~TCarFile()
{
    close();
}

void TCarFile::openForReading(const QString &fileName)
{
    close();
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(fileName) + systemText());
    m_name = fileName;
}

void TCarFile::create(const QString &fileName)
{
    close();
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r").arg(fileName) + systemText());
    m_name = fileName;
}

void TCarFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qint64 TCarFile::read(char *data, qint64 size)
{
    m_guard.check();
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ECompressionManagerError(QStringLiteral("Chyba při čtení ze souboru!\r") + systemText());
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void TCarFile::write(const char *data, qint64 size)
{
    m_guard.check();
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ECompressionManagerError(QStringLiteral("Chyba při zápisu do souboru!\r") + systemText());
        }
        done += n;
    }
}

void TCarFile::seek(qint64 position)
{
    if (::lseek(m_fd, off_t(position), SEEK_SET) < 0)
        throw ECompressionManagerError(QStringLiteral("Chyba při nastavování akt. pozice v souboru! ") + systemText());
}

void TCarFile::seekToEnd()
{
    if (::lseek(m_fd, 0, SEEK_END) < 0)
        throw ECompressionManagerError(QStringLiteral("Chyba při nastavování akt. pozice v souboru! ") + systemText());
}

void TCarFile::skip(qint64 count)
{
    m_guard.check();
    if (::lseek(m_fd, off_t(count), SEEK_CUR) < 0)
        throw ECompressionManagerError(QStringLiteral("Chyba při nastavování akt. pozice v souboru! ") + systemText());
}

qint64 TCarFile::size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw ECompressionManagerError(QStringLiteral("Chyba při zjišťování velikosti souboru: \"%1\" !").arg(m_name));
    return qint64(st.st_size);
}

TCarFileInfo TCarFile::info() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při získávání informací o souboru: \"%1\"!\r").arg(m_name) + systemText());
    return infoOf(st);
}

void TCarFile::setLastWriteTime(quint64 fileTime)
{
    qint64 seconds = 0, nanoseconds = 0;
    car::unixFromFileTime(fileTime, seconds, nanoseconds);
    struct timespec times[2];
    times[0].tv_sec = time_t(seconds);
    times[0].tv_nsec = long(nanoseconds);
    times[1] = times[0];
    if (::futimens(m_fd, times) != 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při nastavení časového razítka souboru: \"%1\" !").arg(m_name));
}

void TCarFile::makeReadOnly()
{
    struct stat st;
    if (::fstat(m_fd, &st) == 0)
        ::fchmod(m_fd, st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
}

TCarFileInfo carPathInfo(const QString &path, bool *ok)
{
    struct stat st;
    const bool found = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (ok)
        *ok = found;
    return found ? infoOf(st) : TCarFileInfo();
}
