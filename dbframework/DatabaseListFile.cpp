#include "DatabaseListFile.h"

#include "TGConfigurationContainer.h"
#include "WholeSaveFile.h"

#include <QDateTime>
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

TLoadProblem load(TGConfigurationContainer &list, TGConfigurationContainer &applicationConfiguration,
                  const QString &oldPart)
{
    list.currentClear();
    const QString name = fileName();
    if (QFileInfo::exists(name)) {
        TLoadProblem problem;
        try {
            list.loadFromFile(name);
        } catch (const TGException &e) {
            list.currentClear();
            problem.reason = e.message();
            // Its firms, servers and passwords may still be recovered by hand.
            const QString aside =
                name + QStringLiteral(".poskozeny-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            if (QFile::rename(name, aside))
                problem.keptAs = aside;
        }
        return problem;
    }
    TGConfigurationContainer *older = applicationConfiguration.currentFindElement(oldPart);
    if (older && older->isContainer())
        applicationConfiguration.currentRemoveItem(oldPart)->currentCopyTo(list, true);
    return {};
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
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw TGException(failure);
}

} // namespace DatabaseListFile
