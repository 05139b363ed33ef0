#include "UserFileReading.h"

#include "OpenDatabaseFiles.h"
#include "SystemErrorText.h"
#include "TGException.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString TRegularFileOpening::reason() const
{
    if (opened())
        return {};
    return notRegular ? notRegularFileText() : systemErrorInWords(error);
}

TRegularFileOpening openRegularFile(const QString &path)
{
    TRegularFileOpening file;
    // Without blocking: opening a FIFO waits for a writer, a terminal device
    // may wait for a line. Nothing is read before the check below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.notRegular = true;
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    file.size = st.st_size;
    return file;
}

QString notRegularFileText()
{
    return QStringLiteral("Na jeho místě je adresář, roura nebo zařízení, ne obyčejný soubor.");
}

namespace {

qint64 openAs(QFile &file, const QString &path)
{
    // A database this process works with is never read as a plain file:
    // closing that file would drop SQLite's locks (OpenDatabaseFiles.h).
    OpenDatabaseFiles::refuse(path);
    const TRegularFileOpening opening = openRegularFile(path);
    if (!opening.opened())
        throw TGException(opening.reason());
    if (!file.open(opening.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opening.fd);
        throw TGException(file.errorString());
    }
    return opening.size;
}

} // namespace

void openUserFile(QFile &file, const QString &path)
{
    openAs(file, path);
}

QByteArray readUserFile(const QString &path, qint64 limit)
{
    QFile file;
    const qint64 size = openAs(file, path);
    const auto tooLarge = [&] {
        return TGException(QStringLiteral("Soubor je větší než %1 MB, kolik lze nejvýše načíst.").arg(limit >> 20));
    };
    if (size > limit)
        throw tooLarge();
    // A file that grows while it is read is read no further than the bound.
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    for (;;) {
        const QByteArray more = file.read(std::min<qint64>(limit + 1 - bytes.size(), qint64(1) << 20));
        if (file.error() != QFileDevice::NoError)
            throw TGException(fileErrorInWords(file));
        if (more.isEmpty())
            break;
        bytes += more;
        if (bytes.size() > limit)
            throw tooLarge();
    }
    return bytes;
}
