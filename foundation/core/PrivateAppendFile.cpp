/*
 * Opens append-only files through a raw descriptor, because the creation mode and the refusal of
 * links are given to the system call itself, and then hands the descriptor to the caller's QFile.
 * Ending a cut-off line comes after that, on the same QFile opened as readable. Both report
 * failure as a text and success as an empty one.
 */
#include "PrivateAppendFile.h"

#include "SystemErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString openPrivateAppend(QFile &file, const QString &path, bool readable)
{
    if (file.isOpen())
        file.close();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (readable ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemErrorInWords(errno);
    file.setFileName(path);
    const QIODevice::OpenMode mode = (readable ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Append;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        // The reason is taken before the descriptor, not yet owned by the QFile, is closed by
        // hand.
        const QString reason = file.errorString();
        ::close(fd);
        return reason;
    }
    return {};
}

QString endCutOffLine(QFile &file, QByteArrayView lineEnd)
{
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    char last = 0;
    // Reads the last byte, offset 9 of a 10-byte file, without moving the file position.
    const ssize_t got = ::pread(file.handle(), &last, 1, size - 1);
    if (got < 0)
        return systemErrorInWords(errno);
    if (got == 1 && last != '\n'
        && (file.write(lineEnd.data(), lineEnd.size()) != lineEnd.size() || !file.flush()))
        return file.errorString();
    return {};
}
