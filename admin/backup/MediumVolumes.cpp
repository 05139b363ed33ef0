#include "MediumVolumes.h"

#include "GMessags.h"

#include <QFileInfo>

void TMediumVolumes::beforePackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed)
{
    ++counter;
    for (;;) {
        InfoMsg(request(counter, volume));
        const TMediumSpace space = m_media.space(mediumPath);
        if (!space.readable) {
            if (QuestMsg(QStringLiteral("Chyba při testu diskety. Disketa je vadná, nebo není v mechanice!\r\n"
                                        "Pokusit se otestovat disketu znova?"),
                         true))
                continue;
            proceed = false;
            return;
        }
        // An old volume of the same name stays until the new one is whole
        // (the manager asks before it is replaced): the room is what is free
        // beside it.
        manager.VolumeSize = volumeSizeForFreeSpace(space.free);
        return;
    }
}

void TMediumVolumes::beforeUnpackedVolume(TCompressionManager &, const QString &volume, bool &proceed)
{
    ++counter;
    const QString text = request(counter, volume);
    InfoMsg(text);
    while (!QFileInfo::exists(volume)) {
        if (!WarnQuestMsg(QStringLiteral("Disketa je vadná, nebo není v mechanice, nebo je v mechanice jiná disketa.\r") +
                              text,
                          true)) {
            proceed = false;
            return;
        }
    }
}
