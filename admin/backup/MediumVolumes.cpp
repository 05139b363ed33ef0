#include "MediumVolumes.h"

#include "GMessags.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

void TMediumVolumes::beforePackedVolume(TCompressionManager &manager, const QString &volume, bool &proceed)
{
    ++counter;
    for (;;) {
        InfoMsg(request(counter, volume));
        TMediumSpace space = m_media.space(mediumPath);
        if (!space.readable) {
            if (QuestMsg(QStringLiteral("Chyba při testu diskety. Disketa je vadná, nebo není v mechanice!\r\n"
                                        "Pokusit se otestovat disketu znova?"),
                         true))
                continue;
            proceed = false;
            return;
        }
        if (QFileInfo::exists(volume)) {
            if (!overwriteAutomatically &&
                !QuestMsg(QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(volume),
                          true)) {
                proceed = false;
                return;
            }
            errno = 0;
            if (!QFile::remove(volume)) {
                ErrorMsg(QStringLiteral("Chyba při rušení souboru: \"%1\" !\r").arg(volume) +
                         getSystemErrorMessage(errno ? errno : EACCES));
                proceed = false;
                return;
            }
            space = m_media.space(mediumPath);
        }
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
