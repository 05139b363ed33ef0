#include "DatabaseListFile.h"

#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace DatabaseListFile {

QString fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/kvorix/databases.ccf");
}

void load(TGConfigurationContainer &list, TGConfigurationContainer &applicationConfiguration, const QString &oldPart)
{
    list.currentClear();
    const QString name = fileName();
    if (QFileInfo::exists(name)) {
        try {
            list.loadFromFile(name);
        } catch (const TGException &) {
            list.currentClear();
        }
        return;
    }
    TGConfigurationContainer *older = applicationConfiguration.currentFindElement(oldPart);
    if (!older || !older->isContainer())
        return;
    applicationConfiguration.currentRemoveItem(oldPart)->currentCopyTo(list, true);
}

void save(const TGConfigurationContainer &list)
{
    const QString name = fileName();
    const QString folder = QFileInfo(name).absolutePath();
    if (!QDir().mkpath(folder))
        throw TGException(QStringLiteral("Složku: \"%1\" nelze vytvořit!").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw TGException(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    list.saveToStream(file);
    if (!file.commit())
        throw TGException(file.errorString());
}

} // namespace DatabaseListFile
