/*
 * Helps with paths, sizes, the deletion of folder trees and the search for an unused file name,
 * asking the file system afresh on each call.
 */
#include "GFileUti.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString AddBackslash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

qint64 GetFileSizeByName(const QString &fileName)
{
    const QFileInfo info(QFileInfo(fileName).absoluteFilePath());
    // exists() follows a link, so a link with a missing target needs the second test to count as
    // found.
    if (!info.exists() && !info.isSymLink())
        return -1;
    return info.size();
}

bool DeleteDirectory(const QString &folder, bool removeFolder)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return false;
    bool result = true;
    QDir dir(folder);
    // Hidden and system entries must be listed too, or they would stay behind and make rmdir fail.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            // The recursive call stands left of &&, so it runs even after an earlier failure.
            result = DeleteDirectory(entry.absoluteFilePath(), removeFolder) && result;
        } else if (!QFile::remove(entry.absoluteFilePath())) {
            result = false;
        }
    }
    if (removeFolder && result) {
        const QString absolute = QDir::cleanPath(folderInfo.absoluteFilePath());
        if (absolute != QLatin1String("/") && !QDir().rmdir(absolute))
            result = false;
    }
    return result;
}

QString GetFreeFileName(const QString &folder, const QString &pattern, bool withFolder)
{
    const QDir dir(folder);
    // The name is only tested, not reserved. A pattern without "%d" yields the same name each
    // time, so an existing one ends in an empty result.
    for (int n = 0; n <= 99; ++n) {
        QString name = pattern;
        const int at = name.indexOf(QLatin1String("%d"));
        if (at >= 0)
            name.replace(at, 2, QString::number(n));
        if (!dir.exists(name))
            return withFolder ? AddBackslash(folder) + name : name;
    }
    return QString();
}
