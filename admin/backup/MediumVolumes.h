#pragma once
// The volume handlers for a removable medium in place of diskettes. Packing:
// the user is asked for a medium, its room is read (a medium that cannot be
// read may be tried again), and the volume is sized to the medium's free room.
// A medium with more room than a volume may take gets the next volume too,
// without asking, and its volumes replace the older archive together; before
// another medium is asked for, the volumes on the full one take their places.
// An archive on several media cannot change in one step: the first request
// says that the older archive on those media is not whole until the backup
// ends. Nothing on a medium is deleted: an old volume of the same name is
// replaced only by a whole new one (the manager asks first).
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
    // The request shown before volume n (counted from 1); packing counts the
    // media asked for.
    std::function<QString(int counter, const QString &volume)> request;
    int counter = 0;

    void beforePackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed);
    void beforeUnpackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed);

private:
    void sizeVolume(TCompressionManager &manager, qint64 free);

    TMediaAccess m_media;
    bool m_mediumFull = true; // the last volume took all the medium's room
};
