#pragma once
// The volume handlers for a removable medium in place of diskettes. Packing:
// before each volume the user is asked for the next medium, its room is read
// (a medium that cannot be read may be tried again), and the volume is sized
// to the medium's free room. Nothing on the medium is deleted: an old volume
// of the same name is replaced only by a whole new one (the manager asks
// first), and the medium is a mount's root.
// Unpacking: the user is asked for the medium that holds each volume until
// the volume is there or he gives up.

#include "Compress.h"
#include "RemovableMedia.h"

#include <functional>

class TMediumVolumes {
public:
    explicit TMediumVolumes(TMediaAccess media = {}) : m_media(std::move(media)) {}

    // The medium's mount point, as the dialog's list shows it.
    QString mediumPath;
    // The request shown before volume n (counted from 1).
    std::function<QString(int counter, const QString &volume)> request;
    int counter = 0;

    void beforePackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed);
    void beforeUnpackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed);

private:
    TMediaAccess m_media;
};
