#include "MediumVolumes.h"

#include "GMessags.h"

#include <QFileInfo>

#include <algorithm>

void TMediumVolumes::beforePackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed)
{
    if (counter > 0 && !m_mediumFull) {
        const TMediumSpace space = m_media.space(mediumPath);
        if (space.readable && space.free > 0) {
            sizeVolume(manager, space.free);
            return;
        }
    }
    // Another medium: what lies on the one let go is finished first.
    manager.placeWrittenVolumes();
    ++counter;
    for (;;) {
        QString text = request(counter, volume);
        if (counter == 1)
            text += QStringLiteral("\r\nNevejde-li se záloha na jedno médium, pokračuje na dalších. Starší záloha "
                                   "stejného jména na těchto médiích pak není celá, dokud zálohování neskončí.");
        InfoMsg(text);
        const TMediumSpace space = m_media.space(mediumPath);
        if (!space.readable) {
            if (QuestMsg(QStringLiteral("Chyba při testu výměnného média. Médium je vadné, nebo není připojeno!\r\n"
                                        "Pokusit se otestovat médium znova?"),
                         true))
                continue;
            proceed = false;
            return;
        }
        // An old volume of the same name stays until the new one is whole
        // (the manager asks before it is replaced): the room is what is free
        // beside it.
        sizeVolume(manager, space.free);
        return;
    }
}

void TMediumVolumes::sizeVolume(TCompressionManager &manager, qint64 free)
{
    manager.VolumeSize = std::min(volumeSizeForFreeSpace(free), m_media.largestVolume);
    m_mediumFull = free <= qint64(m_media.largestVolume);
}

void TMediumVolumes::beforeUnpackedVolume(TCompressionManager &, const QString &volume, bool &proceed)
{
    ++counter;
    const QString text = request(counter, volume);
    InfoMsg(text);
    while (!QFileInfo::exists(volume)) {
        if (!WarnQuestMsg(QStringLiteral("Médium je vadné, nebo není připojeno, nebo je připojeno jiné médium.\r") +
                              text,
                          true)) {
            proceed = false;
            return;
        }
    }
}
