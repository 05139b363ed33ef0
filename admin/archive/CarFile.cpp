/*
 * Reads and writes files through raw descriptors and gives a new file its final name only once it
 * is complete. createReplacing opens a hidden temporary in the target folder, write fills it, and
 * finish closes it and hands over a TCarPendingFile, whose commit renames it into place and whose
 * discard or destructor removes it. Folders are held as descriptors, and names are opened relative
 * to them. The owning objects use a descriptor of -1 to mean empty, and a move leaves its source
 * that way, so nothing is closed or removed twice. Files may be synced one by one or, through
 * TCarFileSystems, once per file system at the end.
 */
#include "CarFile.h"

#include "SystemErrorText.h"
#include "UserFileReading.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno when called, so any cleanup that may change errno must come later or restore it.
QString systemText() { return systemErrorInWords(errno); }

TCarFileInfo infoOf(const struct stat &st)
{
    TCarFileInfo info;
    info.attributes = S_ISDIR(st.st_mode) ? car::faDirectory : car::faArchive;
    // The owner's write bit alone decides: mode 0464 is read-only here although the group may
    // write.
    if (!(st.st_mode & S_IWUSR))
        info.attributes |= car::faReadOnly;
    // The size the system gives for a folder describes its listing, not any content, so folders
    // report 0.
    info.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    info.lastWriteTime = S_ISDIR(st.st_mode) ? 0 : car::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return info;
}

// Hidden names carry the process that writes them. Temporaries of older
// versions were ".<final name>.kvorix-<pid>-<random>".
const QString kHiddenMark = QStringLiteral(".kvorix-");

QByteArray temporaryNameFor()
{
    return QFile::encodeName(carHiddenName());
}

QString writeError(const QString &name)
{
    return QStringLiteral("Chyba při zápisu do souboru!\r") + systemText() + QStringLiteral("\rSoubor: \"%1\"").arg(name);
}

} // namespace

QString carHiddenName(const QString &tag)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < 8; ++i)
        random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    // The tag "x" in process 42 gives a name such as ".kvorix-x-42-ab12cd34". carOwnerOf finds the
    // process as the last part but one, so the random part must hold no dash.
    return kHiddenMark + (tag.isEmpty() ? QString() : tag + QLatin1Char('-')) + QString::number(::getpid()) +
           QLatin1Char('-') + random;
}

qint64 carOwnerOf(const QString &hiddenName)
{
    if (!hiddenName.startsWith(kHiddenMark))
        return 0;
    // The text from the next dot on is cut off, then "x-42-ab12cd34" splits into three parts and
    // the middle one is the process. Counting from the end lets a tag contain dashes, but a dot in
    // it would hide the number.
    const QStringList parts = hiddenName.mid(kHiddenMark.size()).section(QLatin1Char('.'), 0, 0).split(QLatin1Char('-'));
    if (parts.size() < 2)
        return 0;
    bool isNumber = false;
    const qint64 pid = parts[parts.size() - 2].toLongLong(&isNumber);
    return isNumber && pid > 0 ? pid : 0;
}

bool carProcessRuns(qint64 pid)
{
    // Signal 0 sends nothing and just tests for the process. An error other than ESRCH, such as
    // lacking permission, still means that it exists. Zero and negative numbers are kept out
    // because kill takes them as groups of processes.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

void TCarOperationGuard::check() const
{
    // Relaxed order is enough because the flag announces no other data. Without a flag the
    // operation cannot be cancelled.
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw ECompressionManagerError(abortText);
}

// ---- folders

TCarFolder::~TCarFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TCarFolder::TCarFolder(TCarFolder &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    // Otherwise the destructor of the moved object would close the descriptor now held here.
    other.m_fd = -1;
}

TCarFolder &TCarFolder::operator=(TCarFolder &&other) noexcept
{
    // Assigning a folder to itself would otherwise close the descriptor it is about to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

TCarFolder TCarFolder::open(const QString &path)
{
    TCarFolder folder;
    // O_DIRECTORY makes the opening fail for anything but a folder. A symbolic link in the path is
    // followed here, unlike in child.
    folder.m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.m_fd < 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(path) + systemText());
    // pathOf adds its own slash, so "a/" is kept as "a"; the root "/" stays whole.
    folder.m_path = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
    return folder;
}

TCarFolder TCarFolder::adopt(int fd, const QString &path)
{
    TCarFolder folder;
    // Ownership passes to the folder, whose destructor closes the descriptor; the caller must not
    // close it as well.
    folder.m_fd = fd;
    folder.m_path = path;
    return folder;
}

TCarFolder TCarFolder::duplicate() const
{
    TCarFolder folder;
    // The copy has a descriptor of its own, so either folder can be closed first.
    folder.m_fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (folder.m_fd < 0)
        throw ECompressionManagerError(QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(m_path) +
                                       systemText());
    folder.m_path = m_path;
    return folder;
}

QString TCarFolder::pathOf(const QString &name) const
{
    return m_path == QLatin1String("/") ? m_path + name : m_path + QLatin1Char('/') + name;
}

TCarFolder TCarFolder::child(const QString &name, bool create, const QString &refusal) const
{
    const QByteArray raw = QFile::encodeName(name);
    TCarFolder folder;
    folder.m_path = pathOf(name);
    // The first round opens an existing folder; if it is missing and create is set, it is made and
    // the second round opens it. EEXIST is no failure, since another process may have made it in
    // between, and the second opening then decides.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A symbolic link in place of the folder is refused, so going down name by name does not
        // follow links elsewhere. This relies on each name being a single component, as
        // checkedPathNames gives them.
        folder.m_fd = ::openat(m_fd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder.m_fd >= 0)
            return folder;
        if (errno != ENOENT || !create)
            break;
        if (::mkdirat(m_fd, raw.constData(), 0777) != 0 && errno != EEXIST)
            throw ECompressionManagerError(
                QStringLiteral("Chyba při vytvoření adresáře: \"%1\" !\r").arg(folder.m_path) + systemText());
    }
    throw ECompressionManagerError(refusal.arg(folder.m_path));
}

