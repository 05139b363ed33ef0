/*
 * Answers the folder and the name from which the paths of the program's files are built: the value
 * chosen at run time, or else what the link /proc/self/exe points to. One mutex guards both chosen
 * values, and an empty one means that none is chosen.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex chosenMutex;
QString chosenFolder;
QString chosenName;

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

QString programName()
{
    {
        std::lock_guard lock(chosenMutex);
        if (!chosenName.isEmpty())
            return chosenName;
    }
    // Only the last suffix is dropped: tool.test.bin gives tool.test.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).completeBaseName();
}

QString programSiblingFile(const QString &extension)
{
    return programFolder() + QLatin1Char('/') + programName() + extension;
}

void setProgramName(const QString &name)
{
    std::lock_guard lock(chosenMutex);
    chosenName = name;
}

void setProgramFolder(const QString &folder)
{
    std::lock_guard lock(chosenMutex);
    // Made absolute now, so that a later change of the working directory does not move it. Empty
    // stays empty, as QDir would take it for the current folder.
    chosenFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}
