#include "UserDocumentsFolder.h"

#include <QDir>
#include <QStandardPaths>

QString userDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString userDocumentsFile(const QString &fileName)
{
    return QDir(userDocumentsFolder()).filePath(fileName);
}
