#pragma once
// Removable media in place of diskettes: the mount points of mounted media
// (USB sticks, cards) that the backup dialogs offer, and the room on them.

#include <QString>
#include <QVector>
#include <functional>
#include <limits>

struct TRemovableMedium {
    QString path;  // the mount point
    QString label; // what the list shows
};

// Writable media mounted under /media, /run/media or /mnt, in mount order.
QVector<TRemovableMedium> removableMedia();

struct TMediumSpace {
    bool readable = false;
    qint64 total = 0;
    qint64 free = 0; // what this user may write
};
TMediumSpace mediumSpace(const QString &path);

// Whether the folder is the root of a mounted file system (never wiped).
bool isMountRoot(const QString &path);

// What the dialogs use of the machine's media; tests give their own.
struct TMediaAccess {
    std::function<QVector<TRemovableMedium>()> list = removableMedia;
    std::function<TMediumSpace(const QString &)> space = mediumSpace;
    // The most a volume may hold (the archive's limit).
    quint32 largestVolume = std::numeric_limits<quint32>::max();
};

// The volume size for a medium with that much free room: all of it, up to
// the largest size a volume can have.
quint32 volumeSizeForFreeSpace(qint64 free);
