#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex chosenMutex;
QString chosenFolder;

} // namespace

QString programFolder()
{
    {
        std::lock_guard lock(chosenMutex);
        if (!chosenFolder.isEmpty())
            return chosenFolder;
    }
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString programSiblingFile(const QString &extension)
{
    const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    return programFolder() + QLatin1Char('/') + exe.completeBaseName() + extension;
}

void setProgramFolder(const QString &folder)
{
    std::lock_guard lock(chosenMutex);
    chosenFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}
