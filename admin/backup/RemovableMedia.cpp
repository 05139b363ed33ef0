/*
 * Asks the system for its mounted file systems at each call, keeping no state, to list writable
 * media, measure the room on one, recognise a mount root and turn free bytes into a volume size.
 */
#include "RemovableMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <limits>

QVector<TRemovableMedium> removableMedia()
{
    QVector<TRemovableMedium> media;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
            continue;
        if (!(root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")) ||
              root.startsWith(QLatin1String("/mnt/"))))
            continue;
        const QString name = volume.displayName();
        media.push_back({root, name.isEmpty() || name == root ? root : QStringLiteral("%1 (%2)").arg(root, name)});
    }
    return media;
}

TMediumSpace mediumSpace(const QString &path)
{
    TMediumSpace space;
    const QStorageInfo info(path);
    if (!info.isValid() || !info.isReady() || !QFileInfo(path).isDir())
        return space;
    space.readable = true;
    space.total = info.bytesTotal();
    space.free = info.bytesAvailable();
    return space;
}

bool isMountRoot(const QString &path)
{
    // Links are resolved first, so a link to a mount root counts as one; a path that does not
    // exist does not.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    return canonical == QStorageInfo(canonical).rootPath();
}

quint32 volumeSizeForFreeSpace(qint64 free)
{
    // 5000000000 free bytes give 4294967295, the largest quint32; -1, Qt's answer for an unknown
    // size, gives 0.
    if (free <= 0)
        return 0;
    return free >= qint64(std::numeric_limits<quint32>::max()) ? std::numeric_limits<quint32>::max() : quint32(free);
}