bool TCarFolder::holds(const QString &name) const
{
    struct stat st;
    // The link itself is examined, so a symbolic link that leads nowhere still counts as present.
    return ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// ---- files waiting to be put in place

TCarPendingFile::~TCarPendingFile()
{
    discard();
}

TCarPendingFile::TCarPendingFile(TCarPendingFile &&other) noexcept
    : m_folderFd(other.m_folderFd), m_sync(other.m_sync), m_temporary(std::move(other.m_temporary)),
      m_final(std::move(other.m_final)), m_finalPath(std::move(other.m_finalPath))
{
    // An m_folderFd of -1 means nothing is pending, so the source's destructor leaves the
    // temporary alone.
    other.m_folderFd = -1;
}

TCarPendingFile &TCarPendingFile::operator=(TCarPendingFile &&other) noexcept
{
    if (this != &other) {
        // A temporary this object still holds is removed before the other one takes its place.
        discard();
        m_folderFd = other.m_folderFd;
        m_sync = other.m_sync;
        m_temporary = std::move(other.m_temporary);
        m_final = std::move(other.m_final);
        m_finalPath = std::move(other.m_finalPath);
        other.m_folderFd = -1;
    }
    return *this;
}

void TCarPendingFile::commit()
{
    if (m_folderFd < 0)
        return;
    // Both names lie in one folder, so the rename replaces an existing file in a single step. If
    // it fails, m_folderFd stays set and the destructor still removes the temporary.
    if (::renameat(m_folderFd, m_temporary.constData(), m_folderFd, m_final.constData()) != 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r").arg(m_finalPath) + systemText());
    // The new name must survive a power cut as the data does.
    if (m_sync)
        ::fsync(m_folderFd);
    ::close(m_folderFd);
    m_folderFd = -1;
}

void TCarPendingFile::discard()
{
    if (m_folderFd < 0)
        return;
    ::unlinkat(m_folderFd, m_temporary.constData(), 0);
    ::close(m_folderFd);
    m_folderFd = -1;
}

// ---- files

TCarFile::~TCarFile()
{
    close();
}

void TCarFile::openForReading(const QString &fileName)
{
    // An object used again gives up its former file, including a temporary that was not finished.
    close();
    // As every file a user names: only a regular file, refused at once.
    const TRegularFileOpening opening = openRegularFile(fileName);
    if (!opening.opened()) {
        const QString reason = opening.error == ENOENT ? QStringLiteral("Soubor neexistuje.") : opening.reason();
        throw ECompressionManagerError(QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(fileName) + reason);
    }
    m_fd = opening.fd;
    m_name = fileName;
}

void TCarFile::createReplacing(const QString &fileName, mode_t mode)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    // "data.car" gives ".", "/data.car" gives "/" and "a/data.car" gives "a".
    const QString folderPath = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : fileName.left(slash);
    const int folderFd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r").arg(fileName) + systemText());
    TCarFolder folder = TCarFolder::adopt(folderFd, folderPath);
    createReplacing(folder, fileName.mid(slash + 1), mode);
    // The call above composed the name from the folder, such as "./data.car"; messages should show
    // it as the caller wrote it.
    m_name = fileName;
    m_pending.m_finalPath = fileName;
}

void TCarFile::createReplacing(const TCarFolder &folder, const QString &name, mode_t mode)
{
    close();
    const QString finalPath = folder.pathOf(name);
    // The pending file needs the folder for its rename or removal, possibly after the caller has
    // closed folder, so it gets its own descriptor.
    int folderFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r").arg(finalPath) + systemText());
    QByteArray temporary;
    // O_EXCL turns a name already in use into EEXIST, and another random name is tried. Any other
    // error would come again, so it ends the loop.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        temporary = temporaryNameFor();
        m_fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // Closing the folder may change errno, which the message below still needs.
        const int error = errno;
        ::close(folderFd);
        errno = error;
        throw ECompressionManagerError(
            QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r").arg(finalPath) + systemText());
    }
    // Filled in once the temporary exists, so a failed creation leaves nothing for discard to
    // remove.
    m_pending.m_folderFd = folderFd;
    // With m_syncedBy set, neither the file nor its folder is synced on its own.
    m_pending.m_sync = m_syncedBy == nullptr;
    m_pending.m_temporary = temporary;
    m_pending.m_final = QFile::encodeName(name);
    m_pending.m_finalPath = finalPath;
    m_name = finalPath;
}

TCarPendingFile TCarFile::finish()
{
    if (m_fd >= 0) {
        int error = 0;
        // Synced with its file system, its writing only starts now; that
        // sync waits for it at the end.
        if (m_syncedBy)
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        else if (::fsync(m_fd) != 0)
            error = errno;
        // The system may report a failed write as late as here, so this counts as a failure too.
        // An earlier error is kept, as it is nearer the cause.
        if (::close(m_fd) != 0 && !error)
            error = errno;
        m_fd = -1;
        if (error) {
            m_pending.discard();
            // discard makes system calls of its own, so the error is put back for writeError to
            // read.
            errno = error;
            throw ECompressionManagerError(writeError(m_name));
        }
    }
    // Moving the pending file out leaves none here, so a later close does not remove the
    // temporary. After openForReading the result is empty, and committing it does nothing.
    return std::move(m_pending);
}

void TCarFile::commit()
{
    finish().commit();
}

void TCarFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.discard();
}

