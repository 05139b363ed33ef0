#include "OpenDatabaseFiles.h"

#include "TGException.h"

#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace OpenDatabaseFiles {

namespace {

std::mutex g_mutex;
QHash<QString, int> g_files; // canonical path -> openings

QString canonical(const QString &path)
{
    const QString found = QFileInfo(path).canonicalFilePath();
    return found.isEmpty() ? QFileInfo(path).absoluteFilePath() : found;
}

} // namespace

void opened(const QString &file)
{
    const QString key = canonical(file);
    std::lock_guard lock(g_mutex);
    ++g_files[key];
}

void closed(const QString &file)
{
    const QString key = canonical(file);
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(key);
    if (it != g_files.end() && --it.value() <= 0)
        g_files.erase(it);
}

bool isOpen(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString key = canonical(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (key.endsWith(QLatin1String(suffix))) {
            key.chop(qsizetype(qstrlen(suffix)));
            key = canonical(key);
            break;
        }
    std::lock_guard lock(g_mutex);
    return g_files.contains(key);
}

void refuse(const QString &path)
{
    if (isOpen(path))
        throw TGException(QStringLiteral("Soubor \"%1\" je databáze, se kterou program pracuje; jinak než jako "
                                         "databázi jej otevřít nelze!")
                              .arg(path));
}

} // namespace OpenDatabaseFiles
