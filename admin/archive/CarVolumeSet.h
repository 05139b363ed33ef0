#pragma once
// The volumes a packing writes, and the switch from the older volumes of the
// archive to them in one step.
//
// The volumes are written into a hidden side folder beside the archive
// (".kvorix-<tag>-<pid>-<random>.new", 0700; the tag stands for the name of
// the archive's first volume). When they are whole and on the disk, the side
// folder is renamed to the same name ending ".ready": that rename is the
// switch. The volumes are then moved over the older ones of the same names,
// the first volume last, and the folder goes. A packing stopped or killed
// before the switch leaves the older archive as it was (a killed one leaves
// its side folder, which the next packing of the archive removes); killed
// after it, the ready folder is finished by the next packing or unpacking in
// the folder before a volume is read. Either way the volumes read are one
// whole archive, the older one or the new one.

#include "CarFile.h"

#include <QString>

class TCarVolumeSet {
public:
    TCarVolumeSet() = default;
    ~TCarVolumeSet();
    TCarVolumeSet(const TCarVolumeSet &) = delete;
    TCarVolumeSet &operator=(const TCarVolumeSet &) = delete;

    // Creates the volume (a path beside the archive) in the side folder, made
    // at the first volume; messages name the volume's own path. Raises "Chyba
    // při vytvoření souboru: ...".
    void create(TCarFile &file, const QString &volumePath, mode_t mode);
    // The finished volume (created here) joins the set.
    void add(TCarPendingFile finished);
    // The switch and the moves: every volume of the set takes the place of
    // the older one of its name. The set is empty afterwards, and the next
    // create() begins a new one (on another medium, say).
    void switchIn();

private:
    void removeSideFolder();

    int m_parentFd = -1;
    int m_sideFd = -1;
    QString m_parentPath;
    QString m_sideName;
    int m_volumes = 0;
};

// The tag of the side folders of an archive: the first volume's file name.
QString carVolumeSetTag(const QString &firstVolumePath);
// Finishes the switches that killed packings left in the folder. Raises when
// a volume cannot be moved (the ready folder stays for the next attempt).
void finishInterruptedVolumeSwitches(const QString &folder);
// Removes the side folders of the tag's packings whose process is gone (of
// every archive's packings when the tag is empty).
void removeStaleVolumeSets(const QString &folder, const QString &tag = QString());
