#include "UserDocumentsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString userDocumentsFolder()
{
    // A documents folder the desktop names but nobody made would send a save
    // dialog back to the folder the program runs in: the home folder then.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString userDocumentsFile(const QString &fileName)
{
    return QDir(userDocumentsFolder()).filePath(fileName);
}
