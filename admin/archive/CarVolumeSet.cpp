#include "CarVolumeSet.h"

#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

const QString kWriting = QStringLiteral(".new");
const QString kReady = QStringLiteral(".ready");

QString creationError(const QString &path)
{
    return QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r").arg(path) + systemErrorInWords(errno);
}

QString parentFolderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The index in the volume's header; -1 when it has none.
qint64 volumeIndexOf(const QString &path)
{
    try {
        const TCarOperationGuard unguarded;
        TCarFile file(unguarded);
        file.openForReading(path);
        car::TVolumeHeader header;
        car::readVolumeHeader(file, header);
        return header.index;
    } catch (const TGException &) {
        return -1;
    }
}

// Moves the volumes of a ready folder into the folder above it, the first
// volume last, and removes the ready folder. Only volumes move: files without
// a volume's header, and beside a first volume the names that are not of its
// archive, stay where they are. (A set for a medium of its own, where a
// volume handler asks for one medium after another, has no first volume.)
void moveReadyVolumes(int parentFd, const QString &parentPath, const QString &readyName)
{
    const QString readyPath = joined(parentPath, readyName);
    QString first;
    QStringList others;
    for (const QString &name : QDir(readyPath).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const qint64 index = volumeIndexOf(joined(readyPath, name));
        if (index == 0 && first.isEmpty())
            first = name;
        else if (index >= 0)
            others << name;
    }
    const QByteArray ready = QFile::encodeName(readyName);
    if (!first.isEmpty() || !others.isEmpty()) {
        const int readyFd = ::openat(parentFd, ready.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (readyFd < 0)
            throw ECompressionManagerError(creationError(readyPath));
        const auto move = [&](const QString &name) {
            const QByteArray raw = QFile::encodeName(name);
            // Gone already: another program finished this switch meanwhile.
            if (::renameat(readyFd, raw.constData(), parentFd, raw.constData()) != 0 && errno != ENOENT) {
                const int error = errno;
                ::close(readyFd);
                errno = error;
                throw ECompressionManagerError(creationError(joined(parentPath, name)));
            }
        };
        for (const QString &name : std::as_const(others))
            if (first.isEmpty() || car::isVolumeOf(first, name))
                move(name);
        if (!first.isEmpty())
            move(first);
        ::close(readyFd);
        ::fsync(parentFd);
    }
    // Only an empty folder goes: anything else in it is not the archive's.
    if (::unlinkat(parentFd, ready.constData(), AT_REMOVEDIR) == 0)
        ::fsync(parentFd);
}

} // namespace

QString carVolumeSetTag(const QString &firstVolumePath)
{
    const QByteArray name = QFile::encodeName(QFileInfo(firstVolumePath).fileName());
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(name.constData()), uInt(name.size()));
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0'));
}

TCarVolumeSet::~TCarVolumeSet()
{
    removeSideFolder();
}

void TCarVolumeSet::removeSideFolder()
{
    if (m_sideFd >= 0) {
        QDir(joined(m_parentPath, m_sideName)).removeRecursively();
        ::close(m_sideFd);
        m_sideFd = -1;
    }
    if (m_parentFd >= 0) {
        ::close(m_parentFd);
        m_parentFd = -1;
    }
    m_volumes = 0;
}

void TCarVolumeSet::create(TCarFile &file, const QString &volumePath, mode_t mode)
{
    const QString name = QFileInfo(volumePath).fileName();
    if (m_sideFd < 0) {
        m_parentPath = parentFolderOf(volumePath);
        m_parentFd = ::open(QFile::encodeName(m_parentPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_parentFd < 0)
            throw ECompressionManagerError(creationError(volumePath));
        const QString tag = carVolumeSetTag(volumePath);
        for (int attempt = 0; attempt < 100 && m_sideFd < 0; ++attempt) {
            m_sideName = carHiddenName(tag) + kWriting;
            const QByteArray raw = QFile::encodeName(m_sideName);
            if (::mkdirat(m_parentFd, raw.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            m_sideFd = ::openat(m_parentFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (m_sideFd < 0)
                ::unlinkat(m_parentFd, raw.constData(), AT_REMOVEDIR);
            break;
        }
        if (m_sideFd < 0) {
            const int error = errno;
            removeSideFolder();
            errno = error;
            throw ECompressionManagerError(creationError(volumePath));
        }
    }
    // Under the folder's path the messages name the volume where it will lie.
    const int sideFd = ::fcntl(m_sideFd, F_DUPFD_CLOEXEC, 0);
    if (sideFd < 0)
        throw ECompressionManagerError(creationError(volumePath));
    const TCarFolder side = TCarFolder::adopt(sideFd, m_parentPath);
    file.createReplacing(side, name, mode);
}

void TCarVolumeSet::add(TCarPendingFile finished)
{
    finished.commit();
    ++m_volumes;
}

void TCarVolumeSet::switchIn()
{
    if (m_sideFd < 0)
        return;
    if (m_volumes == 0) {
        removeSideFolder();
        return;
    }
    const QString readyName = m_sideName.chopped(kWriting.size()) + kReady;
    // The volumes' names are in the side folder on the disk before it takes
    // the name that makes them the archive.
    ::fsync(m_sideFd);
    if (::renameat(m_parentFd, QFile::encodeName(m_sideName).constData(), m_parentFd,
                   QFile::encodeName(readyName).constData()) != 0)
        throw ECompressionManagerError(creationError(joined(m_parentPath, m_sideName)));
    ::fsync(m_parentFd);
    ::close(m_sideFd);
    m_sideFd = -1;
    const int parentFd = std::exchange(m_parentFd, -1);
    m_volumes = 0;
    try {
        moveReadyVolumes(parentFd, m_parentPath, readyName);
    } catch (...) {
        ::close(parentFd);
        throw;
    }
    ::close(parentFd);
}

void finishInterruptedVolumeSwitches(const QString &folder)
{
    QStringList ready;
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral(".kvorix-*") + kReady}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        // Another program's switch that runs now is its own; one of this
        // program was given up when its move failed.
        const qint64 pid = carOwnerOf(name);
        if (pid == ::getpid() || !carProcessRuns(pid))
            ready << name;
    }
    if (ready.isEmpty())
        return;
    const int parentFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    try {
        for (const QString &name : std::as_const(ready))
            moveReadyVolumes(parentFd, folder, name);
    } catch (...) {
        ::close(parentFd);
        throw;
    }
    ::close(parentFd);
}

void removeStaleVolumeSets(const QString &folder, const QString &tag)
{
    const QString pattern =
        QStringLiteral(".kvorix-") + (tag.isEmpty() ? QStringLiteral("*") : tag + QStringLiteral("-*")) + kWriting;
    for (const QFileInfo &side : QDir(folder).entryInfoList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        // A process that still runs may be writing it.
        const qint64 pid = carOwnerOf(side.fileName());
        if (side.isSymLink() || pid <= 0 || carProcessRuns(pid))
            continue;
        QDir(side.filePath()).removeRecursively();
    }
}
