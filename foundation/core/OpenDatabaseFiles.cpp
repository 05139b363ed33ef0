/*
 * Keeps a process-wide count of openings for each database file, keyed by resolved path, so that a
 * symbolic link and its target meet in one entry. Opening and closing move the count, a lookup
 * also accepts the names of SQLite's side files, and a refusal is a lookup that throws. One mutex
 * guards the table; paths are resolved and disks queried outside it, so a slow disk does not hold
 * up other threads.
 */
#include "OpenDatabaseFiles.h"

#include "TGException.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QHash>

#include <mutex>
#include <sys/statvfs.h>

namespace OpenDatabaseFiles {

namespace {

std::mutex g_mutex;
QHash<QString, int> g_files; // canonical path -> openings

QString canonical(const QString &path)
{
    // canonicalFilePath is empty for a file that does not exist, such as a journal not yet made;
    // the absolute path then serves as the key.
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
    // Two openings need two closes before the entry goes; a close without an entry changes
    // nothing.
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
            // /a/x.db-wal is looked up as /a/x.db, resolved again because the shortened path may
            // itself be a link.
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

bool anyOnAFullDisk()
{
    // Less than a megabyte: no page of a journal or a log has room.
    constexpr unsigned long long kRoomBytes = 1024 * 1024;
    QStringList files;
    {
        std::lock_guard lock(g_mutex);
        files = g_files.keys();
    }
    for (const QString &file : files) {
        struct statvfs disk {};
        // With blocks of 4096 bytes, 255 free ones count as full and 256 do not. A disk that
        // cannot be queried is passed over.
        if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &disk) == 0 &&
            static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoomBytes)
            return true;
    }
    return false;
}

} // namespace OpenDatabaseFiles