qint64 TCarFile::read(char *data, qint64 size)
{
    // Cancelling is noticed once per call, so the size of the pieces asked for decides how soon it
    // takes effect.
    m_guard.check();
    qint64 done = 0;
    while (done < size) {
        // One system call may give less than asked, so the loop goes on until size is reached or
        // the file ends. A short answer therefore means the end of the file, which the header
        // readers rely on.
        const ssize_t n = ::read(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ECompressionManagerError(QStringLiteral("Chyba při čtení ze souboru!\r") + systemText() +
                                           QStringLiteral("\rSoubor: \"%1\"").arg(m_name));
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
        // The system may take just part of the data; the rest is offered again from data + done.
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ECompressionManagerError(writeError(m_name));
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
    // Moving past the end is no error for lseek, so a file that is too short shows itself at the
    // next read.
    if (::lseek(m_fd, off_t(count), SEEK_CUR) < 0)
        throw ECompressionManagerError(QStringLiteral("Chyba při nastavování akt. pozice v souboru! ") + systemText());
}

qint64 TCarFile::size() const
{
    struct stat st;
    // Asks the open descriptor, so the answer holds for this file even if its name now leads to
    // another.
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
    // The first entry is the access time and the second the modification time; both get the same
    // moment. Call this after the last write, which would set a new time, and before finish, which
    // closes the descriptor.
    times[1] = times[0];
    if (::futimens(m_fd, times) != 0)
        throw ECompressionManagerError(
            QStringLiteral("Chyba při nastavení časového razítka souboru: \"%1\" !").arg(m_name));
}

void TCarFile::makeReadOnly()
{
    struct stat st;
    // Permissions are checked when a file is opened, so this descriptor can still write
    // afterwards.
    if (::fstat(m_fd, &st) == 0)
        ::fchmod(m_fd, st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
}

TCarFileInfo carPathInfo(const QString &path, bool *ok)
{
    struct stat st;
    // stat follows symbolic links, so the info describes what a link leads to. Any failure gives
    // default info, and ok tells it apart from a real answer.
    const bool found = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (ok)
        *ok = found;
    return found ? infoOf(st) : TCarFileInfo();
}

void removeStaleCarTemporaries(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    const QString start = QLatin1Char('.') + prefix;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(start))
            continue;
        // The last mark is used because the final name may contain the same text. From
        // ".data.car.kvorix-42-ab12cd34" the part from the mark on goes to carOwnerOf, which
        // answers 42.
        const int mark = name.lastIndexOf(kHiddenMark);
        if (mark < 0)
            continue;
        const qint64 pid = carOwnerOf(name.mid(mark));
        // A process that still runs may be writing it.
        if (pid <= 0 || carProcessRuns(pid))
            continue;
        QFile::remove(dir.filePath(name));
    }
}

// ---- file systems synced at the end

TCarFileSystems::~TCarFileSystems()
{
    for (const TFileSystem &system : m_systems)
        ::close(system.fd);
}

void TCarFileSystems::addFolder(const TCarFolder &folder)
{
    struct stat st;
    if (::fstat(folder.fd(), &st) != 0)
        return;
    // syncfs covers a whole file system, so one descriptor per device is enough however many
    // folders are added.
    for (const TFileSystem &system : m_systems)
        if (system.device == st.st_dev)
            return;
    // An own descriptor keeps the file system reachable after the folder object is gone.
    const int fd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        m_systems.push_back({st.st_dev, fd, folder.path()});
}

void TCarFileSystems::sync()
{
    // Covers what has been written up to this call, so it belongs after the last file. The first
    // failure ends the loop and names the folder through which that file system was added.
    for (const TFileSystem &system : m_systems)
        if (::syncfs(system.fd) != 0)
            throw ECompressionManagerError(writeError(system.path));
}
